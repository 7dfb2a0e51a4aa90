/*
 * Steps CommonAnimation a quarter second at a time and checks positions, counters and callbacks.
 * Play starts one routine for each enabled kind whose keyframe list is playable, and these
 * routines run side by side. animationNum holds how many were started and currentFisishNum how
 * many have finished; lastEndAction and the disappearing wait until the started ones are done.
 * After Stop the tests step at least one frame before they look, which gives the running routines
 * time to end.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/canvas/CanvasGroup.h"
#include "engine/canvas/Image.h"
#include "engine/canvas/RectTransform.h"
#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "ui/animation/CommonAnimation.h"

using engine::Vec3;
using Type = CommonAnimation::AnimationType;

namespace {

// Frames of a quarter second: exact in binary, so waits end on the frame
// the arithmetic says.
constexpr float kDt = 0.25f;

// No kind is enabled here, so a test switches on what it needs. app comes first among the members
// because the constructor body already creates an object.
class CommonAnimationTest : public ::testing::Test {
protected:
    CommonAnimationTest() {
        object = engine::GameObject::Create("Animated");
        anim = object->AddComponent<CommonAnimation>();
    }
    float X() const { return object->transform()->localPosition.x; }
    // Runs `frames` frames, recording the x position after each.
    std::vector<float> Frames(int frames) {
        std::vector<float> xs;
        for (int i = 0; i < frames; ++i) {
            app.Step(kDt);
            xs.push_back(X());
        }
        return xs;
    }

    engine::App app;
    engine::GameObject* object = nullptr;
    CommonAnimation* anim = nullptr;
};

// A pair of keyframes is skipped when it would not visibly move. For vectors the squared
// difference decides: a gap of 0.000001 gives 1e-12 and is skipped, while 0.00002 gives 4e-10 and
// plays.
TEST(CommonAnimationPlayable, ListsOfTwoEqualOrFewerKeyframesAreNotPlayed) {
    struct Case {
        std::vector<Vec3> list;
        bool playable;
    };
    const std::vector<Case> cases = {
        {{}, false},
        {{Vec3(1, 2, 3)}, false},
        {{Vec3(1, 2, 3), Vec3(1, 2, 3)}, false},
        {{Vec3(0, 0, 0), Vec3(0.000001f, 0, 0)}, false},  // squared difference below 1e-10
        {{Vec3(0, 0, 0), Vec3(0.00002f, 0, 0)}, true},
        {{Vec3(1, 2, 3), Vec3(1, 2, 3), Vec3(1, 2, 3)}, true},  // more than two always play
        {{Vec3(0, 0, 0), Vec3(1, 0, 0)}, true},
    };
    for (const auto& c : cases) EXPECT_EQ(CommonAnimation::IsPlayable(c.list), c.playable) << c.list.size();
    EXPECT_FALSE(CommonAnimation::IsPlayable(std::vector<float>{0.5f, 0.5f}));
    // Plain floats get no such tolerance: this gap of about 1e-7 squares to far less than 1e-10
    // and still plays.
    EXPECT_TRUE(CommonAnimation::IsPlayable(std::vector<float>{0.5f, 0.5000001f}));
    EXPECT_FALSE(CommonAnimation::IsPlayable(std::vector<engine::Color>{engine::Color(1, 0, 0, 1)}));
}

// With nothing started there is nothing to finish, so lastEndAction stays silent. Code that waits
// for it has to make sure that animationNum is above 0.
TEST_F(CommonAnimationTest, UnplayableKindsAreNotCountedAndNeverEnd) {
    anim->point = true;
    anim->pointList = {Vec3(1, 0, 0), Vec3(1, 0, 0)};
    anim->scale = true;
    anim->scaleList = {Vec3(1, 1, 1)};
    int lastEnds = 0;
    anim->lastEndAction = [&] { ++lastEnds; };
    anim->Play();
    EXPECT_EQ(anim->animationNum, 0);
    app.RunFor(3, kDt);
    EXPECT_EQ(lastEnds, 0);
    EXPECT_EQ(anim->RunningCount(), 0);
}

TEST_F(CommonAnimationTest, ThreeKeyframesOverTwoSecondsSpendOneSecondPerSegment) {
    anim->point = true;
    anim->pointList = {Vec3(0, 0, 0), Vec3(10, 0, 0), Vec3(30, 0, 0)};
    anim->pointTime = 2;
    int ends = 0, lastEnds = 0;
    anim->pointEndAction = [&] { ++ends; };
    anim->lastEndAction = [&] { ++lastEnds; };
    anim->Play();
    EXPECT_EQ(anim->animationNum, 1);
    // Play writes the first keyframe at once when there is no delay.
    EXPECT_EQ(X(), 0);
    // Each step uses the delta of the frame before it, so the first frame
    // moves nothing; then 0.25 of a segment per quarter second.
    std::vector<float> xs = Frames(10);
    // Time is split evenly over the segments whatever their length, so the second one moves 5 a
    // frame where the first moves 2.5. The repeated 30 is the frame after the end.
    EXPECT_THAT(xs, ::testing::ElementsAre(0, 2.5f, 5, 7.5f, 10, 15, 20, 25, 30, 30));
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(lastEnds, 1);
    EXPECT_EQ(anim->currentFisishNum, 1);
}

TEST_F(CommonAnimationTest, BackwardLoopRestartsEveryPassAtTheLastKeyframeAfterItsDelay) {
    anim->point = true;
    anim->pointList = {Vec3(0, 0, 0), Vec3(10, 0, 0)};
    anim->pointTime = 0.5f;
    anim->pointDelayTime = 0.5f;
    anim->isFoward = false;
    anim->isLoop = true;
    // A position outside the track shows that nothing is written while the first delay runs.
    object->transform()->localPosition = Vec3(-1, 0, 0);
    anim->Play();
    // The delay is waited (real time) before the first pass too; every pass
    // runs from the last keyframe down, half a segment per frame, and the
    // frame that ends the delay also takes the first step.
    std::vector<float> xs = Frames(12);
    // A pass takes three frames: one that waits, then 5, then 0. The starting value 10 is not
    // seen, since the first step falls in the frame that ends the delay.
    EXPECT_THAT(xs, ::testing::ElementsAre(-1, 5, 0, 0, 5, 0, 0, 5, 0, 0, 5, 0));
}

// A pass starts where the last one ended, so there is no jump: up to 10, one waiting frame, down
// to 0, one waiting frame, and up again.
TEST_F(CommonAnimationTest, PingPongLoopAlternatesDirectionAndWaitsTheDelayBetweenPasses) {
    anim->point = true;
    anim->pointList = {Vec3(0, 0, 0), Vec3(10, 0, 0)};
    anim->pointTime = 0.5f;
    anim->pointDelayTime = 0.5f;
    anim->isLoop = true;
    anim->isPingPong = true;
    object->transform()->localPosition = Vec3(-1, 0, 0);
    anim->Play();
    std::vector<float> xs = Frames(10);
    EXPECT_THAT(xs, ::testing::ElementsAre(-1, 5, 10, 10, 5, 0, 0, 5, 10, 10));
}

TEST_F(CommonAnimationTest, DelayIsRealTimeUnaffectedByTheTimeScale) {
    anim->point = true;
    anim->pointList = {Vec3(0, 0, 0), Vec3(10, 0, 0)};
    // Has to be 0: with the game clock stopped, a track with a length would stay at its first
    // keyframe.
    anim->pointTime = 0;
    anim->pointDelayTime = 0.5f;
    app.SetTimeScale(0);
    object->transform()->localPosition = Vec3(-1, 0, 0);
    anim->Play();
    // Two frames of real time pass; the game clock stands still.
    std::vector<float> xs = Frames(3);
    EXPECT_THAT(xs, ::testing::ElementsAre(-1, 10, 10));
}

// A time scale of 0 is the harder round, as progress would be 0 / 0. Both rounds must give the
// same result, the end of one segment per frame, so the three positions need two frames while the
// two colours are done in one.
TEST_F(CommonAnimationTest, ZeroDurationJumpsToTheSegmentEndAndNeverWritesNaN) {
    for (float timeScale : {1.0f, 0.0f}) {
        SCOPED_TRACE(timeScale);
        app.SetTimeScale(timeScale);
        anim->Clear();  // durations become 0
        anim->point = true;
        anim->pointList = {Vec3(0, 0, 0), Vec3(10, 0, 0), Vec3(20, 0, 0)};
        anim->color = true;
        anim->colorList = {engine::Color(1, 0, 0, 1), engine::Color(0, 0, 1, 1)};
        // The same object serves both rounds, so the second finds the Image that the first one
        // added.
        auto* image = object->GetComponent<engine::Image>();
        if (!image) {
            engine::EnsureRectTransform(object);
            image = object->AddComponent<engine::Image>();
        }
        anim->Play();
        app.Step(kDt);
        EXPECT_EQ(X(), 10);  // the end of the first segment at the first frame
        EXPECT_TRUE(std::isfinite(object->transform()->localPosition.x));
        EXPECT_EQ(image->color(), engine::Color(0, 0, 1, 1));
        app.Step(kDt);
        EXPECT_EQ(X(), 20);
    }
}

// Position takes 0.5 s and scale 1.5 s, so after 1 s one of the two has finished and the object
// must still be active. Hiding it when the first kind ends would cut the scaling off.
TEST_F(CommonAnimationTest, DisappearsOnlyAfterEveryStartedKindHasFinished) {
    anim->point = true;
    anim->pointList = {Vec3(0, 0, 0), Vec3(10, 0, 0)};
    anim->pointTime = 0.5f;
    anim->scale = true;
    anim->scaleList = {Vec3(1, 1, 1), Vec3(2, 2, 2)};
    anim->scaleTime = 1.5f;
    anim->isDisappear = true;
    anim->disType = CommonAnimation::DisappearType::Disable;
    anim->Play();
    EXPECT_EQ(anim->animationNum, 2);
    app.RunFor(1.0, kDt);
    EXPECT_EQ(anim->currentFisishNum, 1);
    EXPECT_TRUE(object->activeSelf());
    app.RunFor(1.0, kDt);
    EXPECT_FALSE(object->activeSelf());
}

// disType is left at its default, which destroys the object. A looping routine does not count as
// finished, so the object outlasts six passes in 3 s. Turning isLoop off and playing again lets
// the count complete.
TEST_F(CommonAnimationTest, DisappearWithDestroyRemovesTheObjectButALoopingKindKeepsIt) {
    anim->point = true;
    anim->pointList = {Vec3(0, 0, 0), Vec3(10, 0, 0)};
    anim->pointTime = 0.5f;
    anim->isDisappear = true;
    // A weak reference can still be asked once the object is destroyed; object and anim must not
    // be used from then on.
    engine::Weak<engine::GameObject> weak(object);
    anim->isLoop = true;
    anim->Play();
    app.RunFor(3, kDt);
    EXPECT_TRUE(weak.Get());
    anim->isLoop = false;
    anim->Play();
    app.RunFor(1, kDt);
    EXPECT_FALSE(weak.Get());
}

// Three kinds mean three routines, and one Stop has to reach them all. They go back to their first
// keyframes: x 0, angle 0, scale 1. isStop is cleared afterwards, so the flag is not still set at
// the next Play.
TEST_F(CommonAnimationTest, StopResetsAndEndsEveryRunningKind) {
    anim->point = true;
    anim->pointList = {Vec3(0, 0, 0), Vec3(10, 0, 0)};
    anim->pointTime = 4;
    anim->angle = true;
    anim->angleList = {Vec3(0, 0, 0), Vec3(0, 0, 90)};
    anim->angleTime = 4;
    anim->scale = true;
    anim->scaleList = {Vec3(1, 1, 1), Vec3(3, 3, 3)};
    anim->scaleTime = 4;
    anim->Play();
    app.RunFor(1, kDt);
    ASSERT_GT(X(), 0);
    ASSERT_EQ(anim->RunningCount(), 3);
    anim->Stop();
    app.Step(kDt);
    EXPECT_EQ(anim->RunningCount(), 0);
    EXPECT_EQ(X(), 0);
    EXPECT_EQ(object->transform()->localEulerAngles.z, 0);
    EXPECT_EQ(object->transform()->localScale.x, 1);
    EXPECT_FALSE(anim->isStop);
}

TEST_F(CommonAnimationTest, PauseFreezesUntilContinueAndStopWhilePausedResets) {
    anim->point = true;
    anim->pointList = {Vec3(0, 0, 0), Vec3(10, 0, 0)};
    anim->pointTime = 2;
    anim->Play();
    app.RunFor(1, kDt);
    float held = X();
    anim->Pause();
    app.RunFor(1, kDt);
    EXPECT_EQ(X(), held);
    anim->Continue();
    app.RunFor(0.5, kDt);
    EXPECT_GT(X(), held);
    anim->Pause();
    // Stop comes while the routine is held by Pause and has to be noticed there. It clears isPause
    // as well, so a later Play does not start frozen.
    anim->Stop();
    app.RunFor(0.5, kDt);
    EXPECT_EQ(X(), 0);
    EXPECT_FALSE(anim->isPause);
    EXPECT_EQ(anim->RunningCount(), 0);
}

// Two frames bring x to 2.5, as the first of them moves nothing. After the second Play the first
// frame does move, because the app already has a frame of 0.25 s behind it.
TEST_F(CommonAnimationTest, ANewPlayStopsTheRoutinesOfTheLastOne) {
    anim->point = true;
    anim->pointList = {Vec3(0, 0, 0), Vec3(10, 0, 0)};
    anim->pointTime = 1;
    anim->Play();
    app.Step(kDt);
    app.Step(kDt);
    anim->Play();
    EXPECT_EQ(anim->RunningCount(), 1);
    // One routine drives the position from the start again: a steady 2.5
    // per frame, never twice that.
    EXPECT_EQ(X(), 0);
    std::vector<float> xs = Frames(6);
    EXPECT_THAT(xs, ::testing::ElementsAre(2.5f, 5, 7.5f, 10, 10, 10));
}

// Three frames take x to 5, where disabling leaves it: the routine ends without the reset that
// Stop makes. Enabling with isAutoPlay starts over from the first keyframe instead of going on
// from 5.
TEST_F(CommonAnimationTest, DisablingStopsWithoutResetAndAutoPlayRestartsOnEnable) {
    anim->point = true;
    anim->pointList = {Vec3(0, 0, 0), Vec3(10, 0, 0)};
    anim->pointTime = 1;
    anim->isAutoPlay = true;
    anim->Play();
    app.RunFor(0.75, kDt);
    float held = X();
    anim->set_enabled(false);
    EXPECT_EQ(anim->RunningCount(), 0);
    app.RunFor(0.5, kDt);
    EXPECT_EQ(X(), held);
    anim->set_enabled(true);
    EXPECT_EQ(X(), 0);  // the new play resets the kind at once
    EXPECT_EQ(anim->RunningCount(), 1);
}

TEST_F(CommonAnimationTest, KindsDriveTheirTargets) {
    auto* rt = engine::EnsureRectTransform(object);
    auto* image = object->AddComponent<engine::Image>();
    anim->alpha = true;
    anim->alphaList = {0, 1};
    anim->size = true;
    anim->sizeList = {engine::Vec2(10, 10), engine::Vec2(30, 50)};
    anim->fillAmount = true;
    anim->fillAmountList = {0, 1};
    anim->point = true;
    // In this space the position goes to the RectTransform's anchoredPosition3D, so that is what
    // is read below instead of localPosition.
    anim->caSpace = CommonAnimation::CASpace::RectTransformSelf;
    anim->pointList = {Vec3(0, 0, 0), Vec3(8, 4, 0)};
    anim->alphaTime = anim->sizeTime = anim->fillAmountTime = anim->pointTime = 1;
    anim->Play();
    // Fetched after Play because Play adds the group when the object has none. The new group must
    // leave input working during the fade, and unlike the one CommonAnimationNew adds, it stays
    // after the animation.
    auto* group = object->GetComponent<engine::CanvasGroup>();
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(group->interactable && group->blocksRaycasts);
    // Half a second longer than the tracks last, which leaves room for the first frame, in which
    // nothing moves.
    app.RunFor(1.5, kDt);
    EXPECT_EQ(group->alpha(), 1);
    EXPECT_EQ(rt->sizeDelta(), engine::Vec2(30, 50));
    EXPECT_EQ(image->fillAmount(), 1);
    EXPECT_EQ(rt->anchoredPosition3D(), Vec3(8, 4, 0));
    EXPECT_NE(object->GetComponent<engine::CanvasGroup>(), nullptr);  // stays
}

TEST_F(CommonAnimationTest, BackInitSnapsToTheStartAndClearedListsEndTheRoutine) {
    anim->point = true;
    anim->pointList = {Vec3(0, 0, 0), Vec3(10, 0, 0)};
    anim->pointTime = 0.5f;
    anim->isBackInit = true;
    anim->Play();
    app.RunFor(1, kDt);
    EXPECT_EQ(X(), 0);

    // Long enough that the routine is still running when its list is emptied. The routine has to
    // check the list again as it goes and end, since an index kept from before would point past
    // the end.
    anim->pointTime = 2;
    anim->Play();
    app.Step(kDt);
    anim->pointList.clear();
    app.Step(kDt);
    EXPECT_EQ(anim->RunningCount(), 0);
}

}  // namespace
