// The templates of the message centre's two pages and their rows.

#include "account/messages/MessagePages.h"
#include "account/records/RecordViews.h"
#include "engine/canvas/Button.h"
#include "engine/core/Templates.h"
#include "shell/GameEntry.h"
#include "shell/UIFormAssetNames.h"
#include "ui/theme/PageKit.h"

namespace {

using engine::GameObject;
using namespace record_views;
using theme::TextRole;

// Width between the page margins of a 1080-wide row. Positions below count from the row's centre,
// so -kInner / 2 is the left edge and kInner / 2 the right one.
constexpr float kInner = 1080 - 2 * theme::space::PageMargin;
constexpr float kTypeRow = 176;
// A starting height: the row's fitter replaces it once enabled.
constexpr float kMessageRow = 160;

// The row's button: a clear child under everything else of the row, named
// as the page's button message.
engine::Button* RowButton(GameObject& root, const std::string& name) {
    auto* rect = GameObject::Create(name, &root)->ReplaceTransform<engine::RectTransform>();
    rect->Stretch(theme::space::PageMargin, 4, theme::space::PageMargin, 4);
    // Keeps the button out of the VerticalLayoutGroup that BuildMessageRow puts on the same root;
    // otherwise it would be stacked as a line of the row instead of lying behind it.
    rect->gameObject()->AddComponent<engine::LayoutElement>()->set_ignoreLayout(true);
    theme::MakeRounded(*rect->gameObject(), theme::color::Surface, theme::radius::Medium);
    return rect->gameObject()->AddComponent<engine::Button>();
}

void BuildTypeRow(GameObject& root) {
    root.ReplaceTransform<engine::RectTransform>()->set_sizeDelta({1080, kTypeRow});
    auto* row = root.AddComponent<TypeMessageItem>();
    RowButton(root, "TypeMessage");
    const float left = -kInner / 2;
    // The x values are centres, an inset plus half the width: the icon starts 32 from the left
    // edge and is 104 wide, hence 32 + 52; the title starts at 160 and is 520 wide, hence 160 +
    // 260.
    auto* icon = Box(root, "Icon", {104, 104}, 36, left + 32 + 52)->gameObject();
    row->Icon = icon->AddComponent<engine::Image>();
    row->Icon.Get()->raycastTarget = false;
    row->Icon.Get()->set_color(engine::Color(1, 1, 1, 0));  // clear until its picture comes
    row->Title = Label(root, "Title", "", {520, 56}, 32, left + 160 + 260, TextRole::Heading, theme::color::TextPrimary,
                       engine::TextAnchor::MiddleLeft);
    row->Time = Label(root, "Time", "", {330, 48}, 36, kInner / 2 - 32 - 165, TextRole::Small,
                      theme::color::TextSecondary, engine::TextAnchor::MiddleRight);
    row->NewestTitle = Label(root, "NewestTitle", "", {640, 48}, 96, left + 160 + 320, TextRole::Caption,
                             theme::color::TextSecondary, engine::TextAnchor::MiddleLeft);
    auto* badge = Box(root, "UnreadMessageParent", {64, 48}, 96, kInner / 2 - 32 - 32)->gameObject();
    row->UnreadMessage = Chip(*badge, "UnreadMessage", theme::color::Primary, {64, 48});
    row->UnreadMessageParent = badge;
    // A new row shows no badge until this parent object is activated.
    badge->SetActive(false);
}

void BuildMessageRow(GameObject& root) {
    auto* rect = root.ReplaceTransform<engine::RectTransform>();
    rect->set_sizeDelta({1080, kMessageRow});
    auto* row = root.AddComponent<UserMessageItem>();
    RowButton(root, "ListMessage");
    auto* layout = root.AddComponent<engine::VerticalLayoutGroup>();
    // The side padding sets the content 32 inside the page margins, which leaves kInner - 64 for
    // title and picture; the picture's height below is derived from that same width.
    layout->set_padding({static_cast<int>(theme::space::PageMargin + 32), static_cast<int>(theme::space::PageMargin + 32),
                         36, 36});
    layout->set_spacing(20);
    layout->set_childControlWidth(true);
    layout->set_childControlHeight(true);
    layout->set_childForceExpandHeight(false);
    auto* fitter = root.AddComponent<engine::ContentSizeFitter>();
    fitter->set_verticalFit(engine::ContentSizeFitter::FitMode::PreferredSize);
    auto* text = theme::AddLabel(root, "Title", "", TextRole::Body, theme::color::TextPrimary,
                                 engine::TextAnchor::UpperLeft);
    // Title and picture take no taps, so a tap on either reaches the row's button.
    text->raycastTarget = false;
    // Wrapping at the width the layout sets is what makes a long title taller, and the row with
    // it.
    text->set_horizontalOverflow(engine::HorizontalWrapMode::Wrap);
    row->Title = text;
    auto* picture = GameObject::Create("Img", &root)->ReplaceTransform<engine::RectTransform>();
    auto* element = picture->gameObject()->AddComponent<engine::LayoutElement>();
    // 16:9 for the content width: 960 wide would give 540.
    element->set_preferredHeight((kInner - 64) * 9 / 16);
    row->Img = picture->gameObject()->AddComponent<engine::Image>();
    row->Img.Get()->raycastTarget = false;
    row->layoutGroup = layout;
    row->sizeFitter = fitter;
    // Both start disabled, so a new row keeps the kMessageRow height; they size it only while
    // enabled, which is why the row holds handles to them.
    layout->set_enabled(false);
    fitter->set_enabled(false);
}

void BuildTypePage(GameObject& root) {
    theme::SetUpPage(root);
    auto* page = root.AddComponent<MyMessageHomeForm>();
    page->UIDirection = UIDirection::Vertical;
    theme::AddTitleBar(root, L("Messages"));
    page->messageHomeListAdapter =
        PagedListOf<backend::UserMessageType>(root, TypeMessageItem::kTemplate, theme::size::TitleBar + 16, kTypeRow);
}

void BuildListPage(GameObject& root) {
    theme::SetUpPage(root);
    auto* page = root.AddComponent<MyMessageListForm>();
    page->UIDirection = UIDirection::Vertical;
    auto bar = theme::AddTitleBar(root, "");
    page->Title = bar.title;
    page->messageHomeListAdapter =
        PagedListOf<backend::UserMessage>(root, UserMessageItem::kTemplate, theme::size::TitleBar + 16, kMessageRow);
}

}  // namespace

void RegisterMessageTemplates() {
    engine::Templates::Register(TypeMessageItem::kTemplate, BuildTypeRow);
    engine::Templates::Register(UserMessageItem::kTemplate, BuildMessageRow);
    engine::Templates::Register(UIFormAssetNames::GetAssetBundleNameMy(UIFormAssetNames::UIView_F00_MessageType),
                                BuildTypePage);
    engine::Templates::Register(UIFormAssetNames::GetAssetBundleNameMy(UIFormAssetNames::UIView_F00_MessageList),
                                BuildListPage);
}
