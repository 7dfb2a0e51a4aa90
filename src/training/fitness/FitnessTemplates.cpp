/*
 * Registers the builders for the fitness pages and for the tile used in their lists. Each builder
 * lays out one object tree on the root it is given, then stores the parts in the page component's
 * fields so the page can drive them later. Template keys and button names are the contract here: a
 * form opens by its key, and clicks are told apart by the button's name. Bottom buttons and list
 * insets are worked out from the same theme sizes, so they have to change together.
 */
#include "engine/canvas/Button.h"
#include "engine/canvas/Image.h"
#include "engine/canvas/LayoutGroup.h"
#include "engine/core/Templates.h"
#include "shell/GameEntry.h"
#include "shell/UIFormAssetNames.h"
#include "training/fitness/FitnessC01Form.h"
#include "training/fitness/FitnessC03UIForm.h"
#include "training/fitness/FitnessLayout.h"
#include "training/fitness/ShowSearchCourseUI.h"
#include "ui/coursewidgets/CourseWidgets.h"
#include "ui/theme/PageKit.h"

namespace {

// The old column is destroyed at once rather than later, so it is already gone when the grid is
// added to the same object and the two never arrange the same children.
engine::GridLayoutGroup* CardGrid(engine::GameObject& content, engine::Vec2 cell) {
    // The column's vertical layout gives way to a two-column grid.
    if (auto* column = content.GetComponent<engine::VerticalLayoutGroup>()) engine::GameObject::DestroyImmediate(column);
    auto* grid = fitness_layout::AddCardGrid(content, cell);
    grid->set_padding({0, 0, static_cast<int>(theme::space::L), static_cast<int>(theme::space::L)});
    return grid;
}

// A button centred `y` above the bottom edge.
void AtBottom(engine::Button& button, float y) {
    // Both anchors sit at the middle of the bottom edge, so y is measured from that edge whatever
    // the page height is.
    auto* rect = engine::EnsureRectTransform(button.gameObject());
    rect->SetAnchors({0.5f, 0}, {0.5f, 0});
    rect->set_anchoredPosition({0, y});
}

}  // namespace

// The builders capture nothing and look up their local texts when they run, not when they are
// registered.
void RegisterFitnessTemplates() {
    engine::Templates::Register(UIFormAssetNames::GetAssetBundleName(UIFormAssetNames::View_SearchResults),
                                [](engine::GameObject& root) {
        theme::SetUpPage(root);
        auto* page = root.AddComponent<ShowSearchCourseUI>();
        page->UIDirection = UIDirection::Vertical;
        auto bar = theme::AddTitleBar(root, "");
        page->_title = bar.title;
        // The bottom inset leaves room for the button below. With a ButtonHeight of 100, its
        // centre is at 82, so it covers 32 to 132, and the list ends at 164, which leaves a gap of
        // 32 on both sides.
        auto column = theme::AddScrollColumn(root, "List", theme::size::TitleBar, theme::size::ButtonHeight + 64);
        CardGrid(*column.content, {480, 440});
        page->scroll = column.scroll;
        page->content = column.content;
        auto* trigger = column.scroll->gameObject()->AddComponent<DragEnd>();
        trigger->_scrollRect = column.scroll;
        // The page hands this trigger to its pager on each open, so drags on this list can lead to
        // further pages.
        page->_dragEnd = trigger;
        auto* empty = theme::AddLabel(root, "NotFound", GameEntry::GetLocalText("No course found"),
                                      theme::TextRole::Body, theme::color::TextSecondary,
                                      engine::TextAnchor::MiddleCenter);
        page->_notFindDataUI = empty->gameObject();
        auto* loading = theme::AddLabel(root, "Loading", GameEntry::GetLocalText("Loading..."), theme::TextRole::Body,
                                        theme::color::TextSecondary, engine::TextAnchor::MiddleCenter);
        page->_loadingUI = loading->gameObject();
        // OnButtonClickMessage compares against this exact name, so renaming the button here alone
        // would leave it without effect.
        auto* viewAll = theme::AddPrimaryButton(root, "ViewAllCourse", GameEntry::GetLocalText("View all courses"));
        AtBottom(*viewAll, theme::size::ButtonHeight / 2 + 32);
        page->_viewAllBtn = viewAll->gameObject();
        empty->gameObject()->SetActive(false);
        loading->gameObject()->SetActive(false);
    });

    engine::Templates::Register("FitnessC01Item", [](engine::GameObject& root) {
        engine::EnsureRectTransform(&root);
        auto card = theme::AddCard(root, "Tile", "");
        // The card fills the root, so the cell size that the grid gives the root also sizes the
        // visible tile.
        card.root->GetComponent<engine::RectTransform>()->Stretch();
        auto* item = root.AddComponent<FitnessC01Item>();
        item->_coverImage = card.picture;
        item->_groupNameText = card.title;
        item->_btn = card.button;
    });

    engine::Templates::Register(UIFormAssetNames::GetAssetBundleName(UIFormAssetNames::View_FitnessHome),
                                [](engine::GameObject& root) {
        theme::SetUpPage(root);
        auto* page = root.AddComponent<FitnessC01Form>();
        page->UIDirection = UIDirection::Vertical;
        auto bar = theme::AddTitleBar(root, GameEntry::GetLocalText("Fitness"), false);
        theme::AddTitleBarAction(bar, "search", "search");
        // The same sum as on the results page, raised by the tab bar so that neither the list nor
        // the button ends up behind it.
        auto column = theme::AddScrollColumn(root, "Groups", theme::size::TitleBar,
                                             theme::size::TabBar + theme::size::ButtonHeight + 64);
        CardGrid(*column.content, {480, 420});
        page->tileList = column.content;
        auto* all = theme::AddPrimaryButton(root, "AllCourse", GameEntry::GetLocalText("All courses"));
        AtBottom(*all, theme::size::TabBar + theme::size::ButtonHeight / 2 + 32);
        page->_allCourseBtn = all;
    });

    // The key is the bare constant, without GetAssetBundleName, so a lookup has to use the same
    // plain string.
    engine::Templates::Register(UIFormAssetNames::View_AreaNotExists, [](engine::GameObject& root) {
        theme::SetUpPage(root);  // stretched over its parent, no margins
        root.AddComponent<View_AreaNotExists>()->UIDirection = UIDirection::Vertical;
        theme::AddTitleBar(root, GameEntry::GetLocalText("Course list"));
        theme::AddLabel(root, "Text", GameEntry::GetLocalText("This course area does not exist"),
                        theme::TextRole::Body, theme::color::TextSecondary, engine::TextAnchor::MiddleCenter);
        theme::AddPrimaryButton(root, "ViewAllCourse", GameEntry::GetLocalText("View all courses"), {0, -300});
    });

    RegisterCourseFinderTemplates();
}
