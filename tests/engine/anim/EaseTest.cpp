/*
 * Checks the easing curves as pure functions of progress, without an App or a tween. One test
 * holds the curves to their common end points, a table pins values in between, and the rest cover
 * the optional shape parameter and the range check for stored numbers.
 */
#include <gtest/gtest.h>

#include "engine/anim/Ease.h"

using namespace engine;

TEST(Ease, EveryCurveStartsAtZeroAndEndsAtOne) {
    // The loop goes by enum value up to Flash, so a curve added after Flash would escape this
    // test.
    for (int e = 0; e <= static_cast<int>(Ease::Flash); ++e) {
        SCOPED_TRACE(e);
        EXPECT_NEAR(Evaluate(static_cast<Ease>(e), 0), 0, 1e-5);
        EXPECT_NEAR(Evaluate(static_cast<Ease>(e), 1), 1, 1e-5);
        // Progress outside 0..1 is clamped, never extrapolated.
        EXPECT_NEAR(Evaluate(static_cast<Ease>(e), 1.5f), 1, 1e-5);
        EXPECT_NEAR(Evaluate(static_cast<Ease>(e), -0.5f), 0, 1e-5);
    }
}

TEST(Ease, SampleValues) {
    struct Case {
        Ease ease;
        float t;
        float expected;
    };
    // The values follow from the formulas: InOutQuad at 0.25 is 2 * 0.25^2 = 0.125, and OutExpo at
    // 0.5 is 1 - 2^-5 = 0.96875. The In and Out forms mirror each other, so InBounce at 0.5 is 1 -
    // 0.765625 = 0.234375.
    const Case cases[] = {
        {Ease::Linear, 0.3f, 0.3f},
        {Ease::InQuad, 0.5f, 0.25f},
        {Ease::OutQuad, 0.5f, 0.75f},
        {Ease::InOutQuad, 0.25f, 0.125f},
        {Ease::InOutQuad, 0.75f, 0.875f},
        {Ease::InCubic, 0.5f, 0.125f},
        {Ease::OutCubic, 0.5f, 0.875f},
        {Ease::OutQuart, 0.5f, 0.9375f},
        {Ease::InQuart, 0.5f, 0.0625f},
        {Ease::InOutQuart, 0.5f, 0.5f},
        {Ease::OutQuint, 0.5f, 0.96875f},
        {Ease::InSine, 0.5f, 0.29289322f},
        {Ease::OutSine, 0.5f, 0.70710677f},
        {Ease::InOutSine, 0.5f, 0.5f},
        {Ease::OutExpo, 0.5f, 0.96875f},
        {Ease::InExpo, 0.5f, 0.03125f},
        {Ease::OutCirc, 0.5f, 0.8660254f},
        {Ease::OutBounce, 0.5f, 0.765625f},
        {Ease::InBounce, 0.5f, 0.234375f},
        // Back overshoots: below 0 early on, above 1 late.
        {Ease::InBack, 0.2f, -0.0464516f},
        {Ease::OutBack, 0.8f, 1.0464516f},
        // Flash with the default 2 flashes: up, down, up in thirds.
        {Ease::Flash, 1.0f / 6, 0.5f},
        {Ease::Flash, 1.0f / 3, 1.0f},
        {Ease::Flash, 0.5f, 0.5f},
        {Ease::Flash, 2.0f / 3, 0.0f},
        {Ease::Flash, 5.0f / 6, 0.5f},
    };
    for (const Case& c : cases) {
        // The two traces name the curve and the progress, since a failure inside the loop would
        // otherwise not tell which row it came from.
        SCOPED_TRACE(static_cast<int>(c.ease));
        SCOPED_TRACE(c.t);
        EXPECT_NEAR(Evaluate(c.ease, c.t), c.expected, 1e-4);
    }
}

TEST(Ease, ParametersShapeTheCurves) {
    // One flash is a plain ramp; three flashes rise at 1/5, 3/5 and 5/5.
    EXPECT_NEAR(Evaluate(Ease::Flash, 0.4f, 1), 0.4f, 1e-5);
    EXPECT_NEAR(Evaluate(Ease::Flash, 0.2f, 3), 1.0f, 1e-5);
    // Three flashes split the progress into five legs, up and down in turn, so 0.4 is the end of
    // the first fall.
    EXPECT_NEAR(Evaluate(Ease::Flash, 0.4f, 3), 0.0f, 1e-5);
    // No overshoot makes Back a cubic.
    EXPECT_NEAR(Evaluate(Ease::InBack, 0.5f, 0), 0.125f, 1e-5);
    // Elastic swings past the end on its way out.
    float peak = 0;
    // The peak's place doesn't matter here, so 101 samples are searched for a value above 1.
    for (int i = 0; i <= 100; ++i) peak = std::max(peak, Evaluate(Ease::OutElastic, static_cast<float>(i) / 100));
    EXPECT_GT(peak, 1.0f);
}

TEST(Ease, UnknownStoredValuesAreRecognised) {
    // 32 and 0 are the two ends of the accepted range; 33 and -1 lie just outside it.
    EXPECT_TRUE(IsKnownEase(32));
    EXPECT_TRUE(IsKnownEase(0));
    EXPECT_FALSE(IsKnownEase(33));
    EXPECT_FALSE(IsKnownEase(-1));
}
