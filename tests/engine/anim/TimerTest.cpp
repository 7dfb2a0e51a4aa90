/*
 * Drives timers by stepping an App by hand, so elapsed time is exact and no test waits on a real
 * clock. A timer registers with the running App, advances during Step and reports through its
 * callbacks, while the returned handle controls and inspects it. The cases cover firing, time
 * scale, looping, handle control, owner lifetime and timers created from within callbacks.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/anim/Timer.h"
#include "engine/anim/TransformTweens.h"
#include "engine/core/App.h"
#include "engine/core/GameObject.h"

using namespace engine;

namespace {
// A bare component, needed only as something whose lifetime a timer can be tied to.
struct Owner : Component {};
}  // namespace

TEST(Timer, OneShotFiresOnceAfterItsDurationOfGameTime) {
    App app;
    int fired = 0;
    std::vector<float> seen;
    auto timer = Timer::Register(1.0f, [&] { ++fired; }, false, false, nullptr,
                                 [&](float e) { seen.push_back(e); });
    app.Step(0.4f);
    app.Step(0.4f);
    EXPECT_EQ(fired, 0);
    EXPECT_NEAR(timer->GetTimeRemaining(), 0.2f, 1e-5);
    EXPECT_NEAR(timer->GetRatioComplete(), 0.8f, 1e-5);
    // The sum is now 1.2 s, past the duration of 1 s, yet the last reported value is held at 1.0.
    app.Step(0.4f);
    EXPECT_EQ(fired, 1);
    EXPECT_TRUE(timer->isCompleted());
    app.Step(2);
    EXPECT_EQ(fired, 1);
    // Three updates for four steps: the one after completion reports nothing.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_NEAR(seen[2], 1.0f, 1e-5) << "the update never reports more than the duration";
}

TEST(Timer, ScaledTimerFollowsTheTimeScaleAndARealTimeOneDoesNot) {
    App app;
    int scaled = 0;
    int real = 0;
    Timer::Register(1.0f, [&] { ++scaled; });
    Timer::Register(1.0f, [&] { ++real; }, false, true);
    app.SetTimeScale(0);
    app.Step(1.0f);
    EXPECT_EQ(scaled, 0);
    EXPECT_EQ(real, 1);
    app.SetTimeScale(2);
    // Half a second at scale 2 is one full second of game time, just enough for the scaled timer.
    app.Step(0.5f);
    EXPECT_EQ(scaled, 1);
}

TEST(Timer, LoopedTimerKeepsItsRhythmAndFiresOncePerFrame) {
    App app;
    int fired = 0;
    auto timer = Timer::Register(6.0f, [&] { ++fired; }, true);
    app.RunFor(18.0, 0.25f);
    EXPECT_EQ(fired, 3) << "the overshoot carries over: no drift";
    // The 13 s span two periods of 6 s, but only one tick fires and the remaining 1 s stays on the
    // count.
    app.Step(13.0f);  // a long frame: one tick, then the count carries on
    EXPECT_EQ(fired, 4);
    EXPECT_NEAR(timer->GetTimeElapsed(), 1.0f, 1e-4);
    EXPECT_FALSE(timer->isDone());
}

TEST(Timer, CancelPauseResumeRestart) {
    App app;
    int fired = 0;
    auto timer = Timer::Register(1.0f, [&] { ++fired; });
    app.Step(0.5f);
    timer->Pause();
    app.Step(5.0f);
    EXPECT_EQ(fired, 0);
    EXPECT_NEAR(timer->GetTimeElapsed(), 0.5f, 1e-5);
    timer->Restart();  // count from now, still paused
    timer->Resume();
    // Had Restart kept the earlier 0.5 s, this step would reach 1.25 s and fire too soon.
    app.Step(0.75f);
    EXPECT_EQ(fired, 0);
    app.Step(0.25f);
    EXPECT_EQ(fired, 1);

    timer->Restart();  // a one-shot that fired can run again
    app.Step(1.0f);
    EXPECT_EQ(fired, 2);

    timer->Restart();
    timer->Cancel();
    app.Step(2.0f);
    EXPECT_EQ(fired, 2);
    timer->Restart();  // a cancelled timer stays cancelled
    app.Step(2.0f);
    EXPECT_EQ(fired, 2);
    EXPECT_TRUE(timer->isCancelled());
}

TEST(Timer, OwnerDestructionCancelsWithoutFiring) {
    App app;
    GameObject* go = GameObject::Create("owner");
    auto* owner = go->AddComponent<Owner>();
    int fired = 0;
    // The timer loops, so a missed cancellation would show as a tick once the steps below pass 1 s
    // in total.
    auto timer = Timer::Register(1.0f, [&] { ++fired; }, true, false, owner);
    app.Step(0.5f);
    GameObject::Destroy(go);
    app.Step(0.1f);
    app.Step(1.0f);
    EXPECT_EQ(fired, 0);
    EXPECT_TRUE(timer->isDone());
}

TEST(Timer, CallbacksMayRegisterAndCancelTimers) {
    App app;
    std::vector<int> order;
    TimerPtr second;
    TimerPtr looped = Timer::Register(0.5f, [&] { order.push_back(0); }, true);
    // Both timers are due at 1.0 s. The looped one was registered first and still records its
    // second 0 before this callback cancels it.
    Timer::Register(1.0f, [&] {
        order.push_back(1);
        looped->Cancel();
        second = Timer::Register(0.01f, [&] { order.push_back(2); });
    });
    app.Step(0.5f);
    app.Step(0.5f);
    EXPECT_EQ(order, (std::vector<int>{0, 0, 1}));
    app.Step(1.0f / 60);  // the short timer arms on the next frame
    EXPECT_EQ(order, (std::vector<int>{0, 0, 1, 2}));
    EXPECT_FALSE(second->isCancelled());
}

TEST(Timer, ZeroDurationFiresOnTheNextFrame) {
    App app;
    int fired = 0;
    Timer::Register(0.0f, [&] { ++fired; });
    EXPECT_EQ(fired, 0);
    app.Step();
    EXPECT_EQ(fired, 1);
}

TEST(Timer, CancelAllStopsEveryTimer) {
    App app;
    int fired = 0;
    Timer::Register(0.5f, [&] { ++fired; });
    Timer::Register(0.5f, [&] { ++fired; }, true);
    // Covers a one-shot and a looped timer; the step that follows is twice their duration, so a
    // survivor would fire.
    Timer::CancelAllRegisteredTimers();
    app.Step(1.0f);
    EXPECT_EQ(fired, 0);
}

TEST(Timer, TimerMadeInATweenCallbackCountsFromTheNextFrame) {
    App app;
    GameObject* go = GameObject::Create("go");
    TimerPtr timer;
    // The tween completes inside the step, and the timer made there must not be charged with the
    // frame that is already running.
    DOLocalMoveX(go->transform(), 1, 0.5f)->OnComplete([&] { timer = Timer::Register(1.0f, [] {}); });
    app.Step(0.5f);
    ASSERT_TRUE(timer);
    EXPECT_EQ(timer->GetTimeElapsed(), 0);
    app.Step(0.5f);
    EXPECT_NEAR(timer->GetTimeElapsed(), 0.5f, 1e-5);
}
