/*
 * Builds the templates for finding courses: label chips, the search page and the filtered course
 * list. The small helpers each make one kind of part and the register functions combine them,
 * storing the parts that the page components need in their fields. Sizes come from layout groups
 * and layout elements wherever a part sits in a column or row, and from explicit placement where
 * it stands freely on the page. Nothing is built at registration; each builder runs when its
 * template is used.
 */
#include "engine/canvas/LayoutGroup.h"
#include "engine/core/Templates.h"
#include "shell/GameEntry.h"
#include "shell/MorvexaConfig.h"
#include "shell/UIFormAssetNames.h"
#include "training/fitness/FitnessC02.h"
#include "training/fitness/FitnessC03UIForm.h"
#include "training/fitness/FitnessLayout.h"
#include "training/fitness/FlowLayoutGroup.h"
#include "ui/coursewidgets/CourseWidgets.h"
#include "ui/theme/PageKit.h"

namespace {

// Also halved for the corner radius, 36, which makes the ends of the pills fully round.
constexpr float kChipHeight = 72;
constexpr engine::Vec2 kCardCell{480, 440};

engine::GameObject* Child(engine::GameObject& parent, const std::string& name) {
    auto* go = engine::GameObject::Create(name, &parent);
    engine::EnsureRectTransform(go);
    return go;
}

// A negative size leaves that direction to the layout, so -1 and 72 fix the height alone. Zero is
// a real size, not a way to skip. Minimum and preferred are set together so the part neither
// shrinks nor asks for more.
engine::LayoutElement* Fixed(engine::GameObject& go, float width, float height) {
    auto* element = go.AddComponent<engine::LayoutElement>();
    if (width >= 0) {
        element->set_minWidth(width);
        element->set_preferredWidth(width);
    }
    if (height >= 0) {
        element->set_minHeight(height);
        element->set_preferredHeight(height);
    }
    return element;
}

// A row laying its children out at their own sizes.
engine::HorizontalLayoutGroup* Row(engine::GameObject& go, float spacing, int padX = 0) {
    // Children take the widths they ask for and spare width stays empty at the right, while their
    // height is stretched to fill the row.
    auto* row = go.AddComponent<engine::HorizontalLayoutGroup>();
    row->set_spacing(spacing);
    row->set_padding({padX, padX, 0, 0});
    row->set_childAlignment(engine::TextAnchor::MiddleLeft);
    row->set_childControlWidth(true);
    row->set_childControlHeight(true);
    row->set_childForceExpandWidth(false);
    row->set_childForceExpandHeight(true);
    return row;
}

// The pill of a chip: a rounded surface whose width follows its label.
engine::Text* ChipBody(engine::GameObject& root, engine::Image** back) {
    engine::EnsureRectTransform(&root);
    *back = theme::MakeRounded(root, theme::color::SurfaceHigh, kChipHeight / 2);
    // The side padding is part of the row's size, so the pill is as wide as its text plus space::M
    // at each end.
    Row(root, 0, static_cast<int>(theme::space::M));
    // The width must stay open here; fixing it would stop the pill from following its label.
    Fixed(root, -1, kChipHeight);
    auto* label = theme::AddLabel(root, "Text", "", theme::TextRole::Caption, theme::color::TextPrimary,
                                  engine::TextAnchor::MiddleCenter);
    // Presses pass through the text to the pill, which carries the button or toggle.
    label->raycastTarget = false;
    return label;
}

engine::GameObject* Chips(engine::GameObject& parent, const std::string& name) {
    auto* go = Child(parent, name);
    go->AddComponent<FlowLayoutGroup>();
    return go;
}

engine::GameObject* CardGrid(engine::GameObject& parent, const std::string& name) {
    auto* go = Child(parent, name);
    fitness_layout::AddCardGrid(*go, kCardCell);
    return go;
}

// A section heading of the column, with an optional small button at its right.
engine::Text* Heading(engine::GameObject& column, const std::string& name, const std::string& text) {
    // The named object is a holder and the label sits inside it, so further parts can be placed on
    // the same line, as the search page does with its clear button.
    auto* go = Child(column, name);
    Fixed(*go, -1, 72);
    return theme::AddLabel(*go, "Title", text, theme::TextRole::Heading);
}

// The button comes with a layout element for use in a row. A caller that places it by hand, like
// the search page, sets that element to be ignored.
engine::Button* SmallButton(engine::GameObject& parent, const std::string& name, const std::string& label,
                            float width) {
    auto* go = Child(parent, name);
    Fixed(*go, width, kChipHeight);
    auto* back = theme::MakeRounded(*go, theme::color::Surface, kChipHeight / 2);
    auto* button = go->AddComponent<engine::Button>();
    button->targetGraphic = back;
    theme::AddLabel(*go, "Text", label, theme::TextRole::Caption, theme::color::TextSecondary,
                    engine::TextAnchor::MiddleCenter)
        ->raycastTarget = false;
    return button;
}

// A toggle pill: the accent fill shows while it is on.
engine::Toggle* TogglePill(engine::GameObject& root, engine::Text** label) {
    engine::Image* back = nullptr;
    *label = ChipBody(root, &back);
    // The accent fill covers the whole pill, so it is taken out of the layout; otherwise the row
    // would give it a slot beside the label and widen the pill. As first sibling it is drawn
    // behind the text.
    auto* on = theme::AddPanel(root, "On", theme::color::Primary, kChipHeight / 2);
    on->raycastTarget = false;
    on->gameObject()->AddComponent<engine::LayoutElement>()->set_ignoreLayout(true);
    on->gameObject()->SetAsFirstSibling();
    auto* toggle = root.AddComponent<engine::Toggle>();
    toggle->targetGraphic = back;
    // Tying the fill to the toggle makes it appear only while the toggle is on. The plain surface
    // stays as the target graphic and is visible in both states.
    toggle->graphic = on;
    toggle->toggleTransition = engine::Toggle::ToggleTransition::None;
    return toggle;
}

// The scrolling column of a page below its title bar (and `extraTop`).
theme::ScrollColumn PageColumn(engine::GameObject& root, float extraTop) {
    // extraTop is the height of whatever stands between title bar and column: the search page
    // passes its input row, the list page 0.
    auto column = theme::AddScrollColumn(root, "Scroll", theme::size::TitleBar + extraTop, 0, theme::space::M);
    auto* layout = column.content->GetComponent<engine::VerticalLayoutGroup>();
    const int margin = static_cast<int>(theme::space::PageMargin);
    layout->set_padding({margin, margin, static_cast<int>(theme::space::M), static_cast<int>(theme::space::XL)});
    return column;
}

// The trigger goes on the scroll view's own object and is handed that same view, so it watches the
// drags of the column it was made for.
DragEnd* EndTrigger(engine::ScrollRect& scroll) {
    auto* trigger = scroll.gameObject()->AddComponent<DragEnd>();
    trigger->_scrollRect = &scroll;
    return trigger;
}

// Starts inactive and is left for the page to switch on. It hangs on the page root rather than in
// the column, so showing it does not push the list about, and it ignores raycasts so the content
// under it can still be dragged.
engine::GameObject* StateLabel(engine::GameObject& root, const std::string& name, const std::string& text) {
    auto* label = theme::AddLabel(root, name, text, theme::TextRole::Body, theme::color::TextSecondary,
                                  engine::TextAnchor::MiddleCenter);
    label->raycastTarget = false;
    label->rectTransform()->SetPlacement({0, 0.5f}, {1, 0.5f}, {0, 120}, {0, -200});
    label->gameObject()->SetActive(false);
    return label->gameObject();
}

void RegisterChips() {
    engine::Templates::Register(FitnessPrefabName::SearchLableHistory, [](engine::GameObject& root) {
        engine::Image* back = nullptr;
        auto* chip = root.AddComponent<SearchLableHistory>();
        // ChipBody also hands back the pill's image, which the button below needs as its target
        // graphic.
        chip->_lable = ChipBody(root, &back);
        auto* button = root.AddComponent<engine::Button>();
        button->targetGraphic = back;
        chip->_btn = button;
    });
    engine::Templates::Register(FitnessPrefabName::SearchLable, [](engine::GameObject& root) {
        auto* chip = root.AddComponent<SearchLable>();
        engine::Text* label = nullptr;
        chip->_toggle = TogglePill(root, &label);
        chip->_lable = label;
    });
    engine::Templates::Register(FitnessPrefabName::FitnessC03LableGroupItem, [](engine::GameObject& root) {
        engine::EnsureRectTransform(&root);
        // Stacks the group's title above its chips; the title has a fixed height and the chip area
        // keeps the height its content asks for.
        fitness_layout::AddColumn(root, theme::space::S);
        auto* row = root.AddComponent<FitnessC03LableGroupItem>();
        auto* title = Child(root, "Title");
        Fixed(*title, -1, 48);
        row->_title = theme::AddLabel(*title, "Text", "", theme::TextRole::Caption, theme::color::TextSecondary);
        row->_lableGroupRoot = Chips(root, "Labels");
    });
}

void RegisterSearchPage() {
    engine::Templates::Register(UIFormAssetNames::GetAssetBundleName(UIFormAssetNames::View_Search),
                                [](engine::GameObject& root) {
        theme::SetUpPage(root);
        auto* page = root.AddComponent<FitnessC02>();
        page->UIDirection = UIDirection::Vertical;
        theme::AddTitleBar(root, GameEntry::GetLocalText("Search"));

        // The field with the search button at its right.
        constexpr float kButtonWidth = 200;
        auto row = theme::AddInputRow(root, "SearchRow", GameEntry::GetLocalText("Search placeholder"), "search",
                                      theme::size::TitleBar);
        // The right inset keeps room for the button: page margin, 200 for the button and a gap of
        // space::S.
        row.root->FindChild("Field")->GetComponent<engine::RectTransform>()->Stretch(
            theme::space::PageMargin, theme::space::XS, theme::space::PageMargin + kButtonWidth + theme::space::S,
            theme::space::XS);
        page->_inputField = row.field;
        auto* search = theme::AddPrimaryButton(*row.root, "SearchButton", GameEntry::GetLocalText("Search"), {},
                                               {kButtonWidth, theme::size::InputRow - 2 * theme::space::XS});
        // Replaces the placement given at creation. The centre lies half the width, 100, inside
        // the page margin, so the button ends at the margin and starts space::S after the field.
        search->GetComponent<engine::RectTransform>()->SetPlacement(
            {1, 0.5f}, {1, 0.5f}, {kButtonWidth, theme::size::InputRow - 2 * theme::space::XS},
            {-theme::space::PageMargin - kButtonWidth / 2, 0});
        page->_searchButton = search;

        auto column = PageColumn(root, theme::size::InputRow);
        page->scroll = column.scroll;
        page->_dragEnd = EndTrigger(*column.scroll);
        auto& content = *column.content;
        Heading(content, "HotHeader", GameEntry::GetLocalText("Popular searches"));
        page->_searchHot = Chips(content, "HotWords");
        Heading(content, "HistoryHeader", GameEntry::GetLocalText("Search history"));
        // Finds the holder that Heading made one line earlier by its name. The result is used
        // without a test, so the two names must stay equal.
        auto* clear = SmallButton(*content.FindChild("HistoryHeader"), "ClearHistory", GameEntry::GetLocalText("Clear"),
                                  160);
        // A centre 80 in from the right edge, half of the 160 width, makes the button flush with
        // the end of the heading.
        clear->GetComponent<engine::RectTransform>()->SetPlacement({1, 0.5f}, {1, 0.5f}, {160, kChipHeight},
                                                                   {-80, 0});
        // Keeps the layout element that SmallButton added from drawing the button into a layout
        // and undoing the placement above.
        clear->gameObject()->GetComponent<engine::LayoutElement>()->set_ignoreLayout(true);
        page->_searchHistory = Chips(content, "HistoryWords");
        // This heading is the second part of a config pair and is used as it stands, while the
        // others go through GetLocalText.
        Heading(content, "CourseHeader", MorvexaConfig::HotCourseUID.second);
        page->_hotCourse = CardGrid(content, "Courses");
    });
}

void RegisterCourseListPage() {
    engine::Templates::Register(UIFormAssetNames::GetAssetBundleName(UIFormAssetNames::View_CourseList),
                                [](engine::GameObject& root) {
        theme::SetUpPage(root);
        auto* page = root.AddComponent<FitnessC03UIForm>();
        page->UIDirection = UIDirection::Vertical;
        auto bar = theme::AddTitleBar(root, "");
        // Created blank; the page component gets the label so that the title can be set once the
        // list to show is known.
        page->_title = bar.title;
        theme::AddTitleBarAction(bar, "search", "search");

        auto column = PageColumn(root, 0);
        page->scroll = column.scroll;
        page->_dragEnd = EndTrigger(*column.scroll);
        auto& content = *column.content;

        auto* treeGo = Child(content, "LabelTree");
        fitness_layout::AddColumn(*treeGo, theme::space::M);
        auto* tree = treeGo->AddComponent<LabelTreeUI>();
        // The tree keeps its own rect transform, which exists by now because Child makes sure of
        // it.
        tree->_rectTransform = treeGo->GetComponent<engine::RectTransform>();
        page->_labelTree = tree;

        // Sort toggles in sort-code order: date, popularity, duration, calories.
        auto* sortGo = Child(content, "SortGroup");
        Fixed(*sortGo, -1, kChipHeight);
        Row(*sortGo, theme::space::S);
        auto* toggles = sortGo->AddComponent<engine::ToggleGroup>();
        auto* sort = sortGo->AddComponent<SortGroupUI>();
        const char* names[] = {"Newest", "Most popular", "Duration", "Calories"};
        for (const char* name : names) {
            // The count of toggles made so far serves as the number, giving Sort0 to Sort3. Each
            // name therefore matches its position in SortGroups.
            auto* go = Child(*sortGo, std::string("Sort") + std::to_string(sort->SortGroups.size()));
            engine::Text* label = nullptr;
            auto* toggle = TogglePill(*go, &label);
            label->set_text(GameEntry::GetLocalText(name));
            // Must be read before emplace_back below, after which the list is no longer empty.
            const bool first = sort->SortGroups.empty();
            toggle->set_group(toggles);
            // Gives the group a selected sort from the start, silently, so that building the page
            // does not look like a choice of sort.
            if (first) toggle->SetIsOnWithoutNotify(true);
            // The position in this list stands for the sort code, so a new entry in names shifts
            // the meaning of those after it.
            sort->SortGroups.emplace_back(toggle);
        }
        page->_sortGroup = sort;

        auto* tagGo = Child(content, "ClearTag");
        Fixed(*tagGo, -1, kChipHeight);
        Row(*tagGo, theme::space::S);
        auto* tag = tagGo->AddComponent<FitnessC03ClearTag>();
        tag->_rectTransform = tagGo->GetComponent<engine::RectTransform>();
        auto* icon = theme::AddIcon(*tagGo, "Icon", "filter_list", 48, theme::color::TextSecondary);
        // The 48 icon gets a slot of 56, and the number after it a fixed 64, so the clear button
        // does not move as the digits change.
        Fixed(*icon->gameObject(), 56, kChipHeight);
        auto* number = theme::AddLabel(*tagGo, "Number", "1", theme::TextRole::Body, theme::color::TextPrimary);
        Fixed(*number->gameObject(), 64, kChipHeight);
        tag->_selectNumberText = number;
        // The field takes the object rather than the button component, so the whole button can be
        // shown or hidden through it.
        tag->_ClearBtn = SmallButton(*tagGo, "ClearSelectTag", GameEntry::GetLocalText("Clear"), 160)->gameObject();
        page->ClearTag = tag;

        page->_courseToShowRoot = CardGrid(content, "Courses");
        // Both state labels are added after the scroll column, so they are drawn over it, and they
        // share one position, 200 below the middle.
        page->NullDataUI = StateLabel(root, "NullData", GameEntry::GetLocalText("No course found"));
        page->loadingUI = StateLabel(root, "Loading", GameEntry::GetLocalText("Loading..."));
    });
}

}  // namespace

