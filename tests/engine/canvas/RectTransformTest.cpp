/*
 * Checks the arithmetic that turns anchors, pivot, offsets and size into rectangles, and how the
 * canvas scaler maps a reference layout onto the screen. Most tests create rect transforms under
 * the fixture's canvas, change them or their parent, and read world rects back straight away.
 * Where no canvas update is called, the values have to be current on reading. Unless a test
 * changes the screen, it is 1280 x 720, so a centred parent sits at (640, 360); expected values
 * are often left as sums from that point.
 */
#include <gtest/gtest.h>

#include <array>

#include "CanvasFixture.h"

using namespace engine;

namespace {

class RectTransformTest : public canvas_test::CanvasFixture {};

// Allows 1e-3 per component, as the values pass through several float transforms.
void ExpectRect(const Rect& r, float x, float y, float w, float h) {
    EXPECT_NEAR(r.x, x, 1e-3f);
    EXPECT_NEAR(r.y, y, 1e-3f);
    EXPECT_NEAR(r.width, w, 1e-3f);
    EXPECT_NEAR(r.height, h, 1e-3f);
}

// One placement and its result. The size is the anchor span plus sizeDelta, and anchoredPosition
// runs from the anchor reference point to the pivot.
struct AnchorCase {
    const char* name;
    Vec2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
    Rect expectedWorld;  // in a 400 x 200 parent whose lower left is at (100, 100)
};

TEST_F(RectTransformTest, AnchorsPivotAndOffsetsPlaceTheRectangle) {
    // For the centred case the anchor point is (300, 200), and half of 50 x 20 is taken off to
    // reach (275, 190). For the top right case the pivot lands at (500 - 10, 300 - 10), and the
    // whole 40 x 40 lies below and to the left of it. With insets, the span of 400 x 200 loses 20
    // and 40, which leaves 380 x 160.
    const AnchorCase cases[] = {
        {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {50, 20}, {275, 190, 50, 20}},
        {"pivot at lower left", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {10, 5}, {50, 20}, {310, 205, 50, 20}},
        {"top right corner", {1, 1}, {1, 1}, {1, 1}, {-10, -10}, {40, 40}, {450, 250, 40, 40}},
        {"stretched with insets", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -40}, {110, 120, 380, 160}},
        {"stretched horizontally", {0, 0}, {1, 0}, {0.5f, 0}, {0, 30}, {0, 50}, {100, 130, 400, 50}},
    };
    RectTransform* parent = Rect("Parent");
    // Anchors and pivot at zero make the anchored position the parent's lower-left corner,
    // measured from the canvas's own corner.
    parent->SetAnchors({0, 0}, {0, 0});
    parent->set_pivot({0, 0});
    parent->set_sizeDelta({400, 200});
    parent->set_anchoredPosition({100, 100});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RectTransform* rt = Rect(c.name, parent->gameObject());
        rt->SetAnchors(c.anchorMin, c.anchorMax);
        rt->set_pivot(c.pivot);
        rt->set_sizeDelta(c.sizeDelta);
        rt->set_anchoredPosition(c.anchoredPosition);
        ExpectRect(rt->WorldRect(), c.expectedWorld.x, c.expectedWorld.y, c.expectedWorld.width, c.expectedWorld.height);
    }
}

TEST_F(RectTransformTest, OffsetsAreTheCornersRelativeToTheAnchors) {
    RectTransform* parent = Rect("Parent", nullptr, {}, {400, 200});
    RectTransform* rt = Rect("Child", parent->gameObject());
    // The arguments are left, bottom, right and top insets. The right and top ones appear negated
    // in offsetMax, because offsets point from the anchor towards the corner.
    rt->Stretch(10, 20, 30, 40);
    EXPECT_EQ(rt->offsetMin(), Vec2(10, 20));
    EXPECT_EQ(rt->offsetMax(), Vec2(-30, -40));
    // The local rect is 400 - 10 - 30 by 200 - 20 - 40, and starts at minus half of that because
    // the pivot is central.
    ExpectRect(rt->rect(), -180, -70, 360, 140);
    // Moving one corner leaves the other where it was.
    rt->set_offsetMax({0, 0});
    EXPECT_EQ(rt->offsetMin(), Vec2(10, 20));
    // The parent's lower-left corner is (440, 260). With no right or top inset left, the size is
    // 400 - 10 by 200 - 20.
    ExpectRect(rt->WorldRect(), 640 - 200 + 10, 360 - 100 + 20, 390, 180);
}

