/*
 * Checks scrolling by drag, fling, wheel and scrollbar, and that clicks and drags on the same rows
 * stay apart. SetUp builds a masked list whose content hangs from the view's top edge, so the
 * content's anchored y is the distance scrolled. UiDriver plays pointer input against object
 * paths, and Step or RunFor then advance frames for inertia, spring-back and scrollbar updates. Of
 * the 1400 of content 1000 is hidden, and this range underlies most expected values.
 */
#include <gtest/gtest.h>

#include <vector>

#include "CanvasFixture.h"
#include "engine/canvas/Mask.h"
#include "engine/canvas/ScrollRect.h"
#include "engine/canvas/Slider.h"

using namespace engine;

namespace {

// A 300 x 400 view over a 300 x 1400 column that starts at its top.
class ScrollRectTest : public canvas_test::CanvasFixture {
protected:
    void SetUp() override {
        Image* viewImage = ImageAt("List", nullptr, {}, {300, 400});
        view = viewImage->rectTransform();
        view->gameObject()->AddComponent<RectMask2D>();
        scroll = view->gameObject()->AddComponent<ScrollRect>();
        content = Rect("Content", view->gameObject(), {}, {0, 1400});
        // Anchored across the top edge with a size delta of 0, the content takes the view's width
        // of 300.
        content->SetAnchors({0, 1}, {1, 1});
        content->set_pivot({0.5f, 1});
        // Zero means scrolled to the top only with the top anchors and top pivot set just before.
        content->set_anchoredPosition({0, 0});
        scroll->set_content(content);
        scroll->horizontal = false;
        // Row positions count from the content's centre, 700 below its top. Row 0 at 650 is
        // therefore centred 50 below the top, and rows 100 apart and 90 high leave gaps of 10.
        for (int i = 0; i < 14; ++i) ImageAt("Row" + std::to_string(i), content->gameObject(), {0, 650.0f - 100.0f * static_cast<float>(i)}, {300, 90});
        app->Step();
    }

    RectTransform* view = nullptr;
    RectTransform* content = nullptr;
    ScrollRect* scroll = nullptr;
};

TEST_F(ScrollRectTest, NormalizedPositionMapsTopToOneAndBottomToZero) {
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 1, 1e-4f);
    scroll->set_verticalNormalizedPosition(0);
    EXPECT_NEAR(content->anchoredPosition().y, 1000, 1e-3f);
    scroll->set_verticalNormalizedPosition(0.25f);
    // The normalized value runs against the scroll distance: (1 - 0.25) * 1000 = 750.
    EXPECT_NEAR(content->anchoredPosition().y, 750, 1e-3f);
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 0.25f, 1e-4f);
}

TEST_F(ScrollRectTest, FlingKeepsMovingAndSlowsDownOnTheVirtualClock) {
    std::vector<float> positions;
    scroll->onValueChanged.AddListener([&](Vec2 p) { positions.push_back(p.y); });
    UiDriver ui;
    // 300 px up in 5 frames: about 3600 px/s. The drag starts once the
    // pointer passed the threshold, on the first 60 px step.
    EXPECT_TRUE(ui.DragBy("Canvas/List", {0, 300}, 5));
    float released = content->anchoredPosition().y;
    // The step that starts the drag does not move the content, so four of the five 60 px steps
    // count.
    EXPECT_NEAR(released, 240, 1e-3f);
    float speed = scroll->velocity().y;
    EXPECT_GT(speed, 1000);

    app->Step(1.0f / 60);
    float v1 = scroll->velocity().y;
    // 0.135 is the share of speed kept per second, so one frame at 1/60 s keeps about 0.967 of it.
    EXPECT_NEAR(v1, speed * std::pow(0.135f, 1.0f / 60), 1e-2f);
    EXPECT_GT(content->anchoredPosition().y, released);
    app->RunFor(3);
    // Inertia spent; elastic pull keeps it inside the content.
    EXPECT_EQ(scroll->velocity().y, 0);
    float rest = content->anchoredPosition().y;
    EXPECT_GT(rest, released + 100);
    EXPECT_LE(rest, 1000 + 0.01f);
    ASSERT_FALSE(positions.empty());
    // The last reported value must match the resting place, so listeners are not left with an
    // outdated position.
    EXPECT_NEAR(positions.back(), 1 - rest / 1000, 1e-4f);
}

