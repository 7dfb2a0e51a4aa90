/*
 * Lays out the four numbered set-up steps and a separate weekly-goals form as templates built in
 * code. Each page builder adds its form component to the root, creates the controls and stores
 * them in that component's fields, so the form has no need to search for them. The numbered steps
 * first call StepPage for the shared frame and then fill the body it returns, while the goals form
 * builds its own frame around the same two sliders. Steps 1 and 2 also instantiate a small item
 * template by name, so the templates must be registered before a page is built.
 */
#include "account/newcomer/NewcomerPages.h"

#include "account/settings/ChoiceLists.h"
#include "account/settings/SelectSex.h"
#include "engine/canvas/Image.h"
#include "engine/canvas/Mask.h"
#include "engine/canvas/RectTransform.h"
#include "engine/core/Templates.h"
#include "engine/popup/UIView.h"
#include "shell/GameEntry.h"
#include "shell/UIFormAssetNames.h"
#include "ui/lists/Pickers.h"
#include "ui/theme/PageKit.h"

namespace {

using engine::GameObject;
using engine::RectTransform;
using engine::Vec2;
using namespace theme;

// The same constants serve for registering and instantiating, so the two uses cannot drift apart.
constexpr const char* kRulerTick = "F03_RulerTick";
constexpr const char* kWheelRow = "F03_WheelRow";

std::string L(const std::string& key) { return GameEntry::GetLocalText(key); }



// The parts every step shares: title bar with the step and "Skip", the
// question, and "NextStep" at the bottom. Returns the body between them.
GameObject& StepPage(GameObject& root, int step, const std::string& question) {
    SetUpPage(root);
    auto bar = AddTitleBar(root, L("Newcomer set-up"));
    auto* skip = AddRect(*bar.root, "Skip");
    // Positions name the centre of a rectangle. Half the width of 220 plus space::S, counted back
    // from the bar's right edge, leaves the button's own right edge space::S inside it.
    skip->SetPlacement({1, 0.5f}, {1, 0.5f}, {220, size::TitleBar}, {-110 - space::S, 0});
    // Alpha 0 draws nothing, yet the image gives the button a surface of the full 220 width to be
    // touched on, not just the letters.
    skip->gameObject()->AddComponent<engine::Image>()->set_color({1, 1, 1, 0});
    skip->gameObject()->AddComponent<engine::Button>();
    AddPlacedLabel(*skip->gameObject(), "Text", L("Skip"), TextRole::Body, color::TextSecondary, {0.5f, 0.5f}, {220, 60}, {});
    // The 40 is half the label's height of 80, so the question starts space::XL below the title
    // bar.
    AddPlacedLabel(root, "Question", question, TextRole::Heading, color::TextPrimary, {0.5f, 1}, {984, 80},
          {0, -size::TitleBar - space::XL - 40});
    // Shares the question's rectangle and differs by its alignment to the right, so the two must
    // be moved together. Step 2 reads "2 / 4"; the 4 is fixed here and has to follow the number of
    // steps.
    AddPlacedLabel(root, "Step", std::to_string(step) + " / 4", TextRole::Caption, color::TextSecondary, {0.5f, 1},
                   {984, 80}, {0, -size::TitleBar - space::XL - 40}, engine::TextAnchor::MiddleRight);
    // The position given at creation is replaced at once by one anchored to the bottom edge, where
    // half the button's height plus space::XL leaves a gap of exactly space::XL beneath it.
    AddPrimaryButton(root, "NextStep", L("Next"), {0, 0})
        ->GetComponent<RectTransform>()
        ->SetPlacement({0.5f, 0}, {0.5f, 0}, {size::ButtonWidth, size::ButtonHeight},
                       {0, space::XL + size::ButtonHeight / 2});
    auto* body = AddRect(root, "Body");
    // The bottom inset holds the button with space::XL below and above it. The top inset adds up
    // the title bar, the gap, the question's 80 and a last gap, so a change to the question's
    // height must be made here too.
    body->Stretch(0, space::XL * 2 + size::ButtonHeight, 0, size::TitleBar + space::XL + 80 + space::L);
    return *body->gameObject();
}

// ---- step 1 ----

void BuildWheelRow(GameObject& root) {
    // The size has to agree with Wheel: 260 is the width of a column and 90 its defaultItemSize.
    root.ReplaceTransform<RectTransform>()->set_sizeDelta({260, 90});
    root.AddComponent<engine::Image>()->set_color({1, 1, 1, 0});
    AddLabel(root, "Label", "", TextRole::Heading, color::TextPrimary, engine::TextAnchor::MiddleCenter);
}

// Makes one column of the date picker, with x as the offset of its centre from the middle of the
// parent. At 450 high with rows of 90 it shows five rows, so one of them can stand exactly in the
// middle. The row template may be null, and the adapter refers to it only weakly, so the object
// must stay alive elsewhere in the page.
AreaPickerAdapter* Wheel(GameObject& parent, const std::string& name, float x, GameObject* rowTemplate) {
    auto* rect = AddRect(parent, name);
    rect->SetPlacement({0.5f, 0.5f}, {0.5f, 0.5f}, {260, 450}, {x, 0});
    // Cuts off rows that scroll past the column's upper and lower edge.
    rect->gameObject()->AddComponent<engine::RectMask2D>();
    auto* wheel = rect->gameObject()->AddComponent<AreaPickerAdapter>();
    wheel->defaultItemSize = 90;
    wheel->_Params.ItemPrefab = engine::Weak<GameObject>(rowTemplate);
    wheel->_Params.selectedColor = color::TextPrimary;
    wheel->_Params.nonSelectedColor = color::TextDisabled;
    return wheel;
}

// Stacks the sex choice and the birthday row in the body and puts the date picker on a sheet of
// its own. The row's button and detail text, the picker, its two buttons and the sheet's view all
// end up in fields of the form.
void BuildStep1(GameObject& root) {
    auto& body = StepPage(root, 1, L("Your sex and birthday"));
    auto* form = root.AddComponent<SelectSexAndDateVIew>();
    form->UIDirection = UIDirection::Vertical;
    auto* sexRect = AddRect(body, "SelectSex");
    sexRect->SetPlacement({0.5f, 1}, {0.5f, 1}, {984, 360}, {0, -180});
    form->selectSex = BuildSelectSex(*sexRect->gameObject(), L("Man"), L("Woman"));

    auto row = AddListRow(body, "DateTimePickerBtn", L("Birthday"), "", "cake");
    // Starts space::XL below the 360 high sex choice, with half the row's height added to reach
    // its centre. The anchors span the full width, so the negative width means the parent's width
    // less one page margin on either side.
    row.root->GetComponent<RectTransform>()->SetPlacement({0, 1}, {1, 1}, {-2 * space::PageMargin, size::ListRow},
                                                          {0, -360 - space::XL - size::ListRow / 2});
    MakeRounded(*row.root, color::Surface, radius::Medium);
    form->DateTimePickerBtn = row.button;
    form->DateText = row.detail;

    // The date picker slides up over the page.
    auto* sheet = AddRect(root, "SelectTimeView");
    // The sheet hangs on the root and not on the body, so stretching it covers the title bar and
    // the "NextStep" button as well.
    sheet->Stretch();
    AddPanel(*sheet->gameObject(), "Cover", color::Overlay, 0);
    auto* panel = AddRect(*sheet->gameObject(), "Panel");
    // 380 is half of 760, which sets the panel flush on the bottom edge.
    panel->SetPlacement({0, 0}, {1, 0}, {0, 760}, {0, 380});
    MakeRounded(*panel->gameObject(), color::Surface, radius::Large);
    // One row object serves as the pattern for all three wheels. It is switched off so that the
    // pattern itself does not appear on the panel, and the panel, as its parent, keeps it in the
    // page. If the template is not found the pointer is null and the wheels get an empty
    // reference.
    GameObject* wheelRow = engine::Templates::Instantiate(kWheelRow, panel->gameObject());
    if (wheelRow) wheelRow->SetActive(false);
    auto* wheels = AddRect(*panel->gameObject(), "Wheels");
    // The first 140 of the panel belong to the buttons and 225 is half the wheels' height, so the
    // wheels run from 140 to 590 below the top of the 760 high panel.
    wheels->SetPlacement({0.5f, 1}, {0.5f, 1}, {984, 450}, {0, -140 - 225});
    // Marks the middle row: as high as one row, and 900 wide to reach past the outer wheels, whose
    // far edges lie at 300 + 130 = 430 on either side. It is added ahead of the wheels so that
    // their text lies over it.
    auto* band = AddPanel(*wheels->gameObject(), "Band", color::SurfaceHigh, radius::Small, {900, 90});
    // The band is decoration and must not catch the drags meant for the wheels.
    band->raycastTarget = false;
    auto* picker = wheels->gameObject()->AddComponent<MorvexaDateTimePicker>();
    picker->YearAdapter = Wheel(*wheels->gameObject(), "Year", -300, wheelRow);
    picker->MonthAdapter = Wheel(*wheels->gameObject(), "Month", 0, wheelRow);
    picker->DayAdapter = Wheel(*wheels->gameObject(), "Day", 300, wheelRow);
    form->DateTimePicker = picker;
    auto* cancel = AddSecondaryButton(*panel->gameObject(), "TimePickerCancelBtn", L("Cancel"), {}, {300, 96});
    // At 220 on either side of the middle and 300 wide, the two buttons leave a gap of 140 between
    // them. Their centre at 70 and height of 96 keep them within the 140 reserved above the
    // wheels.
    cancel->GetComponent<RectTransform>()->SetPlacement({0.5f, 1}, {0.5f, 1}, {300, 96}, {-220, -70});
    auto* ok = AddPrimaryButton(*panel->gameObject(), "TimePickerOkBtn", L("OK"), {}, {300, 96});
    ok->GetComponent<RectTransform>()->SetPlacement({0.5f, 1}, {0.5f, 1}, {300, 96}, {220, -70});
    form->TimePickerCancelBtn = cancel;
    form->TimePickerOkBtn = ok;
    auto* view = sheet->gameObject()->AddComponent<engine::UIView>();
    // Both animations use the same offset, so the sheet leaves the way it came.
    view->showAnimation.offset = {0, -300};
    view->hideAnimation.offset = {0, -300};
    // The page opens with the sheet hidden; the form receives the view to bring it up.
    view->SetVisible(false);
    form->SelectTimeView = view;
}

// ---- step 2 ----

void BuildRulerTick(GameObject& root) {
    // The width must equal the defaultItemSize of 24 in Ruler and the height the strip's 200, or
    // the ticks no longer line up with the scrolling.
    root.ReplaceTransform<RectTransform>()->set_sizeDelta({24, 200});
    auto* tick = AddRect(root, "BackgroundImage");
    tick->SetPlacement({0.5f, 1}, {0.5f, 1}, {4, 40}, {0, -50});
    // With the pivot on its upper edge the line hangs from a fixed point 50 below the top, so a
    // tick made longer grows downwards only.
    tick->set_pivot({0.5f, 1});
    tick->gameObject()->AddComponent<engine::Image>()->raycastTarget = false;
    auto* label = AddPlacedLabel(root, "TitleText", "", TextRole::Caption, color::TextSecondary, {0.5f, 0}, {120, 50}, {0, 50});
    // The label is 120 wide on a cell of 24 and so reaches over its neighbours. Overflow keeps a
    // longer value on one line instead of wrapping it.
    label->set_horizontalOverflow(engine::HorizontalWrapMode::Overflow);
}

// Builds a card with a caption, the chosen value and a horizontal ruler. `top` is the distance
// from the body's top to the card. `start` and `count` are in tenths of the unit, and the last
// value is start + count - 1: 1000 + 1510 - 1 = 2509, which stands for 250.9.
SelectHeight* Ruler(GameObject& body, const std::string& name, const std::string& caption, float top, int start,
                    int count, const std::string& suffix, GameObject* tick) {
    auto* box = AddRect(body, name + "Box");
    box->SetPlacement({0, 1}, {1, 1}, {-2 * space::PageMargin, 440}, {0, -top - 220});
    MakeRounded(*box->gameObject(), color::Surface, radius::Large);
    AddPlacedLabel(*box->gameObject(), "Caption", caption, TextRole::Caption, color::TextSecondary, {0.5f, 1}, {600, 50},
          {0, -space::L - 25});
    // Left empty here; the ruler gets a weak reference to it as SelectedText.
    auto* selected = AddPlacedLabel(*box->gameObject(), "Selected", "", TextRole::Display, color::TextPrimary, {0.5f, 1},
                           {600, 100}, {0, -space::L - 50 - 50});
    auto* rect = AddRect(*box->gameObject(), name);
    rect->SetPlacement({0, 0}, {1, 0}, {-2 * space::L, 200}, {0, space::L + 100});
    rect->gameObject()->AddComponent<engine::RectMask2D>();
    auto* ruler = rect->gameObject()->AddComponent<SelectHeight>();
    ruler->orientation = engine::RecyclingList::Orientation::Horizontal;
    ruler->defaultItemSize = 24;
    ruler->_Params.ItemPrefab = engine::Weak<GameObject>(tick);
    ruler->_Params.StartValue = start;
    ruler->_Params.ValueCount = count;
    ruler->_Params.Suffix = suffix;
    ruler->_Params.MidColor = color::Primary;
    ruler->_Params.NomColor = color::TextDisabled;
    ruler->_Params.SelectedText = engine::Weak<engine::Text>(selected);
    // The middle mark.
    auto* mark = AddRect(*box->gameObject(), "Middle");
    // The strip reaches from space::L to space::L + 200 above the card's bottom. The mark, 80 high
    // around space::L + 160, ends level with the strip's upper edge.
    mark->SetPlacement({0.5f, 0}, {0.5f, 0}, {6, 80}, {0, space::L + 160});
    // The mark lies over the ruler, so it must let touches through to it.
    MakeRounded(*mark->gameObject(), color::Primary, 3)->raycastTarget = false;
    return ruler;
}

void BuildStep2(GameObject& root) {
    auto& body = StepPage(root, 2, L("Your height and weight"));
    auto* form = root.AddComponent<SelectHeightView>();
    form->UIDirection = UIDirection::Vertical;
    // Both rulers share this one tick as their pattern. It sits inactive under the root, which
    // keeps it alive for their weak references; a null result is passed on as an empty one.
    GameObject* tick = engine::Templates::Instantiate(kRulerTick, &root);
    if (tick) tick->SetActive(false);
    form->selectHeight = Ruler(body, "SelectHeight", L("Height"), 0, 1000, 1510, "cm", tick);       // 100.0-250.9
    // The offset is the first card's height of 440 plus a gap, so it must change along with the
    // height in Ruler. The last weight is 300 + 1710 - 1 = 2009 tenths.
    form->selectWeight = Ruler(body, "SelectWeight", L("Weight"), 440 + space::XL, 300, 1710, "kg", tick);  // 30.0-200.9
}

// ---- step 3 ----

void BuildStep3(GameObject& root) {
    // The experience block has a fixed height of 560, the caption follows below it, and the
    // purposes take whatever height is left.
    auto& body = StepPage(root, 3, L("Your sports experience and goals"));
    auto* form = root.AddComponent<SelectSportsView>();
    form->UIDirection = UIDirection::Vertical;
    auto* experience = AddRect(body, "Experience");
    experience->SetPlacement({0, 1}, {1, 1}, {-2 * space::PageMargin, 560}, {0, -280});
    form->ExperienceUIComp = BuildExperienceSportsUIComp(*experience->gameObject());
    AddPlacedLabel(body, "PurposeCaption", L("Training purposes"), TextRole::Body, color::TextSecondary, {0.5f, 1}, {984, 60},
          {0, -560 - space::M - 30}, engine::TextAnchor::MiddleLeft);
    auto* purposes = AddRect(body, "Purposes");
    // The top inset repeats the heights and gaps above it: 560 for the experience block, space::M,
    // 60 for the caption and space::S. Changing one of those means changing it here as well.
    purposes->Stretch(space::PageMargin, 0, space::PageMargin, 560 + space::M + 60 + space::S);
    form->_sportPurposeUIComp = BuildSportPurposeUIComp(*purposes->gameObject());
}

// ---- step 4 and the targets form ----

SetSliderValue* TargetSlider(GameObject& body, const std::string& name, const std::string& caption, float top,
                             float min, float max, float scale, const std::string& suffix) {
    // Builds a card 300 high with its caption on the left, the value on the right and a slider
    // below. The returned component ties the slider to its value text, scale and suffix.
    auto* box = AddRect(body, name);
    box->SetPlacement({0, 1}, {1, 1}, {-2 * space::PageMargin, 300}, {0, -top - 150});
    MakeRounded(*box->gameObject(), color::Surface, radius::Large);
    AddPlacedLabel(*box->gameObject(), "Caption", caption, TextRole::Body, color::TextSecondary, {0, 1}, {500, 60},
          {space::L + 250, -space::L - 30}, engine::TextAnchor::MiddleLeft);
    auto* valueText = AddPlacedLabel(*box->gameObject(), "SliderValueText", "", TextRole::Heading, color::TextPrimary, {1, 1},
                            {400, 60}, {-space::L - 200, -space::L - 30}, engine::TextAnchor::MiddleRight);
    auto* sliderRect = AddRect(*box->gameObject(), "Slider");
    sliderRect->SetPlacement({0, 0}, {1, 0}, {-2 * space::XL, 80}, {0, space::XL + 40});
    auto* track = AddRect(*sliderRect->gameObject(), "Track");
    track->SetPlacement({0, 0.5f}, {1, 0.5f}, {0, 16}, {0, 0});
    MakeRounded(*track->gameObject(), color::SurfaceHigh, 8);
    auto* slider = sliderRect->gameObject()->AddComponent<engine::Slider>();
    auto* fillArea = AddRect(*sliderRect->gameObject(), "Fill Area");
    fillArea->SetPlacement({0, 0.5f}, {1, 0.5f}, {0, 16}, {0, 0});
    auto* fill = AddRect(*fillArea->gameObject(), "Fill");
    fill->Stretch();
    MakeRounded(*fill->gameObject(), color::Primary, 8)->raycastTarget = false;
    auto* handleArea = AddRect(*sliderRect->gameObject(), "Handle Slide Area");
    // The inset of 32 is half the knob's width of 64, so at the lowest and highest value the knob
    // ends level with the track instead of sticking out.
    handleArea->Stretch(32, 0, 32, 0);
    auto* handle = AddRect(*handleArea->gameObject(), "Handle");
    // The slider is 80 high, and 80 - 16 = 64 equals the width, which with a corner radius of 32
    // makes the knob a circle.
    handle->set_sizeDelta({64, -16});  // the slider stretches it over its height
    auto* knob = MakeRounded(*handle->gameObject(), color::TextPrimary, 32);
    slider->fillRect = fill;
    slider->handleRect = handle;
    slider->targetGraphic = knob;
    slider->set_minValue(min);
    slider->set_maxValue(max);
    // The slider moves in whole steps, and coarser units come from ValueScale: with a scale of
    // 100, step 12 stands for 1200.
    slider->set_wholeNumbers(true);
    auto* labelled = box->gameObject()->AddComponent<SetSliderValue>();
    labelled->Slider = slider;
    labelled->SliderValueText = valueText;
    labelled->ValueScale = scale;
    labelled->Suffix = suffix;
    return labelled;
}

// Week: 1 to 7 days; calories: 1 to 50 hundreds of kilocalories.
void AddTargetSliders(GameObject& body, engine::Weak<SetSliderValue>& week, engine::Weak<SetSliderValue>& calories) {
    // The suffixes go in as keys, not as text looked up through L like the captions. The results
    // are written straight into the caller's form fields, which lets two different form classes
    // share this function.
    week = TargetSlider(body, "week", L("Training days a week"), 0, 1, 7, 1, "SliderSuffix.days");
    // 300 is the height of the card above, as set in TargetSlider.
    calories = TargetSlider(body, "calories", L("Calories a week"), 300 + space::XL, 1, 50, 100, "SliderSuffix.kcal");
}

void BuildStep4(GameObject& root) {
    auto& body = StepPage(root, 4, L("Your weekly goals"));
    auto* form = root.AddComponent<SetTargetView>();
    form->UIDirection = UIDirection::Vertical;
    AddTargetSliders(body, form->week, form->calories);
}

// Offers the same sliders outside the numbered steps. It does without StepPage, so there is no
// question, step count or "Skip", and the body starts higher by the question's height and one gap.
// "backBtn" takes the place at the bottom that "NextStep" has in the steps.
void BuildTargetsForm(GameObject& root) {
    SetUpPage(root);
    auto* form = root.AddComponent<SetTargetView_OnlyForm>();
    form->UIDirection = UIDirection::Vertical;
    AddTitleBar(root, L("Weekly goals"));
    auto* body = AddRect(root, "Body");
    body->Stretch(0, space::XL * 2 + size::ButtonHeight, 0, size::TitleBar + space::XL);
    AddTargetSliders(*body->gameObject(), form->week, form->calories);
    auto* cancel = AddSecondaryButton(root, "backBtn", L("Cancel"), {});
    cancel->GetComponent<RectTransform>()->SetPlacement({0.5f, 0}, {0.5f, 0}, {size::ButtonWidth, size::ButtonHeight},
                                                         {0, space::XL + size::ButtonHeight / 2});
    form->backBtn = cancel;
}

}  // namespace

// Must run before one of these pages is asked for by name. The row and the tick go in ahead of the
// pages that instantiate them.
void RegisterNewcomerTemplates() {
    engine::Templates::Register(kWheelRow, BuildWheelRow);
    engine::Templates::Register(kRulerTick, BuildRulerTick);
    engine::Templates::Register(UIFormAssetNames::UIView_F03_SelectDate, BuildStep1);
    engine::Templates::Register(UIFormAssetNames::UIView_F03_1_SelectHeight, BuildStep2);
    engine::Templates::Register(UIFormAssetNames::UIView_F00_SelectSports, BuildStep3);
    engine::Templates::Register(UIFormAssetNames::UIView_F01_1_SelectSetTarget, BuildStep4);
    engine::Templates::Register(UIFormAssetNames::UIView_F01_2_SelectSetTarget, BuildTargetsForm);
}
