// The templates of the feedback form, its confirmation and their parts.

#include "account/feedback/FeedbackPages.h"
#include "account/records/RecordViews.h"
#include "engine/canvas/LayoutGroup.h"
#include "engine/core/Templates.h"
#include "shell/GameEntry.h"
#include "shell/UIFormAssetNames.h"
#include "ui/theme/PageKit.h"

namespace {

using engine::GameObject;
using namespace record_views;
using theme::TextRole;

// The 1080 wide page less a margin on both sides; captions, fields and rows share this width.
constexpr float kInner = 1080 - 2 * theme::space::PageMargin;
constexpr float kSlot = 210;

// A problem type: a chip that turns the accent colour while ticked.
void BuildToggle(GameObject& root) {
    root.ReplaceTransform<engine::RectTransform>()->set_sizeDelta({300, 80});
    root.AddComponent<engine::LayoutElement>()->set_preferredWidth(300);
    // A radius of 40 is half the chip's height of 80, which gives it fully round ends.
    auto* back = theme::MakeRounded(root, theme::color::SurfaceHigh, 40);
    auto* item = root.AddComponent<FeedbackToggle>();
    auto* toggle = root.AddComponent<engine::Toggle>();
    toggle->targetGraphic = back;
    auto* on = theme::AddPanel(root, "On", theme::color::Primary, 40);
    on->raycastTarget = false;
    // The toggle shows this panel only while it is on, and that is the colour change of a ticked
    // chip.
    toggle->graphic = on;
    // Starts unticked without telling listeners, as nothing has been chosen yet.
    toggle->SetIsOnWithoutNotify(false);
    item->toggle = toggle;
    // Added after the "On" panel, so the text is drawn over the accent colour and not hidden by
    // it.
    item->total = theme::AddLabel(root, "Text", "", TextRole::Caption, theme::color::TextPrimary,
                                  engine::TextAnchor::MiddleCenter);
    item->total.Get()->raycastTarget = false;
}

// A photo slot: the add button with its picture, and the cross at its corner.
void BuildSlot(GameObject& root) {
    root.ReplaceTransform<engine::RectTransform>()->set_sizeDelta({kSlot, kSlot});
    root.AddComponent<engine::LayoutElement>()->set_preferredWidth(kSlot);
    auto* slot = root.AddComponent<AddIssuePhotoButton>();
    // The button is a child and not the root, so the cross can lie beside it as a button of its
    // own.
    auto* add = GameObject::Create("imageButton", &root)->ReplaceTransform<engine::RectTransform>();
    add->Stretch();
    auto* back = theme::MakeRounded(*add->gameObject(), theme::color::SurfaceHigh, theme::radius::Medium);
    slot->imageButton = add->gameObject()->AddComponent<engine::Button>();
    slot->imageButton.Get()->targetGraphic = back;
    theme::AddIcon(*add->gameObject(), "Icon", "add_a_photo", 72, theme::color::TextSecondary)->raycastTarget = false;
    auto* picture = GameObject::Create("img", add->gameObject())->ReplaceTransform<engine::RectTransform>();
    // Leaves a rim of 8 around the picture in the 210 slot. AddIssuePhotoButton::Start reads this
    // size and restores it after a pick, so a new size has to be set here.
    picture->set_sizeDelta({kSlot - 16, kSlot - 16});
    slot->img = picture->gameObject()->AddComponent<engine::Image>();
    // Fully transparent until a picture is picked, so the add icon behind it shows through.
    // PickImage sets it to opaque white.
    slot->img.Get()->set_color(engine::Color(1, 1, 1, 0));
    slot->img.Get()->raycastTarget = false;
    auto* close = GameObject::Create("closeButton", &root)->ReplaceTransform<engine::RectTransform>();
    // The centre lies 24 inside the corner, and with half its size being 32 the cross sticks out
    // by 8, well within the 24 between slots. It is created after the image button and so lies on
    // top and gets the tap first.
    close->SetPlacement({1, 1}, {1, 1}, {64, 64}, {-24, -24});
    theme::MakeRounded(*close->gameObject(), theme::color::Error, 32);
    slot->closeButton = close->gameObject()->AddComponent<engine::Button>();
    theme::AddIcon(*close->gameObject(), "Icon", "close", 40, theme::color::OnPrimary)->raycastTarget = false;
}

// A caption over a field (y down from the page top).
void Caption(GameObject& root, const std::string& name, const std::string& text, float top) {
    Label(root, name, text, {kInner, 52}, top, 0, TextRole::Heading, theme::color::TextPrimary,
          engine::TextAnchor::MiddleLeft);
}

engine::InputField* Field(GameObject& root, const std::string& name, const std::string& placeholder, float top,
                          float height, int limit) {
    auto* go = Box(root, name, {kInner, height}, top)->gameObject();
    auto* back = theme::MakeRounded(*go, theme::color::SurfaceHigh, theme::radius::Medium);
    auto* field = go->AddComponent<engine::InputField>();
    field->targetGraphic = back;
    // The height alone decides the kind of field: one exactly InputRow high stays single-line and
    // centred, a taller one starts at the top and accepts line breaks.
    const bool multi = height > theme::size::InputRow;
    const auto anchor = multi ? engine::TextAnchor::UpperLeft : engine::TextAnchor::MiddleLeft;
    auto* hint = theme::AddLabel(*go, "Placeholder", placeholder, TextRole::Body, theme::color::TextSecondary, anchor);
    auto* text = theme::AddLabel(*go, "Text", "", TextRole::Body, theme::color::TextPrimary, anchor);
    // Hint and text get the same insets, so typed text begins just where the hint stood.
    for (auto* t : {hint, text}) t->rectTransform()->Stretch(theme::space::L, theme::space::M, theme::space::L, theme::space::M);
    field->textComponent = text;
    field->placeholder = hint;
    if (multi) field->set_lineType(engine::InputField::LineType::MultiLineNewline);
    // A limit of 0 sets none here. The description passes 0 and gets its limit from
    // E04_1_1_Feedback::PullData.
    if (limit > 0) field->set_characterLimit(limit);
    return field;
}

void BuildFeedback(GameObject& root) {
    theme::SetUpPage(root);
    auto* page = root.AddComponent<E04_1_1_Feedback>();
    page->UIDirection = UIDirection::Vertical;
    root.AddComponent<FeedbackType>();
    theme::AddTitleBar(root, L("Feedback"));

    // Runs down the page as the y of the next block, each step adding a block's height and gap.
    // Measured from the title bar's lower edge: types at 76, description at 236, pictures at 848,
    // phone at 1082. Changing one height moves what follows.
    float top = theme::size::TitleBar + 16;
    Caption(root, "TypesCaption", L("Problem type"), top);
    top += 60;
    // Starts empty; E04_1_1_Feedback::AddChild fills this row with chips once the list of types
    // has arrived.
    page->parent = RowBox(root, "parent", {kInner, 80}, top, 16);
    top += 100;

    Caption(root, "ProblemCaption", L("Describe the problem"), top);
    top += 60;
    // OnOpen sets the height of 500 again, so another height has to be changed there as well.
    page->specificProblem = Field(root, "specificProblem", L("What happened, and what did you expect?"), top, 500, 0);
    // Positions are those of the box's centre: half the width less 150 brings the right edge of
    // the 300 wide box in line with the field's. The "0" stands until the counter's Start writes
    // "0/800".
    auto* counterText = Label(root, "ProblemCount", "0", {300, 44}, top + 500 + 4, kInner / 2 - 150, TextRole::Small,
                              theme::color::TextSecondary, engine::TextAnchor::MiddleRight);
    auto* counter = counterText->gameObject()->AddComponent<ShowInputFileNumber>();
    counter->text = counterText;
    counter->input = page->specificProblem;
    counter->unit = "/" + std::to_string(E04_1_1_Feedback::kDescriptionCharacters);
    top += 500 + 52;

    Caption(root, "PhotoCaption", L("Pictures"), top);
    // This first text has to agree with kMaxPhotos, as the counter writes the same form at the
    // first change.
    auto* photoCount = Label(root, "PhotoCount", "0/4", {200, 52}, top, kInner / 2 - 100, TextRole::Caption,
                             theme::color::TextSecondary, engine::TextAnchor::MiddleRight);
    top += 60;
    auto* grid = RowBox(root, "issuePhoto", {kInner, kSlot}, top, 24);
    auto* photos = grid->AddComponent<IssuePhoto>();
    // The row is its own container for slots. ResetObject destroys the children of this object, so
    // nothing else may be placed in it. Four slots and three gaps take 912 of its width.
    photos->parent = grid;
    grid->AddComponent<UpdateIssuePhoto>();
    page->issuePhoto = photos;
    // No link to the grid is set here: the counter's Start looks it up through
    // IssuePhoto::instance.
    photoCount->gameObject()->AddComponent<ShowIssueNumber>()->text = photoCount;
    top += kSlot + 24;

    page->phoneNumber = Field(root, "phoneNumber", L("Contact phone number"), top, theme::size::InputRow, 20);
    top += theme::size::InputRow + 16;
    page->userName = Field(root, "userName", L("Your name"), top, theme::size::InputRow, 20);

    // Measured from the middle of a 1920 high page: -960 is the bottom edge, and L plus half the
    // button's height leaves a gap of L below it.
    page->upLoad = theme::AddPrimaryButton(root, "upLoad", L("Submit"),
                                           {0, -1920 / 2 + theme::space::L + theme::size::ButtonHeight / 2});
}

void BuildFeedbackOK(GameObject& root) {
    theme::SetUpPage(root);
    auto* page = root.AddComponent<E04_1_1_1FeedbackOK>();
    page->UIDirection = UIDirection::Vertical;
    theme::AddTitleBar(root, L("Feedback"));
    // The mark reaches from 420 to 620, the thanks from 660 to 740 and the longer text from 760 to
    // 880, so changing one height means moving those below.
    auto* mark = Box(root, "Mark", {200, 200}, 420)->gameObject();
    theme::AddIcon(*mark, "Icon", "check_circle", 200, theme::color::Success);
    page->total = Label(root, "total", L("Thank you for your feedback"), {kInner, 80}, 660, 0, TextRole::Heading,
                        theme::color::TextPrimary, engine::TextAnchor::MiddleCenter);
    page->content = Label(root, "content", L("We read every report and will contact you if we need to know more."),
                          {kInner, 120}, 760, 0, TextRole::Body, theme::color::TextSecondary,
                          engine::TextAnchor::UpperCenter);
}

}  // namespace

// Chips and slots are instantiated by these keys while the form is in use, and the confirmation is
// opened by its name after a save, so this has to run before the form opens.
void RegisterFeedbackTemplates() {
    engine::Templates::Register(FeedbackToggle::kTemplate, BuildToggle);
    engine::Templates::Register(AddIssuePhotoButton::kTemplate, BuildSlot);
    engine::Templates::Register(UIFormAssetNames::UIView_E04_1_1_Feedback, BuildFeedback);
    engine::Templates::Register(UIFormAssetNames::UIViewE04_1_1_1FeedbackOK, BuildFeedbackOK);
}