namespace fitness_layout {

engine::GridLayoutGroup* AddCardGrid(engine::GameObject& go, engine::Vec2 cell) {
    auto* grid = go.AddComponent<engine::GridLayoutGroup>();
    grid->set_cellSize(cell);
    grid->set_spacing({theme::space::M, theme::space::M});
    grid->set_constraint(engine::GridLayoutGroup::Constraint::FixedColumnCount);
    // Always two columns: cells of 480 need 960 plus one gap of space::M in width, whatever the
    // width of the parent.
    grid->set_constraintCount(2);
    grid->set_childAlignment(engine::TextAnchor::UpperCenter);
    return grid;
}

// Children fill the column's width but keep their own heights, so spare height stays empty instead
// of being spread among them.
engine::VerticalLayoutGroup* AddColumn(engine::GameObject& go, float spacing) {
    auto* column = go.AddComponent<engine::VerticalLayoutGroup>();
    column->set_spacing(spacing);
    column->set_childControlWidth(true);
    column->set_childControlHeight(true);
    column->set_childForceExpandWidth(true);
    column->set_childForceExpandHeight(false);
    return column;
}

}  // namespace fitness_layout

// Has to run before a search or course list page is opened. The three calls register different
// names, so their order does not matter.
void RegisterCourseFinderTemplates() {
    RegisterChips();
    RegisterSearchPage();
    RegisterCourseListPage();
}
