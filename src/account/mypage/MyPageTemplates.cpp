#include "account/mypage/F01_1MyClass.h"
#include "account/mypage/MypageF01.h"

#include "engine/canvas/Image.h"
#include "engine/canvas/Layout.h"
#include "engine/canvas/LayoutGroup.h"
#include "engine/canvas/Mask.h"
#include "engine/canvas/RectTransform.h"
#include "engine/core/Templates.h"
#include "shell/GameEntry.h"
#include "shell/UIFormAssetNames.h"
#include "training/course/CourseToShowItemUI.h"
#include "ui/animation/CommonAnimationNew.h"
#include "ui/behaviours/Toggles.h"
#include "ui/charts/Charts.h"
#include "ui/theme/PageKit.h"

namespace {

using engine::GameObject;
using engine::RectTransform;
using engine::Vec2;
using namespace theme;

// Links three places: the row is registered under this name, and BuildMyPage instantiates it by
// the same name for the list.
constexpr const char* kCourseRow = "F01_CourseRow";
// Height of the row itself and the item size given to the list; the two have to agree.
constexpr float kRowHeight = 470;

std::string L(const std::string& key) { return GameEntry::GetLocalText(key); }


// `anchorAt` is a single point of the parent and `pos` the label's centre from there: anchored at
// the left edge, a 600-wide label at x = 500 starts at 200.
engine::Text* Label(GameObject& parent, const std::string& name, const std::string& text, TextRole role,
                    engine::Color colour, engine::TextAnchor align, Vec2 anchorAt, Vec2 size, Vec2 pos) {
    return AddPlacedLabel(parent, name, text, role, colour, anchorAt, size, pos, align);
}

// A figure: the value over its caption, centred on `pos` of `parent`.
engine::Text* Figure(GameObject& parent, const std::string& name, const std::string& caption, Vec2 pos) {
    auto* box = AddRect(parent, name);
    // The box is 130 high. Measured from its bottom, the caption takes 8 to 52 and the value 66 to
    // 130, so they stay 14 apart.
    box->SetPlacement({0.5f, 0.5f}, {0.5f, 0.5f}, {300, 130}, pos);
    auto* value = Label(*box->gameObject(), "Value", "0", TextRole::Heading, color::TextPrimary,
                        engine::TextAnchor::MiddleCenter, {0.5f, 1}, {300, 64}, {0, -32});
    Label(*box->gameObject(), "Caption", caption, TextRole::Caption, color::TextSecondary,
          engine::TextAnchor::MiddleCenter, {0.5f, 0}, {300, 44}, {0, 30});
    // The value alone is returned, as the caption keeps the text it is built with.
    return value;
}

// An invisible button over a part of a panel (the part's figures stay
// readable, the whole part takes the tap).
engine::Button* Hit(GameObject& parent, const std::string& name, Vec2 anchorMin, Vec2 anchorMax) {
    auto* rect = AddRect(parent, name);
    // With a size of zero the rectangle is exactly the area between the two anchors and follows
    // the parent's size.
    rect->SetPlacement(anchorMin, anchorMax, {0, 0}, {0, 0});
    // Fully transparent, yet needed: a button without a graphic has nothing for a tap to hit.
    rect->gameObject()->AddComponent<engine::Image>()->set_color({1, 1, 1, 0});
    return rect->gameObject()->AddComponent<engine::Button>();
}

engine::Button* TabButton(GameObject& parent, const std::string& name, const std::string& label, float x) {
    auto* rect = AddRect(parent, name);
    rect->SetPlacement({0, 0.5f}, {0, 0.5f}, {300, 100}, {x, 0});
    rect->gameObject()->AddComponent<engine::Image>()->set_color({1, 1, 1, 0});
    auto* button = rect->gameObject()->AddComponent<engine::Button>();
    // Raised by 8 to leave room for the mark: in the 100-high button the text covers 23 to 93 from
    // the bottom, the mark 6 to 14.
    Label(*rect->gameObject(), "Text", label, TextRole::Heading, color::TextPrimary, engine::TextAnchor::MiddleCenter,
          {0.5f, 0.5f}, {300, 70}, {0, 8});
    // The highlight of the tab showing (ButtonChangeColor's "Rect").
    auto* mark = AddRect(*rect->gameObject(), "Rect");
    mark->SetPlacement({0.5f, 0}, {0.5f, 0}, {96, 8}, {0, 10});
    MakeRounded(*mark->gameObject(), color::Primary, 4)->raycastTarget = false;
    return button;
}

void BuildCourseRow(GameObject& root) {
    auto* rect = root.ReplaceTransform<RectTransform>();
    rect->set_sizeDelta({0, kRowHeight});
    auto* item = root.AddComponent<F01_OSACourseItem>();
    GameObject* card = engine::Templates::Instantiate("CourseToShowItem", &root);
    // If the card's template is not registered, the row is left with an empty `card` handle, and
    // F01_OSACourseItem::SetData then skips it.
    if (!card) return;
    auto* cardRect = card->GetComponent<RectTransform>();
    cardRect->SetPlacement({0, 0}, {1, 1}, {0, 0}, {0, 0});
    // Insets the card within the row, so the space between two cards is part of the rows and
    // kRowHeight needs no extra spacing.
    cardRect->Stretch(space::PageMargin, space::S, space::PageMargin, space::S);
    item->card = card->GetComponent<CourseToShowItemUI>();
}

void BuildMyPage(GameObject& root) {
    SetUpPage(root);
    auto* page = root.AddComponent<MypageF01>();
    page->UIDirection = UIDirection::Vertical;

    auto bar = AddTitleBar(root, L("My"), false);
    page->SystemNewsButton = AddTitleBarAction(bar, "SystemNewsButton", "notifications");
    // The title bar's buttons stand one bar height apart, counted from the right: for a bar of 100
    // these two sit at -250 and -150. The settings button keeps the place AddTitleBarAction gives
    // it.
    page->SystemNewsButton->GetComponent<RectTransform>()->set_anchoredPosition({-size::TitleBar * 2.5f, 0});
    AddTitleBarAction(bar, "share", "share")->GetComponent<RectTransform>()->set_anchoredPosition(
        {-size::TitleBar * 1.5f, 0});
    page->SettingHome = AddTitleBarAction(bar, "SettingBtn", "settings");

    auto column = AddScrollColumn(root, "Scroll", size::TitleBar, size::TabBar, space::S);
    page->scroll = column.scroll;
    auto* content = column.content;
    // The space::S padding at the top and the same gap between the blocks are counted in downTop
    // below; change them together.
    if (auto* layout = content->GetComponent<engine::VerticalLayoutGroup>())
        layout->set_padding({static_cast<int>(space::PageMargin), static_cast<int>(space::PageMargin),
                             static_cast<int>(space::S), static_cast<int>(space::S)});

    // Who: photo, name, the way to the personal data.
    auto& who = AddBlock(*content, "UserData", 200);
    auto* photoRect = AddRect(who, "Photo");
    photoRect->SetPlacement({0, 0.5f}, {0, 0.5f}, {168, 168}, {84, 0});
    // A radius of 84 on a 168 square makes a circle, and the Mask added next cuts the picture to
    // that shape.
    MakeRounded(*photoRect->gameObject(), color::SurfaceHigh, 84)->raycastTarget = false;
    photoRect->gameObject()->AddComponent<engine::Mask>();
    AddIcon(*photoRect->gameObject(), "Placeholder", "person", 104, color::TextDisabled)->raycastTarget = false;
    // Made after the placeholder, so a loaded photo is drawn over the icon and hides it.
    auto* picture = AddRect(*photoRect->gameObject(), "Picture");
    picture->Stretch();
    auto* photo = picture->gameObject()->AddComponent<WebPicture>();
    photo->raycastTarget = false;
    page->myPhoto = engine::Weak<engine::Image>(photo);
    // 200 is the text's left edge, 32 to the right of the 168-wide photo, and 300 is half the
    // label's width.
    page->myName = Label(who, "Name", "", TextRole::Heading, color::TextPrimary, engine::TextAnchor::MiddleLeft,
                         {0, 0.5f}, {600, 64}, {200 + 300, 24});
    Label(who, "Edit", L("Personal data"), TextRole::Caption, color::TextSecondary, engine::TextAnchor::MiddleLeft,
          {0, 0.5f}, {600, 44}, {200 + 300, -36});
    AddIcon(who, "Chevron", "chevron_right", size::Icon, color::TextSecondary, {})
        ->rectTransform()
        ->SetPlacement({1, 0.5f}, {1, 0.5f}, {size::Icon, size::Icon}, {-size::Icon / 2, 0});
    // Made last in the block, so it lies over the photo and texts and the whole block takes the
    // tap.
    page->mySetPageButton = Hit(who, "mySetPageButton", {0, 0}, {1, 1});

    // This week: the ring against the targets, the rank, today's calories,
    // this week's training days, the way to the targets.
    auto& week = AddBlock(*content, "FitnessRanking", 420);
    MakeRounded(week, color::Surface, radius::Large);
    auto* ringRect = AddRect(week, "Ring");
    // In the 420-high block the ring covers 115 to 385 from the bottom and the goal button 16 to
    // 80, both centred on the same x.
    ringRect->SetPlacement({0, 0.5f}, {0, 0.5f}, {270, 270}, {space::L + 150, 40});
    auto* ring = ringRect->gameObject()->AddComponent<charts::RingChart>();
    ring->ringWidth = 28;
    ring->ringColor = color::SurfaceHigh;
    ring->EnsureSerie(0).color = color::Primary;
    // Starts as an empty ring, 0 of 100; the series has to exist before it gets data, hence
    // EnsureSerie above.
    ring->AddData(0, 0, 100);
    ring->raycastTarget = false;
    page->ringChart = engine::Weak<charts::RingChart>(ring);
    Label(*ringRect->gameObject(), "Caption", L("Weekly goal"), TextRole::Caption, color::TextSecondary,
          engine::TextAnchor::MiddleCenter, {0.5f, 0.5f}, {220, 44}, {0, 0});
    page->SetGoalButton = AddSecondaryButton(week, "SetGoalButton", L("Set goals"), {}, {300, 72});
    // Replaces the size and place the button was created with.
    page->SetGoalButton->GetComponent<RectTransform>()->SetPlacement({0, 0}, {0, 0}, {260, 64},
                                                                      {space::L + 150, 48});

    auto* rankBox = AddRect(week, "Rank");
    // The box is 560 wide with its right edge space::L inside the block. The two boxes below fill
    // the same width: calories 280, a gap of 20, days 260.
    rankBox->SetPlacement({1, 1}, {1, 1}, {560, 170}, {-space::L - 280, -space::L - 85});
    Label(*rankBox->gameObject(), "Caption", L("Ranking"), TextRole::Caption, color::TextSecondary,
          engine::TextAnchor::MiddleLeft, {0, 1}, {400, 44}, {200, -22});
    page->fitnessRanking.rightUP = Label(*rankBox->gameObject(), "rightUP", "", TextRole::Display, color::TextPrimary,
                                         engine::TextAnchor::MiddleLeft, {0, 0}, {480, 100}, {240, 56});
    AddIcon(*rankBox->gameObject(), "Chevron", "chevron_right", size::Icon, color::TextSecondary)
        ->rectTransform()
        ->SetPlacement({1, 0.5f}, {1, 0.5f}, {size::Icon, size::Icon}, {-size::Icon / 2, 0});
    page->fitnessRankingButton = Hit(*rankBox->gameObject(), "fitnessRankingButton", {0, 0}, {1, 1});

    // Today's calories: the number and its unit side by side, the unit
    // following the number's width.
    auto* calories = AddRect(week, "Calories");
    calories->SetPlacement({1, 0}, {1, 0}, {280, 150}, {-space::L - 420, space::L + 75});
    auto* valueRow = AddRect(*calories->gameObject(), "ValueRow");
    valueRow->SetPlacement({0, 1}, {0, 1}, {280, 70}, {140, -35});
    auto* row = valueRow->gameObject()->AddComponent<engine::HorizontalLayoutGroup>();
    row->set_spacing(8);
    row->set_childControlWidth(true);
    row->set_childControlHeight(true);
    // Each text gets just its preferred width, so the unit stands 8 behind the number, however
    // many digits it has. Expanding would push the two apart.
    row->set_childForceExpandWidth(false);
    row->set_childAlignment(engine::TextAnchor::LowerLeft);
    auto fitted = [&](const std::string& name, const std::string& text, TextRole role, engine::Color colour) {
        auto* t = AddLabel(*valueRow->gameObject(), name, text, role, colour, engine::TextAnchor::LowerLeft);
        t->raycastTarget = false;
        // The number and unit stay on one line instead of breaking when the row is narrow.
        t->set_horizontalOverflow(engine::HorizontalWrapMode::Overflow);
        return t;
    };
    page->fitnessRanking.leftDownValue = fitted("leftDownValue", "0", TextRole::Heading, color::TextPrimary);
    page->fitnessRanking.leftDownUnit = fitted("leftDownUnit", L("kcal"), TextRole::Caption, color::TextSecondary);
    Label(*calories->gameObject(), "Caption", L("Today"), TextRole::Caption, color::TextSecondary,
          engine::TextAnchor::MiddleLeft, {0, 0}, {280, 44}, {140, 40});

    auto* days = AddRect(week, "WeekDays");
    days->SetPlacement({1, 0}, {1, 0}, {260, 150}, {-space::L - 130, space::L + 75});
    // Aligned to the lower left in a box 70 high, like the calories row, so the two numbers stand
    // level.
    page->fitnessRanking.rightDownValue = Label(*days->gameObject(), "rightDownValue", "0", TextRole::Heading,
                                                color::TextPrimary, engine::TextAnchor::LowerLeft, {0, 1}, {260, 70},
                                                {130, -35});
    Label(*days->gameObject(), "Caption", L("Days this week"), TextRole::Caption, color::TextSecondary,
          engine::TextAnchor::MiddleLeft, {0, 0}, {260, 44}, {130, 40});

    // All time: calories, and time, days and streak below.
    auto& all = AddBlock(*content, "HistoricalData", 330);
    MakeRounded(all, color::Surface, radius::Large);
    page->historicalData.panel = &all;
    Label(all, "Caption", L("Total calories (kcal)"), TextRole::Caption, color::TextSecondary,
          engine::TextAnchor::MiddleCenter, {0.5f, 1}, {600, 44}, {0, -space::L - 22});
    // Placed under the caption: the margin, the caption's 44, then half of this label's 96.
    page->historicalData.centerNumber = Label(all, "centerNumber", "0", TextRole::Display, color::TextPrimary,
                                              engine::TextAnchor::MiddleCenter, {0.5f, 1}, {600, 96},
                                              {0, -space::L - 44 - 48});
    // The block has two tap areas that meet at half its height and do not overlap: the total
    // above, the three figures below.
    page->consumebutton = Hit(all, "consumebutton", {0, 0.5f}, {1, 1});
    // At -90 from the centre a 130-high figure covers -155 to -25, which keeps it inside the lower
    // half of the 330-high block.
    page->historicalData.leftDownValue = Figure(all, "Minutes", L("Minutes"), {-320, -90});
    page->historicalData.centerDownValue = Figure(all, "Days", L("Days trained"), {0, -90});
    page->historicalData.rightDownValue = Figure(all, "Streak", L("Days in a row"), {320, -90});
    page->HistoryDataButton = Hit(all, "HistoryDataButton", {0, 0}, {1, 0.5f});

    // The course lists on the pull panel: down under the figures, pulled
    // up over them.
    const float downTop = size::TitleBar + 200 + 420 + 330 + 4 * space::S;
    // Placed on the root, not in the scroll column, so it stays put while the blocks scroll.
    // downTop adds the title bar, the block heights 200, 420 and 330, and four gaps: above, twice
    // between and below. A block height changed above must be changed there too.
    auto* panelRect = AddRect(root, "CoursePanel");
    panelRect->SetPlacement({0.5f, 1}, {0.5f, 1}, {0, 0}, {0, -downTop});
    // StartDrage reckons with a panel hanging from its parent's top edge, so the pivot and both
    // anchors are at the top. The anchors also span the full width, which makes the 0 in the size
    // below mean "as wide as the page".
    panelRect->set_pivot({0.5f, 1});
    panelRect->set_anchorMin({0, 1});
    panelRect->set_anchorMax({1, 1});
    panelRect->set_sizeDelta({0, 1920});
    MakeRounded(*panelRect->gameObject(), color::Surface, radius::Large);
    auto* handle = AddRect(*panelRect->gameObject(), "Handle");
    handle->SetPlacement({0.5f, 1}, {0.5f, 1}, {120, 10}, {0, -20});
    // Just a visible grip: the drag component sits on the panel, so the handle takes no touches
    // itself.
    MakeRounded(*handle->gameObject(), color::TextDisabled, 5)->raycastTarget = false;

    auto* tabs = AddRect(*panelRect->gameObject(), "Tabs");
    // The tabs cover 30 to 140 below the panel's top; the list starts at 150.
    tabs->SetPlacement({0, 1}, {1, 1}, {0, 110}, {0, -30 - 55});
    // Each tab is 300 wide and x is its centre: the first starts at the page margin, the second 20
    // after the first ends.
    auto* favourites = TabButton(*tabs->gameObject(), "FavoritesButton", L("Favourites"), space::PageMargin + 150);
    auto* history = TabButton(*tabs->gameObject(), "HistoryButton", L("Trained"), space::PageMargin + 470);
    auto* select = tabs->gameObject()->AddComponent<F01_1SelectButtonCtrl>();
    // The same two buttons go to two components: this one loads the list, ButtonChangeColor marks
    // the tab. Favourites must come first, since F01_1MyClass::OnOpen shows the favourites and
    // calls ShowFirst.
    select->buttons = {favourites, history};
    tabs->gameObject()->AddComponent<ButtonChangeColor>()->buttons = {favourites, history};

    auto* listRect = AddRect(*panelRect->gameObject(), "List");
    listRect->set_anchorMin({0, 1});
    listRect->set_anchorMax({1, 1});
    listRect->set_pivot({0.5f, 1});
    listRect->set_anchoredPosition({0, -150});
    // A starting height; StartDrage::LateUpdate fits it to the visible part of the panel.
    listRect->set_sizeDelta({0, 600});
    // Cuts off rows that reach beyond the list's rectangle, which would otherwise cover the tabs.
    listRect->gameObject()->AddComponent<engine::RectMask2D>();
    auto* list = listRect->gameObject()->AddComponent<MorvexaOSAListAdapter>();
    list->defaultItemSize = kRowHeight;
    GameObject* rowTemplate = engine::Templates::Instantiate(kCourseRow, panelRect->gameObject());
    // The pattern for the list's rows, not a row itself, so it stays hidden. The panel owns it, as
    // the list's handle is weak.
    if (rowTemplate) rowTemplate->SetActive(false);
    list->ItemPrefab = engine::Weak<GameObject>(rowTemplate);
    // Has to be the type F01_OSACourseItem::SetData casts to, or the rows would stay without
    // content.
    list->SetRecordType<backend::CourseToShowInfo>();

    auto* note = AddRect(*panelRect->gameObject(), "NullMessge");
    note->SetPlacement({0, 1}, {1, 1}, {0, 200}, {0, -150 - 160});
    AddIcon(*note->gameObject(), "Icon", "inbox", 96, color::TextDisabled, {0, 40})->raycastTarget = false;
    auto* noteText = Label(*note->gameObject(), "Text", "", TextRole::Body, color::TextSecondary,
                           engine::TextAnchor::MiddleCenter, {0.5f, 0.5f}, {900, 60}, {0, -50});
    // Hidden until a reply without courses makes NullMessges show it.
    note->gameObject()->SetActive(false);

    auto* courses = panelRect->gameObject()->AddComponent<F01_1MyClass>();
    // F01_1MyClass::Show installs no fetch callback while this handle is empty, so it must be set
    // before the component's Start runs.
    courses->oSAListAdapter = engine::Weak<MorvexaOSAListAdapter>(list);
    courses->NullMessge = engine::Weak<GameObject>(note->gameObject());
    courses->NullMessgeText = engine::Weak<engine::Text>(noteText);
    courses->showChild = engine::Weak<GameObject>(listRect->gameObject());
    courses->parent = engine::Weak<GameObject>(panelRect->gameObject());
    page->courseList = engine::Weak<F01_1MyClass>(courses);

    // The two marks the panel snaps to, and the snap itself.
    auto marker = [&](const std::string& name, float top) {
        auto* m = AddRect(root, name);
        // Markers are points without size, with the panel's parent and top anchoring, so
        // StartDrage can compare and copy their anchored y directly.
        m->SetPlacement({0.5f, 1}, {0.5f, 1}, {0, 0}, {0, -top});
        return m;
    };
    auto* up = marker("image", size::TitleBar);
    auto* down = marker("image1", downTop);
    auto* animation = panelRect->gameObject()->AddComponent<CommonAnimationNew>();
    animation->point = true;
    auto track = std::make_shared<CommonAnimationPoint>();
    track->caSpace = CommonAnimationPoint::CASpace::RectTransformSelf;
    track->playTime = 0.25f;
    // Down to up, as on the first release. OnEndDrag overwrites both points but does nothing if
    // the list has no track, so one must be here.
    track->pointList = {{0, -downTop, 0}, {0, -size::TitleBar, 0}};
    animation->pointAnimationList.push_back(track);
    auto* drag = panelRect->gameObject()->AddComponent<StartDrage>();
    drag->rt = engine::Weak<RectTransform>(panelRect);
    drag->heightRect = engine::Weak<RectTransform>(listRect);
    drag->image = engine::Weak<RectTransform>(up);
    drag->image1 = engine::Weak<RectTransform>(down);
    drag->animationNew = engine::Weak<CommonAnimationNew>(animation);
    // The list ends above the tab bar, so its last row is not covered.
    drag->bottomInset = size::TabBar;
}

// A titled page standing in for one built later; registered only while no
// real page holds the path.
class MyStandInPage : public UIViewForm {};

void StandIn(const std::string& asset, const std::string& titleKey) {
    // A page registered earlier keeps its path, so the real pages have to be registered before
    // this runs.
    if (engine::Templates::Has(asset)) return;
    // The builder runs later, so it holds its own copy of the key and looks the title up when the
    // page is built.
    engine::Templates::Register(asset, [titleKey](GameObject& root) {
        SetUpPage(root);
        root.AddComponent<MyStandInPage>()->UIDirection = UIDirection::Vertical;
        AddTitleBar(root, L(titleKey));
        AddLabel(root, "Soon", L("Coming soon"), TextRole::Body, color::TextSecondary, engine::TextAnchor::MiddleCenter);
    });
}

}  // namespace

void RegisterMyPageTemplates() {
    engine::Templates::Register(kCourseRow, BuildCourseRow);
    engine::Templates::Register(UIFormAssetNames::GetAssetBundleNameMy(UIFormAssetNames::UIView_F01_Data), BuildMyPage);
    StandIn(UIFormAssetNames::GetAssetBundleNameMy(UIFormAssetNames::UIView_F02_ConsumeDetails), "Calorie details");
    StandIn(UIFormAssetNames::GetAssetBundleNameMy(UIFormAssetNames::UIView_F02_3_HistoricalData), "Training history");
    StandIn(UIFormAssetNames::GetAssetBundleNameMy(UIFormAssetNames::UIView_F00_MessageType), "Messages");
}
