#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/render/WindowFit.h"

using namespace engine;

namespace {

TEST(WindowFit, OpensAtThePagesAspectWithinNinetyPercentOfTheUsableArea) {
    struct Case {
        WindowSize usable;
        float aspect;
        WindowSize expected;
    };
    const Case cases[] = {
        // A 1920 x 1080 display with a 40 px panel: portrait is bound by the height.
        {{1920, 1040}, 9.0f / 16.0f, {526, 936}},
        {{1920, 1040}, 16.0f / 9.0f, {1664, 936}},
        // A portrait display: landscape is bound by the width.
        {{1080, 1920}, 16.0f / 9.0f, {972, 546}},
        {{1080, 1920}, 9.0f / 16.0f, {972, 1728}},
        // A small laptop screen.
        {{1366, 728}, 9.0f / 16.0f, {368, 655}},
    };
    for (const Case& c : cases) {
        WindowSize got = FitToArea(c.usable, c.aspect);
        EXPECT_EQ(got, c.expected) << c.usable.width << "x" << c.usable.height << " @" << c.aspect;
        EXPECT_LE(got.width, c.usable.width * 0.9f + 0.5f);
        EXPECT_LE(got.height, c.usable.height * 0.9f + 0.5f);
        EXPECT_NEAR(static_cast<float>(got.width) / static_cast<float>(got.height), c.aspect, 0.01f);
    }
}

TEST(WindowFit, DegenerateInputsStillGiveAWindow) {
    EXPECT_EQ(FitToArea({0, 0}, 0.5f), (WindowSize{1, 1}));
    // No usable aspect: the area's own.
    EXPECT_EQ(FitToArea({1000, 500}, 0), (WindowSize{900, 450}));
    EXPECT_EQ(FitToArea({1000, 500}, std::numeric_limits<float>::quiet_NaN()), (WindowSize{900, 450}));
    EXPECT_EQ(FitToArea({1000, 500}, -2), (WindowSize{900, 450}));
}

TEST(WindowFit, AResizedWindowShowsTheScreenCentredAtThePagesAspect) {
    // Wider than the page: bars left and right.
    EXPECT_EQ(Letterbox({1000, 900}, 9.0f / 16.0f), (WindowRect{247, 0, 506, 900}));
    // Taller than the page: bars above and below.
    EXPECT_EQ(Letterbox({800, 800}, 16.0f / 9.0f), (WindowRect{0, 175, 800, 450}));
    // The page's own shape fills the window.
    EXPECT_EQ(Letterbox({540, 960}, 9.0f / 16.0f), (WindowRect{0, 0, 540, 960}));
}

}  // namespace