TEST_F(RectTransformTest, ChildrenFollowTheirAnchorsWhenTheParentIsResized) {
    RectTransform* parent = Rect("Parent", nullptr, {}, {400, 200});
    RectTransform* stretched = Rect("Stretched", parent->gameObject());
    stretched->Stretch(10, 10, 10, 10);
    RectTransform* corner = Rect("Corner", parent->gameObject(), {-5, -5}, {20, 20});
    corner->SetAnchors({1, 1}, {1, 1});
    corner->set_pivot({1, 1});
    // Sits two levels below the resized rect, so the change has to pass through the stretched one
    // to reach it.
    RectTransform* grandChild = Rect("Inner", stretched->gameObject(), {0, 0}, {10, 10});
    grandChild->SetAnchors({0, 0}, {0, 0});
    grandChild->set_pivot({0, 0});

    // No canvas update follows: the reads below must already see the new size.
    parent->set_sizeDelta({600, 300});

    ExpectRect(stretched->WorldRect(), 640 - 300 + 10, 360 - 150 + 10, 580, 280);
    // The corner's pivot is 5 inside the parent's top right, and its 20 x 20 extends inwards,
    // hence 25.
    ExpectRect(corner->WorldRect(), 640 + 300 - 25, 360 + 150 - 25, 20, 20);
    // The anchored values stay; the transform's local position followed.
    EXPECT_EQ(corner->anchoredPosition(), Vec2(-5, -5));
    // Local position is measured from the parent's central pivot: 600 / 2 - 5.
    EXPECT_NEAR(corner->localPosition.x, 295, 1e-3f);
    ExpectRect(grandChild->WorldRect(), 640 - 300 + 10, 360 - 150 + 10, 10, 10);
}

TEST_F(RectTransformTest, WritingLocalPositionMovesTheAnchoredPosition) {
    RectTransform* parent = Rect("Parent", nullptr, {}, {400, 200});
    RectTransform* rt = Rect("Child", parent->gameObject(), {0, 0}, {10, 10});
    rt->SetAnchors({0, 0}, {0, 0});
    // Local position counts from the parent's centre and the anchor lies at (-200, -100), so this
    // is (50, 50) away from the anchor.
    rt->localPosition = Vec3(-150, -50, 0);
    EXPECT_EQ(rt->anchoredPosition(), Vec2(50, 50));
    // A resize after the write keeps the written place relative to the anchor.
    parent->set_sizeDelta({200, 100});
    EXPECT_EQ(rt->anchoredPosition(), Vec2(50, 50));
    // The smaller parent has its anchor at x = -100, and -100 + 50 = -50.
    EXPECT_NEAR(rt->localPosition.x, -50, 1e-3f);
}

TEST_F(RectTransformTest, WorldCornersFollowScaleAndRotation) {
    RectTransform* rt = Rect("Rotated", nullptr, {100, 0}, {100, 50});
    rt->localEulerAngles = Vec3(0, 0, 90);
    rt->localScale = Vec3(2, 1, 1);
    std::array<Vec3, 4> c;
    rt->GetWorldCorners(c);
    // Bottom-left corner (-50, -25) scaled to (-100, -25), turned a quarter
    // to (25, -100), then moved to the rect's place (740, 360).
    EXPECT_NEAR(c[0].x, 765, 1e-3f);
    EXPECT_NEAR(c[0].y, 260, 1e-3f);
    // Index 2 is the opposite corner: (50, 25) is scaled to (100, 25), turned to (-25, 100) and
    // moved to (715, 460).
    EXPECT_NEAR(c[2].x, 715, 1e-3f);
    EXPECT_NEAR(c[2].y, 460, 1e-3f);
    Vec2 local;
    ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(*rt, {740, 400}, local));
    // The point is 40 above the centre. Undoing the quarter turn gives 40 along local x, and
    // undoing the scale of 2 gives 20.
    EXPECT_NEAR(local.x, 20, 1e-3f);
    EXPECT_NEAR(local.y, 0, 1e-3f);
    // The turned rect covers x 715 to 765 and y 260 to 460. A test that ignored the rotation would
    // get both of these points the wrong way round.
    EXPECT_TRUE(RectTransformUtility::RectangleContainsScreenPoint(*rt, {740, 440}));
    EXPECT_FALSE(RectTransformUtility::RectangleContainsScreenPoint(*rt, {800, 360}));
}

