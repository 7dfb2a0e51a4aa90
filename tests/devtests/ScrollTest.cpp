/*
 * Feeds pointer and wheel events to the scroll scene and checks the content's y position, which
 * runs from 0 at the top to 1800 - 600 = 1200 at the bottom. A drag leaves a velocity that later
 * frames use up, while a wheel step leaves none. Inertia and layout changes take effect only when
 * a frame is stepped, so the tests call h.Step() before checking them.
 */
#include <gtest/gtest.h>

#include <vector>

#include "devtests/DevScenes.h"
#include "devtests/Scroll.h"
#include "engine/canvas/EventSystem.h"
#include "engine/canvas/RectTransform.h"
#include "engine/canvas/Screen.h"
#include "engine/canvas/UiDriver.h"
#include "support/HeadlessApp.h"

namespace {

// Real pointer events into the scroll scene (a 600-unit viewport over
// 1800 units of rows; the canvas is in screen pixels).
class ScrollTest : public ::testing::Test {
protected:
    ScrollTest() {
        engine::Screen::SetResolution(1280, 720);
        scroll = devtests::BuildScrollScene();
        scroll->onValueChanged.AddListener([this] { ++changes; });
        h.Step();
        h.Step();
    }
    float Y() const { return scroll->content->anchoredPosition().y; }
    engine::EventSystem& Events() { return *engine::EventSystem::current(); }
    // The centre of the viewport.
    const engine::Vec2 at{640, 360};

    // Members are initialised before the constructor body runs, so the app exists by the time the
    // scene is built.
    testing_support::HeadlessApp h;
    devtests::Scroll* scroll = nullptr;
    int changes = 0;
};

TEST_F(ScrollTest, AReleaseKeepsTheContentMovingByWholeUnitsThatShrinkEachFrame) {
    auto& es = Events();
    es.ProcessPointerDown(at);
    // Both offsets count from the press point, so the moves are 10 and then 20.
    for (float dy : {10.0f, 30.0f}) es.ProcessPointerMove({at.x, at.y + dy});
    es.ProcessPointerUp({at.x, at.y + 30});
    // Moved with the finger: 10 + 20; the release added a step of 0.
    EXPECT_FLOAT_EQ(Y(), 30);
    EXPECT_FLOAT_EQ(scroll->velocity, 7.5f) << "(10 + 20 + 0) / 4";
    std::vector<float> steps;
    for (int i = 0; i < 8; ++i) {
        const float before = Y();
        h.Step();
        steps.push_back(Y() - before);
    }
    // The glide adds 6 + 5 + 4 + 3 + 2 + 1 = 21 units, far from the 1200 limit, so clamping plays
    // no part in the stop.
    EXPECT_EQ(steps, (std::vector<float>{6, 5, 4, 3, 2, 1, 0, 0}));
    EXPECT_FLOAT_EQ(scroll->velocity, 0);
}

TEST_F(ScrollTest, AWheelStepMovesAtOnceWithoutInertia) {
    engine::UiDriver ui;
    scroll->scrollSensitivity = 2;
    ASSERT_TRUE(ui.Scroll("Canvas/Viewport", {0, 15}));
    // 15 wheel units times a sensitivity of 2.
    EXPECT_FLOAT_EQ(Y(), 30);
    h.Step();
    h.Step();
    EXPECT_FLOAT_EQ(Y(), 30);
    EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 1 - 30.0f / 1200);
}

TEST_F(ScrollTest, TheContentStaysWithinItsRange) {
    auto& es = Events();
    // Pulling down at the top: nothing to show above.
    es.ProcessPointerDown(at);
    es.ProcessPointerMove({at.x, at.y - 40});
    es.ProcessPointerUp({at.x, at.y - 40});
    h.Step();
    EXPECT_FLOAT_EQ(Y(), 0);
    EXPECT_GT(changes, 0) << "every offset raises the event";

    // Normalized 1 is the top and 0 the bottom, so -3 would mean (1 + 3) * 1200 = 4800 without the
    // clamp.
    scroll->set_verticalNormalizedPosition(-3);
    EXPECT_FLOAT_EQ(Y(), 1200) << "clamped to the bottom";
    scroll->OffsetContent(500);
    EXPECT_FLOAT_EQ(Y(), 1200);

    // Content shorter than the viewport: no range, position 0.
    scroll->content->set_sizeDelta({0, 300});
    h.Step();
    EXPECT_FLOAT_EQ(scroll->CaculateDeltaSize(), 0);
    EXPECT_FLOAT_EQ(Y(), 0) << "a layout change re-clamps the content";
    // With no range, 1 - y / range would divide zero by zero; the expected answer is a plain 0.
    EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 0);
    es.ProcessPointerDown(at);
    es.ProcessPointerMove({at.x, at.y + 50});
    es.ProcessPointerUp({at.x, at.y + 50});
    h.Step();
    EXPECT_FLOAT_EQ(Y(), 0);
}

}  // namespace
