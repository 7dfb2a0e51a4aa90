/*
 * Checks that layout groups, content size fitters and layout elements give children and containers
 * the expected rectangles. Each test builds a container with children, triggers a layout pass, and
 * compares positions measured from the container's top-left corner. The pass is started in three
 * ways: an immediate rebuild of one root, a forced canvas update, or a whole application frame.
 * The last two rely on earlier changes having marked the layout as dirty, so they test the marking
 * as well as the arithmetic.
 */
#include <gtest/gtest.h>

#include "CanvasFixture.h"
#include "engine/canvas/LayoutGroup.h"

using namespace engine;

namespace {

class LayoutTest : public canvas_test::CanvasFixture {
protected:
    // Children of fixed size, not sized by the group.
    RectTransform* Child(GameObject* parent, const std::string& name, Vec2 size) {
        RectTransform* rt = Rect(name, parent, {}, size);
        return rt;
    }
    // Rect relative to the parent's top-left corner: x right, y down.
    static engine::Rect FromTopLeft(RectTransform* child) {
        RectTransform* parent = child->parentRect();
        // Both rects are in world space with y up, so the vertical offset is the parent's top
        // minus the child's top. A child whose top is at 10 in a parent whose top is at 50 yields
        // 40.
        engine::Rect p = parent->WorldRect();
        engine::Rect c = child->WorldRect();
        return {c.x - p.x, p.yMax() - c.yMax(), c.width, c.height};
    }
};

void ExpectRect(const Rect& r, float x, float y, float w, float h) {
    EXPECT_NEAR(r.x, x, 1e-3f);
    EXPECT_NEAR(r.y, y, 1e-3f);
    EXPECT_NEAR(r.width, w, 1e-3f);
    EXPECT_NEAR(r.height, h, 1e-3f);
}

TEST_F(LayoutTest, HorizontalGroupPlacesFixedChildrenWithPaddingSpacingAndAlignment) {
    RectTransform* row = Rect("Row", nullptr, {}, {400, 100});
    auto* group = row->gameObject()->AddComponent<HorizontalLayoutGroup>();
    group->set_padding({10, 20, 5, 5});
    group->set_spacing(10);
    // With width and height control off, the group only positions the children and their own sizes
    // enter the sums.
    group->set_childControlWidth(false);
    group->set_childControlHeight(false);
    group->set_childForceExpandWidth(false);
    group->set_childForceExpandHeight(false);
    group->set_childAlignment(TextAnchor::MiddleCenter);
    RectTransform* a = Child(row->gameObject(), "A", {50, 40});
    RectTransform* b = Child(row->gameObject(), "B", {80, 60});
    RectTransform* hidden = Child(row->gameObject(), "Hidden", {500, 500});
    // An inactive child must take neither space nor spacing. Its 500 x 500 would upset every
    // number below.
    hidden->gameObject()->SetActive(false);

    LayoutRebuilder::ForceRebuildLayoutImmediate(row);
    // Content 50 + 10 + 80 = 140 of the 370 between the paddings, centred.
    float left = 10 + (370 - 140) / 2.0f;
    // Here left is 10 + 115 = 125. A is 40 high in the 90 between the vertical paddings, so it
    // sits at 5 + 25 = 30.
    ExpectRect(FromTopLeft(a), left, 5 + (90 - 40) / 2.0f, 50, 40);
    // B follows A's width of 50 and the spacing of 10, hence left + 60.
    ExpectRect(FromTopLeft(b), left + 60, 5 + (90 - 60) / 2.0f, 80, 60);
    EXPECT_NEAR(group->preferredWidth(), 10 + 140 + 20, 1e-4f);
    // Across the row the tallest child counts, not the sum: 60 plus the paddings of 5 and 5.
    EXPECT_NEAR(group->preferredHeight(), 60 + 10, 1e-4f);
}

TEST_F(LayoutTest, ControlledChildrenShareTheSpaceByLayoutSizes) {
    RectTransform* row = Rect("Row", nullptr, {}, {400, 50});
    auto* group = row->gameObject()->AddComponent<HorizontalLayoutGroup>();
    // Off, so that spare width is shared by the flexible weights alone.
    group->set_childForceExpandWidth(false);
    RectTransform* fixed = Child(row->gameObject(), "Fixed", {0, 0});
    auto* fixedElement = fixed->gameObject()->AddComponent<LayoutElement>();
    fixedElement->set_preferredWidth(100);
    RectTransform* one = Child(row->gameObject(), "One", {0, 0});
    one->gameObject()->AddComponent<LayoutElement>()->set_flexibleWidth(1);
    RectTransform* two = Child(row->gameObject(), "Two", {0, 0});
    two->gameObject()->AddComponent<LayoutElement>()->set_flexibleWidth(2);
    RectTransform* ignored = Child(row->gameObject(), "Ignored", {30, 30});
    // Takes the child out of the group, so its 30 x 30 must survive the pass and not reduce the
    // shared width.
    ignored->gameObject()->AddComponent<LayoutElement>()->set_ignoreLayout(true);

    Canvas::ForceUpdateCanvases();  // marked by the new elements, done by the canvas update
    // The fixed child takes its preferred 100 of 400. The other 300 is split 1:2, giving 100 and
    // 200.
    ExpectRect(FromTopLeft(fixed), 0, 0, 100, 50);
    ExpectRect(FromTopLeft(one), 100, 0, 100, 50);
    ExpectRect(FromTopLeft(two), 200, 0, 200, 50);
    EXPECT_EQ(ignored->sizeDelta(), Vec2(30, 30));

    // A resize of the row lays it out again at the next canvas update.
    row->set_sizeDelta({700, 50});
    Canvas::ForceUpdateCanvases();
    // At 700 wide, 600 is left over. One gets 200 and Two gets 400, starting at 100 + 200.
    ExpectRect(FromTopLeft(two), 300, 0, 400, 50);
}

TEST_F(LayoutTest, VerticalGroupWithContentSizeFitterGrowsWithItsChildren) {
    RectTransform* column = Rect("Column", nullptr, {}, {200, 10});
    // With the pivot on the top edge, a change of height moves only the bottom edge.
    column->set_pivot({0.5f, 1});
    auto* group = column->gameObject()->AddComponent<VerticalLayoutGroup>();
    group->set_spacing(5);
    group->set_childForceExpandHeight(false);
    auto* fitter = column->gameObject()->AddComponent<ContentSizeFitter>();
    // Only the height is fitted; the width stays at 200 and the group spreads the items across it.
    fitter->set_verticalFit(ContentSizeFitter::FitMode::PreferredSize);
    for (int i = 0; i < 3; ++i)
        Child(column->gameObject(), "Item" + std::to_string(i), {0, 0})
            ->gameObject()
            ->AddComponent<LayoutElement>()
            ->set_preferredHeight(40);
    app->Step();  // the canvas update at the end of the frame lays it out
    EXPECT_NEAR(column->rect().height, 3 * 40 + 2 * 5, 1e-4f);
    // The third item comes after two steps of 40 + 5, so it starts at 90.
    ExpectRect(FromTopLeft(dynamic_cast<RectTransform*>(column->gameObject()->GetChild(2)->transform())), 0, 90, 200,
               40);

    // A new child is noticed without anyone marking the layout.
    Child(column->gameObject(), "Item3", {0, 0})->gameObject()->AddComponent<LayoutElement>()->set_preferredHeight(40);
    // One item added and one hidden leaves three visible, so the height is 130 again. Noticing
    // only the new item would give 175, and noticing only the hidden one 85.
    column->gameObject()->GetChild(0)->SetActive(false);
    app->Step();
    EXPECT_NEAR(column->rect().height, 3 * 40 + 2 * 5, 1e-4f);
}

TEST_F(LayoutTest, GridFillsRowsFromTheStartCorner) {
    RectTransform* grid = Rect("Grid", nullptr, {}, {330, 300});
    auto* g = grid->gameObject()->AddComponent<GridLayoutGroup>();
    g->set_cellSize({100, 50});
    g->set_spacing({10, 10});
    std::vector<RectTransform*> cells;
    // The 1 x 1 sizes are placeholders, since the grid imposes its cell size.
    for (int i = 0; i < 5; ++i) cells.push_back(Child(grid->gameObject(), "C" + std::to_string(i), {1, 1}));
    LayoutRebuilder::ForceRebuildLayoutImmediate(grid);
    // Three columns fit in 330.
    ExpectRect(FromTopLeft(cells[0]), 0, 0, 100, 50);
    // Three columns need 3 * 100 + 2 * 10 = 320. A fourth would need 430, so the fourth cell wraps
    // to y = 50 + 10.
    ExpectRect(FromTopLeft(cells[2]), 220, 0, 100, 50);
    ExpectRect(FromTopLeft(cells[3]), 0, 60, 100, 50);

    g->set_startCorner(GridLayoutGroup::Corner::UpperRight);
    g->set_constraint(GridLayoutGroup::Constraint::FixedColumnCount);
    g->set_constraintCount(2);
    LayoutRebuilder::ForceRebuildLayoutImmediate(grid);
    // Two columns are 210 wide and filled from the right, so the first cell is at 110 and the
    // second at 0. The block itself stays at the grid's left side.
    ExpectRect(FromTopLeft(cells[0]), 110, 0, 100, 50);
    ExpectRect(FromTopLeft(cells[1]), 0, 0, 100, 50);
    // The fifth cell opens the third row, at 2 * (50 + 10) = 120.
    ExpectRect(FromTopLeft(cells[4]), 110, 120, 100, 50);
    EXPECT_NEAR(g->preferredWidth(), 210, 1e-4f);
    // Three rows of 50 and two gaps of 10.
    EXPECT_NEAR(g->minHeight(), 170, 1e-4f);
}

TEST_F(LayoutTest, TextDrivesItsOwnSizeThroughAFitter) {
    RectTransform* label = Rect("Label", nullptr, {}, {10, 10});
    auto* text = label->gameObject()->AddComponent<Text>();
    text->set_fontSize(20);
    text->set_text("Hello");
    auto* fitter = label->gameObject()->AddComponent<ContentSizeFitter>();
    fitter->set_horizontalFit(ContentSizeFitter::FitMode::PreferredSize);
    fitter->set_verticalFit(ContentSizeFitter::FitMode::PreferredSize);
    LayoutRebuilder::ForceRebuildLayoutImmediate(label);
    float shortWidth = label->rect().width;
    // Loose lower bounds, so the test does not depend on exact glyph widths.
    EXPECT_GT(shortWidth, 30);
    EXPECT_GT(label->rect().height, 15);
    // Changing the text must mark the layout itself, because the update that follows names no
    // object to rebuild.
    text->set_text("Hello, world");
    Canvas::ForceUpdateCanvases();
    EXPECT_GT(label->rect().width, shortWidth * 1.8f);
    EXPECT_NEAR(label->rect().width, text->preferredWidth(), 1e-3f);
}

}  // namespace