TEST_F(RectTransformTest, InsetAndSizeFromParentEdge) {
    RectTransform* parent = Rect("Parent", nullptr, {}, {400, 200});
    RectTransform* rt = Rect("Child", parent->gameObject());
    // Each call sets one axis only, so the second must leave the first one's inset and size
    // intact.
    rt->SetInsetAndSizeFromParentEdge(RectTransform::Edge::Top, 10, 30);
    rt->SetInsetAndSizeFromParentEdge(RectTransform::Edge::Left, 20, 50);
    ExpectRect(rt->WorldRect(), 640 - 200 + 20, 360 + 100 - 10 - 30, 50, 30);
}

// A match of 0 follows the width ratio and 1 the height ratio. Expand and Shrink do not use it.
struct ScalerCase {
    int width, height;
    Vec2 reference;
    CanvasScaler::ScreenMatchMode mode;
    float match;
    float expected;
};

TEST_F(RectTransformTest, CanvasScalerScalesTheReferenceLayoutToTheScreen) {
    // On the 2560 x 720 screen the ratios are 2 and 1. Halfway in log space is the square root of
    // 2, Expand takes the smaller ratio and Shrink the larger.
    const ScalerCase cases[] = {
        {1280, 720, {1280, 720}, CanvasScaler::ScreenMatchMode::MatchWidthOrHeight, 0, 1},
        {2560, 1440, {1280, 720}, CanvasScaler::ScreenMatchMode::MatchWidthOrHeight, 0.5f, 2},
        {1080, 1920, {1080, 1920}, CanvasScaler::ScreenMatchMode::MatchWidthOrHeight, 1, 1},
        // Twice as wide, same height: the blend is in log space.
        {2560, 720, {1280, 720}, CanvasScaler::ScreenMatchMode::MatchWidthOrHeight, 0.5f, 1.41421356f},
        {2560, 720, {1280, 720}, CanvasScaler::ScreenMatchMode::Expand, 0, 1},
        {2560, 720, {1280, 720}, CanvasScaler::ScreenMatchMode::Shrink, 0, 2},
    };
    auto* scaler = canvasObject->AddComponent<CanvasScaler>();
    scaler->set_uiScaleMode(CanvasScaler::ScaleMode::ScaleWithScreenSize);
    for (const auto& c : cases) {
        Screen::SetResolution(c.width, c.height);
        scaler->set_referenceResolution(c.reference);
        scaler->set_screenMatchMode(c.mode);
        scaler->set_matchWidthOrHeight(c.match);
        // The scaler applies the new screen size and settings during the canvas update, so the
        // factor is read only after it.
        Canvas::ForceUpdateCanvases();
        EXPECT_NEAR(canvas->scaleFactor(), c.expected, 1e-4f);
        // The canvas always covers the screen exactly.
        ExpectRect(root->WorldRect(), 0, 0, static_cast<float>(c.width), static_cast<float>(c.height));
    }
}

TEST_F(RectTransformTest, OrientationSwitchSwapsTheScreenAndRelaysTheCanvas) {
    auto* scaler = canvasObject->AddComponent<CanvasScaler>();
    scaler->set_uiScaleMode(CanvasScaler::ScaleMode::ScaleWithScreenSize);
    scaler->set_referenceResolution({1920, 1080});
    scaler->set_matchWidthOrHeight(1);
    RectTransform* full = Rect("Page");
    full->Stretch();

    Screen::set_orientation(ScreenOrientation::Portrait);
    // The reference is turned along with the screen. Matching height then gives 1280 / 1920.
    scaler->set_referenceResolution({1080, 1920});
    Canvas::ForceUpdateCanvases();

    EXPECT_EQ(Screen::width(), 720);
    EXPECT_EQ(Screen::height(), 1280);
    EXPECT_NEAR(canvas->scaleFactor(), 1280.0f / 1920.0f, 1e-5f);
    ExpectRect(full->WorldRect(), 0, 0, 720, 1280);
    // In canvas units the page has the reference size, since 720 divided by the scale of 2/3 is
    // 1080.
    ExpectRect(full->rect(), -540, -960, 1080, 1920);

    Screen::set_orientation(ScreenOrientation::LandscapeLeft);
    EXPECT_EQ(Screen::width(), 1280);
    // Asking for the orientation it already has changes nothing.
    Screen::set_orientation(ScreenOrientation::LandscapeRight);
    // Both landscape values are wide, so no second swap takes place. Swapping on every call would
    // give 720 here.
    EXPECT_EQ(Screen::width(), 1280);
}

}  // namespace
