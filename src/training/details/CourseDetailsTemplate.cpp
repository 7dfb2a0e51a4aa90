// The details page and its section row, built in code in the theme's looks.

#include "engine/canvas/CanvasGroup.h"
#include "engine/canvas/LayoutGroup.h"
#include "engine/canvas/Mask.h"
#include "engine/canvas/RectTransform.h"
#include "engine/core/Templates.h"
#include "shell/GameEntry.h"
#include "shell/UIFormAssetNames.h"
#include "training/course/CourseToShowItemUI.h"
#include "training/details/CourseDetailsC04.h"
#include "training/details/DetailsKit.h"
#include "ui/behaviours/VideoDisplayGlue.h"
#include "ui/coursewidgets/CourseWidgets.h"
#include "ui/theme/PageKit.h"

namespace {

using namespace theme;
using engine::GameObject;
using engine::RectTransform;
using engine::Vec2;

// The new object gets a RectTransform in place of its default transform, because the sizes and
// anchors set below need one. The parent holds the object, and callers use the returned pointer
// without owning it.
RectTransform* Child(GameObject& parent, const std::string& name) {
    return GameObject::Create(name, &parent)->ReplaceTransform<RectTransform>();
}

// A block of the scrolling column, `height` high.
GameObject& Block(GameObject& content, const std::string& name, float height) {
    auto* rect = Child(content, name);
    auto* le = rect->gameObject()->AddComponent<engine::LayoutElement>();
    // Preferred and minimum height are set to the same value, so a column short of room cannot
    // squeeze the block below `height`.
    le->set_preferredHeight(height);
    le->set_minHeight(height);
    return *rect->gameObject();
}

// Along an axis where the two anchors differ, `size` is added to the anchored span rather than
// being the size itself: {-400, 48} between x anchors 0 and 1 gives a text 400 narrower than its
// parent and 48 high. Returning the text lets a caller wrap AddLabel and store the result in one
// expression.
engine::Text* Place(engine::Text* text, Vec2 anchorMin, Vec2 anchorMax, Vec2 size, Vec2 pos) {
    text->rectTransform()->SetPlacement(anchorMin, anchorMax, size, pos);
    return text;
}

// A round icon button centred on `pos`.
engine::Button* IconButton(GameObject& parent, const std::string& name, std::string_view icon, float diameter,
                           Vec2 pos, engine::Color fill) {
    auto* rect = Child(parent, name);
    rect->set_sizeDelta({diameter, diameter});
    rect->set_anchoredPosition(pos);
    // A radius of half the diameter turns the square into a circle, so 96 gives a corner radius of
    // 48. The icon is left out of raycasts, so a press lands on this plate, which belongs to the
    // button.
    MakeRounded(*rect->gameObject(), fill, diameter / 2);
    auto* button = rect->gameObject()->AddComponent<engine::Button>();
    AddIcon(*rect->gameObject(), "Icon", icon, diameter * 0.6f, color::TextPrimary)->raycastTarget = false;
    return button;
}

// A small chip with a text, inactive until the row shows it.
GameObject* Tag(GameObject& parent, const std::string& name, const std::string& text, engine::Color fill) {
    // The size is given both on the rect and as a LayoutElement preference. The tag row does not
    // control its children's size, so there the rect's 120 by 44 is what counts.
    auto* rect = Child(parent, name);
    rect->set_sizeDelta({120, 44});
    auto* le = rect->gameObject()->AddComponent<engine::LayoutElement>();
    le->set_preferredWidth(120);
    le->set_preferredHeight(44);
    MakeRounded(*rect->gameObject(), fill, radius::Small)->raycastTarget = false;
    AddLabel(*rect->gameObject(), "Text", text, TextRole::Small, color::OnPrimary, engine::TextAnchor::MiddleCenter);
    return rect->gameObject();
}

// Builds the empty row and wires the weak fields of CourseSectionItem; the texts stay blank until
// SetInfo fills them from a video. Everything hangs under the toggle's object, so a field added to
// the item must also be assigned here.
void BuildSectionRow(GameObject& root) {
    auto* toggle = details_kit::MakeSelectableRow(root, 168);
    auto* row = root.AddComponent<CourseSectionItem>();
    row->Toggle = engine::Weak<engine::Toggle>(toggle);
    auto& box = *toggle->gameObject();

    // The text is 400 narrower than the box and shifted 160 to the left, so it runs from 40 after
    // the left edge to 360 before the right one. That keeps the name out of the space of the two
    // round buttons.
    auto* name = Place(AddLabel(box, "Name", "", TextRole::Body), {0, 0.5f}, {1, 0.5f}, {-400, 48}, {-160, 30});
    name->set_fontStyle(engine::FontStyle::Bold);
    row->Name = engine::Weak<engine::Text>(name);
    row->Duration = engine::Weak<engine::Text>(
        Place(AddLabel(box, "Duration", "", TextRole::Caption, color::TextSecondary), {0, 0.5f}, {0, 0.5f}, {160, 40},
              {space::M + 80, -36}));

    auto* tags = Child(box, "Tags");
    // Positions are centres, so the left edge is at space::M + 160 + 8: past the 160 wide duration
    // with a gap of 8. A change to the duration's width has to be repeated in this sum.
    tags->SetPlacement({0, 0.5f}, {0, 0.5f}, {400, 44}, {space::M + 160 + 8 + 200, -36});
    auto* tagRow = tags->gameObject()->AddComponent<engine::HorizontalLayoutGroup>();
    tagRow->set_spacing(space::XS);
    // The chips keep their own width and are packed from the left. A layout group skips inactive
    // children, so hiding one tag closes the gap it would leave.
    tagRow->set_childControlWidth(false);
    tagRow->set_childControlHeight(false);
    tagRow->set_childForceExpandWidth(false);
    row->SmartTag = engine::Weak<GameObject>(Tag(*tags->gameObject(), "SmartTag", GameEntry::GetLocalText("Motion"),
                                                 color::Success));
    row->ARTag = engine::Weak<GameObject>(Tag(*tags->gameObject(), "ARTag", "AR", color::Warning));
    row->OnlineBattleTag = engine::Weak<GameObject>(
        Tag(*tags->gameObject(), "OnlineBattleTag", GameEntry::GetLocalText("Battle"), color::Primary));

    row->RankBtn = engine::Weak<engine::Button>(
        IconButton(box, "RankBtn", "leaderboard", 96, {}, color::SurfaceHigh));
    // IconButton only centres the button, so its placement is replaced here. The centre lies half
    // a width plus space::M in from the right edge; the explanation button goes one more width
    // plus space::S further left.
    row->RankBtn->GetComponent<RectTransform>()->SetPlacement({1, 0.5f}, {1, 0.5f}, {96, 96}, {-space::M - 48, 0});
    row->ExplainBtn = engine::Weak<engine::Button>(IconButton(box, "ExplainBtn", "school", 96, {}, color::SurfaceHigh));
    row->ExplainBtn->GetComponent<RectTransform>()->SetPlacement({1, 0.5f}, {1, 0.5f}, {96, 96},
                                                                {-space::M - 48 - 96 - space::S, 0});
}

// Builds one figure with its unit below and returns only the value text, since the unit never
// changes after this. `x` is the column's centre as a fraction of the header's width. The column
// is 110 high: 56 for the value at the top, 40 for the unit at the bottom and 14 between them.
engine::Text* Stat(GameObject& parent, const std::string& name, float x, const std::string& unit) {
    auto* col = Child(parent, name);
    col->SetPlacement({x, 0}, {x, 0}, {300, 110}, {0, 60});
    auto* value = Place(AddLabel(*col->gameObject(), "Value", "", TextRole::Heading, color::TextPrimary,
                                 engine::TextAnchor::MiddleCenter),
                        {0, 1}, {1, 1}, {0, 56}, {0, -28});
    Place(AddLabel(*col->gameObject(), "Unit", unit, TextRole::Small, color::TextSecondary,
                   engine::TextAnchor::MiddleCenter),
          {0, 0}, {1, 0}, {0, 40}, {0, 20});
    return value;
}

// Builds the page from top to bottom and fills the weak fields of CourseDetailsC04 along the way.
// The order in which blocks are added to `content` is their order in the column. Local texts are
// looked up while this runs, so the fixed labels keep the language that was current then.
void BuildDetailsPage(GameObject& root) {
    SetUpPage(root);
    auto* page = root.AddComponent<CourseDetailsC04>();
    page->UIDirection = ::UIDirection::Vertical;
    auto bar = AddTitleBar(root, GameEntry::GetLocalText("Course details"));
    AddTitleBarAction(bar, "share", "share");

    // One button height with space::M above and below. The same value is the column's bottom inset
    // and the footer's height, so the two meet without overlapping.
    const float bottom = size::ButtonHeight + 2 * space::M;
    auto column = AddScrollColumn(root, "Scroll", size::TitleBar, bottom, space::M);
    page->pageScroll = engine::Weak<engine::ScrollRect>(column.scroll);
    auto& content = *column.content;

    // The preview: the player's picture with its controls over it.
    auto& videoBlock = Block(content, "Video", 608);
    // Black stays visible behind the video wherever the display draws nothing.
    videoBlock.AddComponent<engine::Image>()->set_color(engine::Color::Black());
    auto* displayRect = Child(videoBlock, "Display");
    displayRect->Stretch();
    auto* display = displayRect->gameObject()->AddComponent<DisplayUGUI>();
    // The children of this block are stacked in creation order, later ones on top. The display and
    // the cover ignore raycasts because only the tap layer and the controls above it should
    // receive presses.
    display->raycastTarget = false;
    displayRect->gameObject()->AddComponent<AutoAddMediaPlayerToUGUI>()->displayUGUI =
        engine::Weak<DisplayUGUI>(display);
    page->displayUGUI = engine::Weak<GameObject>(displayRect->gameObject());
    auto* coverRect = Child(videoBlock, "Cover");
    coverRect->Stretch();
    auto* cover = coverRect->gameObject()->AddComponent<engine::Image>();
    // White with zero alpha: the cover starts invisible, so an image without a picture does not
    // hide the video beneath it.
    cover->set_color(engine::Color(1, 1, 1, 0));
    cover->raycastTarget = false;
    page->CoverImage = engine::Weak<engine::Image>(cover);

    auto* tapRect = Child(videoBlock, "VideoTap");
    tapRect->Stretch();
    // A button needs a graphic to be hit, so this image is fully transparent but still takes
    // raycasts. It is created before the controls, which leaves the play and pause buttons above
    // it with their own clicks.
    tapRect->gameObject()->AddComponent<engine::Image>()->set_color(engine::Color(0, 0, 0, 0));
    auto* tap = tapRect->gameObject()->AddComponent<engine::Button>();

    auto* controlsRect = Child(videoBlock, "Controls");
    controlsRect->Stretch();
    // The panel sits on the outer object and switches the inner Content, so its own object stays
    // active while the buttons are hidden. The outer object has no graphic, so taps beside the
    // buttons still reach the tap layer.
    auto* controls = controlsRect->gameObject()->AddComponent<ShowHidePanel>();
    auto* controlsContent = Child(*controlsRect->gameObject(), "Content");
    controlsContent->SetPlacement({0.5f, 0.5f}, {0.5f, 0.5f}, {160, 160}, {0, 0});
    controls->Content = engine::Weak<GameObject>(controlsContent->gameObject());
    controls->_canvasGroup =
        engine::Weak<engine::CanvasGroup>(controlsContent->gameObject()->AddComponent<engine::CanvasGroup>());
    page->PlayBtn = engine::Weak<engine::Button>(
        IconButton(*controlsContent->gameObject(), "PlayBtn", "play_arrow", 160, {}, engine::Color(0, 0, 0, 0.55f)));
    page->PauseBtn = engine::Weak<engine::Button>(
        IconButton(*controlsContent->gameObject(), "PauseBtn", "pause", 160, {}, engine::Color(0, 0, 0, 0.55f)));
    // Play and pause share one spot and one size, so only one may be active at a time; the page
    // starts with play.
    page->PauseBtn->gameObject()->SetActive(false);

    auto* stripRect = Child(videoBlock, "ControlBar");
    // Anchored along the bottom edge, 104 high with its centre at 52, so it sits flush with the
    // bottom of the picture.
    stripRect->SetPlacement({0, 0}, {1, 0}, {0, 104}, {0, 52});
    stripRect->gameObject()->AddComponent<engine::Image>()->set_color(engine::Color(0, 0, 0, 0.35f));
    auto* strip = stripRect->gameObject()->AddComponent<VideoControlPanel>();
    strip->_canvasGroup =
        engine::Weak<engine::CanvasGroup>(stripRect->gameObject()->AddComponent<engine::CanvasGroup>());
    IconButton(*stripRect->gameObject(), "ScreencastHelp", "cast", 80, {}, engine::Color(0, 0, 0, 0))
        ->GetComponent<RectTransform>()
        ->SetPlacement({1, 0.5f}, {1, 0.5f}, {80, 80}, {-space::M - 40, 0});
    engine::Weak<ShowHidePanel> controlsRef(controls);
    engine::Weak<VideoControlPanel> stripRef(strip);
    // One tap switches both panels, and both start with IsShow true, so they change together.
    // Switching just one of them elsewhere would put them out of step. The handles are weak and
    // looked up at each tap, so a panel that is gone is skipped.
    tap->onClick.AddListener([controlsRef, stripRef] {
        if (auto* c = controlsRef.Get()) c->Switch();
        if (auto* s = stripRef.Get()) s->Switch();
    });

    // The course header.
    auto& header = Block(content, "Header", 240);
    page->CourseName = engine::Weak<engine::Text>(
        Place(AddLabel(header, "CourseName", "", TextRole::Title), {0, 1}, {1, 1}, {-2 * space::PageMargin, 72},
              {0, -44}));
    // The anchors 1/6, 1/2 and 5/6 are the centres of three equal columns across the header.
    page->Calories = engine::Weak<engine::Text>(Stat(header, "Calories", 1.0f / 6, GameEntry::GetLocalText("kcal")));
    page->Difficulty =
        engine::Weak<engine::Text>(Stat(header, "Difficulty", 0.5f, GameEntry::GetLocalText("Difficulty")));
    page->CourseDuration =
        engine::Weak<engine::Text>(Stat(header, "CourseDuration", 5.0f / 6, GameEntry::GetLocalText("Minutes")));

    auto& description = Block(content, "Description", 180);
    // The text ends 200 before the right page margin. The More button takes 176 of that, which
    // leaves a gap of 24 between them.
    auto* details = Place(AddLabel(description, "CourseDetails", "", TextRole::Caption, color::TextSecondary,
                                   engine::TextAnchor::UpperLeft),
                          {0, 0}, {1, 1}, {-2 * space::PageMargin - 200, -space::S}, {-100, 0});
    page->CourseDetails = engine::Weak<engine::Text>(details);
    auto* more = AddSecondaryButton(description, "H5", GameEntry::GetLocalText("More"), {}, {176, 80});
    more->GetComponent<RectTransform>()->SetPlacement({1, 0.5f}, {1, 0.5f}, {176, 80}, {-space::PageMargin - 88, 0});

    // The coach.
    auto& coach = Block(content, "Coach", 180);
    MakeRounded(coach, color::Surface, 0)->raycastTarget = false;
    auto* iconRect = Child(coach, "TeacherIcon");
    iconRect->SetPlacement({0, 0.5f}, {0, 0.5f}, {128, 128}, {space::PageMargin + 64, 0});
    // Radius 64 on a 128 square makes a round plate. The web picture is a child stretched over it,
    // and that child, not the plate, is what the page keeps as TeacherIcon.
    MakeRounded(*iconRect->gameObject(), color::SurfaceHigh, 64)->raycastTarget = false;
    auto* teacherRect = Child(*iconRect->gameObject(), "Picture");
    teacherRect->Stretch();
    auto* teacherIcon = teacherRect->gameObject()->AddComponent<WebPicture>();
    teacherIcon->raycastTarget = false;
    page->TeacherIcon = engine::Weak<engine::Image>(teacherIcon);
    // The left edge comes out at PageMargin + 160, which is 32 past the 128 wide icon, and the
    // right edge at the page margin. The info line below uses the same width and shift, so both
    // start at the same x.
    auto* teacherName = Place(AddLabel(coach, "TeacherName", "", TextRole::Body), {0, 0.5f}, {1, 0.5f},
                              {-2 * space::PageMargin - 160, 48}, {80, 30});
    teacherName->set_fontStyle(engine::FontStyle::Bold);
    page->TeacherName = engine::Weak<engine::Text>(teacherName);
    page->TeacherInfo = engine::Weak<engine::Text>(
        Place(AddLabel(coach, "TeacherInfo", "", TextRole::Caption, color::TextSecondary), {0, 0.5f}, {1, 0.5f},
              {-2 * space::PageMargin - 160, 40}, {80, -28}));

    // Who trained it, and the ways on.
    auto& people = Block(content, "People", 140);
    Place(AddLabel(people, "Label", GameEntry::GetLocalText("Trained by"), TextRole::Caption, color::TextSecondary),
          {0, 0.5f}, {0, 0.5f}, {260, 48}, {space::PageMargin + 130, 0});
    auto* listRect = Child(people, "UserIcons");
    const float avatar = 110, gap = 12;
    // Exactly three avatars and two gaps fit: 3 * 110 + 2 * 12 = 354. The three matches
    // UserIcons::kVisible, so change them together. The left edge lies at PageMargin + 260, where
    // the label ends.
    listRect->SetPlacement({0, 0.5f}, {0, 0.5f}, {3 * avatar + 2 * gap, avatar},
                           {space::PageMargin + 260 + (3 * avatar + 2 * gap) / 2, 0});
    // Clips the avatars that have scrolled past either end of the strip.
    listRect->gameObject()->AddComponent<engine::RectMask2D>();
    auto* osa = listRect->gameObject()->AddComponent<MorvexaOSA>();
    osa->orientation = engine::RecyclingList::Orientation::Horizontal;
    // Item size and spacing must equal the values used for the strip's width, or the avatars would
    // no longer line up with its edges.
    osa->defaultItemSize = avatar;
    osa->spacing = gap;
    auto* itemRect = Child(*listRect->gameObject(), "Avatar");
    itemRect->set_sizeDelta({avatar, avatar});
    auto* mask = Child(*itemRect->gameObject(), "mask");
    mask->Stretch();
    MakeRounded(*mask->gameObject(), color::SurfaceHigh, avatar / 2)->raycastTarget = false;
    auto* iconImage = Child(*mask->gameObject(), "icon");
    iconImage->Stretch(12, 12, 12, 12);
    iconImage->gameObject()->AddComponent<WebPicture>()->raycastTarget = false;
    // This object is only the pattern for the list's items, so it is kept inactive and does not
    // show up as an extra avatar.
    itemRect->gameObject()->SetActive(false);
    osa->ItemPrefab = engine::Weak<GameObject>(itemRect->gameObject());
    auto* icons = listRect->gameObject()->AddComponent<UserIcons>();
    icons->osa = engine::Weak<MorvexaOSA>(osa);
    page->userIcons = engine::Weak<UserIcons>(icons);

    auto& actions = Block(content, "Actions", size::ButtonHeight);
    AddSecondaryButton(actions, "BluetoothPop", GameEntry::GetLocalText("Heart rate belt"), {}, {460, 104})
        ->GetComponent<RectTransform>()
        ->SetPlacement({0.25f, 0.5f}, {0.25f, 0.5f}, {460, 104}, {8, 0});
    auto* battle = AddSecondaryButton(actions, "CreateOnlineBattle", GameEntry::GetLocalText("Online battle"), {},
                                      {460, 104});
    battle->GetComponent<RectTransform>()->SetPlacement({0.75f, 0.5f}, {0.75f, 0.5f}, {460, 104}, {-8, 0});
    page->_OnlineBattleButton = engine::Weak<GameObject>(battle->gameObject());

    // The videos as sections.
    auto& sectionsTitle = Block(content, "SectionsTitle", 64);
    Place(AddLabel(sectionsTitle, "Text", GameEntry::GetLocalText("Course videos"), TextRole::Heading), {0, 0},
          {1, 1}, {-2 * space::PageMargin, 0}, {0, 0});
    page->_SectionsTitle = engine::Weak<GameObject>(&sectionsTitle);
    // Made with Child rather than Block because the height is not fixed: the layout group reports
    // the sum of its rows and gaps, so the section grows with the number of videos.
    auto* sectionsRect = Child(content, "Sections");
    auto* sections = sectionsRect->gameObject()->AddComponent<engine::VerticalLayoutGroup>();
    sections->set_spacing(space::S);
    sections->set_childControlWidth(true);
    sections->set_childControlHeight(true);
    sections->set_childForceExpandWidth(true);
    sections->set_childForceExpandHeight(false);
    // Padding takes whole numbers, hence the casts. It keeps the rows within the page margins, as
    // the column's blocks span its full width.
    sections->set_padding({static_cast<int>(space::PageMargin), static_cast<int>(space::PageMargin), 0, 0});
    auto* group = sectionsRect->gameObject()->AddComponent<CourseSecitionGroup>();
    auto* radio = sectionsRect->gameObject()->AddComponent<engine::ToggleGroup>();
    // The radio group lives on the same object as the rows' container, which needs it when it
    // creates rows, so that selecting one video deselects the previous one.
    group->ToggleGroup = engine::Weak<engine::ToggleGroup>(radio);
    page->SecitionGroup = engine::Weak<CourseSecitionGroup>(group);

    // Related courses.
    auto& recommendTitle = Block(content, "RecommendTitle", 64);
    Place(AddLabel(recommendTitle, "Text", GameEntry::GetLocalText("Recommended"), TextRole::Heading), {0, 0},
          {1, 1}, {-2 * space::PageMargin, 0}, {0, 0});
    auto& recommend = Block(content, "CourseRecommendParent", 440);
    auto* cards = recommend.AddComponent<engine::HorizontalLayoutGroup>();
    cards->set_spacing(space::L);
    // The cards keep the size they come with; the group only sets them side by side, centred at
    // the top of the block.
    cards->set_childControlWidth(false);
    cards->set_childControlHeight(false);
    cards->set_childForceExpandWidth(false);
    cards->set_childForceExpandHeight(false);
    cards->set_childAlignment(engine::TextAnchor::UpperCenter);
    page->CourseRecommendParent = engine::Weak<GameObject>(&recommend);
    Block(content, "End", space::M);

    // Training, always at hand below the column.
    auto* footer = Child(root, "Footer");
    // A child of the root, not of the scrolling content, so it stays in place while the column
    // moves. With its centre at bottom / 2 it fills just the strip left free under the column.
    footer->SetPlacement({0, 0}, {1, 0}, {0, bottom}, {0, bottom / 2});
    footer->gameObject()->AddComponent<engine::Image>()->set_color(color::Surface);
    auto* start = AddPrimaryButton(*footer->gameObject(), "StartCourse", GameEntry::GetLocalText("Start training"), {},
                                   {size::ButtonWidth + 200, size::ButtonHeight});
    page->_StartCourseButton = engine::Weak<GameObject>(start->gameObject());
}

}  // namespace

// Hands over the two builders, which are not visible outside this file, under the names they are
// requested by. It has to run before the first page or row is requested.
void CourseDetailsC04::RegisterTemplate() {
    engine::Templates::Register(FitnessPrefabName::CourseLink, BuildSectionRow);
    engine::Templates::Register(UIFormAssetNames::GetAssetBundleName(UIFormAssetNames::View_CourseDetails),
                                BuildDetailsPage);
}