TEST_F(ScrollRectTest, ElasticSpringsBackAndClampedStopsAtTheEdge) {
    UiDriver ui;
    // Pull the top down by 200 px: the rubber band gives less than that.
    ui.DragBy("Canvas/List", {0, -200}, 10);
    float pulled = content->anchoredPosition().y;
    EXPECT_LT(pulled, 0);
    EXPECT_GT(pulled, -200);
    app->RunFor(1);
    EXPECT_NEAR(content->anchoredPosition().y, 0, 0.5f);

    scroll->movementType = ScrollRect::MovementType::Clamped;
    ui.DragBy("Canvas/List", {0, -200}, 10);
    EXPECT_NEAR(content->anchoredPosition().y, 0, 1e-3f);
    scroll->movementType = ScrollRect::MovementType::Unrestricted;
    // Without inertia the content stays where the drag left it and can be compared exactly.
    scroll->inertia = false;
    ui.DragBy("Canvas/List", {0, -200}, 10);
    // Nine of the ten 20 px steps move the content, with no rubber band to reduce them.
    EXPECT_NEAR(content->anchoredPosition().y, -180, 1e-3f);
}

TEST_F(ScrollRectTest, WheelScrollsAndScrollbarFollows) {
    Image* track = ImageAt("Scrollbar", nullptr, {200, 0}, {20, 400});
    auto* bar = track->gameObject()->AddComponent<Scrollbar>();
    RectTransform* area = Rect("Sliding Area", track->gameObject());
    area->Stretch();
    RectTransform* handle = Rect("Handle", area->gameObject());
    handle->gameObject()->AddComponent<Image>();
    bar->handleRect = handle;
    // Bottom to top makes a value of 1 mean the top, as in the normalized position.
    bar->set_direction(Scrollbar::Direction::BottomToTop);
    scroll->set_verticalScrollbar(bar);
    scroll->scrollSensitivity = 50;
    scroll->movementType = ScrollRect::MovementType::Clamped;
    UiDriver ui;
    EXPECT_TRUE(ui.Scroll("Canvas/List", {0, -2}));  // wheel down two notches
    // Two notches at a sensitivity of 50.
    EXPECT_NEAR(content->anchoredPosition().y, 100, 1e-3f);
    // The bar takes over the content's position during the frame, giving 1 - 100 / 1000 = 0.9. Its
    // size is the visible share of the content.
    app->Step();
    EXPECT_NEAR(bar->value(), 0.9f, 1e-4f);
    EXPECT_NEAR(bar->size(), 400.0f / 1400.0f, 1e-4f);
    // Moving the scrollbar moves the content.
    bar->set_value(0);
    EXPECT_NEAR(content->anchoredPosition().y, 1000, 1e-3f);
    // A row scrolled out of the view cannot be clicked through the mask.
    int clicks = 0;
    // With the content scrolled by 1000, row 0 lies far above the view. The button would count a
    // click if the tap got past the mask.
    GameObject::Find("Canvas/List/Content/Row0")->AddComponent<Button>()->onClick.AddListener([&] { ++clicks; });
    EXPECT_FALSE(ui.Tap("Canvas/List/Content/Row0"));
    EXPECT_EQ(clicks, 0);
}

TEST_F(ScrollRectTest, ATapIsNotADrag) {
    int clicks = 0;
    // The button is on the row and the ScrollRect on an ancestor, so one press can become a click
    // for the row or a drag for the list.
    GameObject::Find("Canvas/List/Content/Row1")->AddComponent<Button>()->onClick.AddListener([&] { ++clicks; });
    UiDriver ui;
    EXPECT_TRUE(ui.Tap("Canvas/List/Content/Row1"));
    EXPECT_EQ(clicks, 1);
    // Dragging over the row scrolls the list and clicks nothing.
    EXPECT_TRUE(ui.DragBy("Canvas/List/Content/Row1", {0, 100}, 5));
    EXPECT_EQ(clicks, 1);
    // The drag moves the list by four steps of 20, about 80, so 50 leaves some margin.
    EXPECT_GT(content->anchoredPosition().y, 50);
}

}  // namespace
