/*
 * Tests tweens and sequences by stepping an App by fixed amounts and reading the transform after
 * each step. A tween belongs to the App's manager from creation, reads its start value when it
 * begins to run and leaves the manager when it finishes, is killed or loses its target. The first
 * tests cover single tweens: curves, loops, delays, kills, time scale and the special movements.
 * The later ones put tweens on a sequence's time line and check how the manager's life follows
 * that of the App.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/anim/AnimManager.h"
#include "engine/anim/Sequence.h"
#include "engine/anim/TransformTweens.h"
#include "engine/anim/Tween.h"
#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"

using namespace engine;

namespace {

// A target whose value is only reachable through the tween's getter and
// setter, to see that a destroyed target is never written again.
struct Dial : Component {
    float value = 0;
    // Counts setter calls, so a test can tell that the tween wrote at all, whatever the value was.
    int writes = 0;
};

// The lambdas hold a raw pointer to the component. SetTarget ties the tween to that object's life,
// which is what stops the lambdas from being called after it is destroyed.
TweenPtr TweenDial(Dial* d, float end, float duration) {
    return Tweens::To<float>([d] { return d->value; },
                             [d](float v) {
                                 d->value = v;
                                 ++d->writes;
                             },
                             end, duration)
        ->SetTarget(static_cast<const Object*>(d));
}

class TweenTest : public ::testing::Test {
protected:
    // Members are built in order of declaration, so the App is running before the object is
    // created in it.
    App app;
    GameObject* go = GameObject::Create("go");
    Transform* t = go->transform();
};

}  // namespace

TEST_F(TweenTest, ValueFollowsTheCurveAtSampleTimesAndCompletesOnce) {
    struct Case {
        Ease ease;
        std::vector<float> expected;  // after each 0.25 s step of a 1 s tween 0 -> 100
    };
    // OutQuart after 0.25 s is 1 - 0.75^4 = 0.68359375, so 68.359375 of 100. The fifth value lies
    // past the end and shows that a finished tween leaves the position alone.
    const Case cases[] = {
        {Ease::Linear, {25, 50, 75, 100, 100}},
        {Ease::OutQuart, {68.359375f, 93.75f, 99.609375f, 100, 100}},
        {Ease::InQuad, {6.25f, 25, 56.25f, 100, 100}},
        {Ease::Unset, {43.75f, 75, 93.75f, 100, 100}},  // the default curve, out-quad
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.ease));
        // The cases share one transform, and a tween starts from the current position, so it goes
        // back to zero first.
        t->localPosition = {};
        int completed = 0;
        auto tween = DOLocalMoveX(t, 100, 1)->SetEase(c.ease)->OnComplete([&] { ++completed; });
        for (size_t i = 0; i < c.expected.size(); ++i) {
            app.Step(0.25f);
            EXPECT_NEAR(t->localPosition.x, c.expected[i], 1e-3) << "step " << i;
        }
        EXPECT_EQ(completed, 1);
        EXPECT_FALSE(tween->IsActive());
        EXPECT_TRUE(tween->IsComplete());
    }
    // Finished tweens are removed from the manager, not just marked as complete.
    EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(TweenTest, LoopModes) {
    struct Case {
        const char* name;
        int loops;
        LoopType type;
        std::vector<float> expected;  // after each 0.5 s step of a linear 1 s tween 0 -> 10
        bool activeAtEnd;
    };
    // A step that lands exactly on a pass boundary already shows the next pass: "restart" reads 0
    // after 1 s. Only the last pass holds its end, so the same tween reads 10 after 2 s.
    // "incremental" starts its second pass where the first ended and reaches 20.
    const Case cases[] = {
        {"restart", 2, LoopType::Restart, {5, 0, 5, 10, 10}, false},
        {"yoyo", 2, LoopType::Yoyo, {5, 10, 5, 0, 0}, false},
        {"yoyo3", 3, LoopType::Yoyo, {5, 10, 5, 0, 5, 10, 10}, false},
        {"incremental", 2, LoopType::Incremental, {5, 10, 15, 20, 20}, false},
        {"endless", -1, LoopType::Restart, {5, 0, 5, 0, 5, 0}, true},
        {"endless-yoyo", -1, LoopType::Yoyo, {5, 10, 5, 0, 5, 10}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The endless cases leave a live tween behind, which would go on writing the same position
        // during the next case.
        Tweens::KillAll();
        t->localPosition = {};
        auto tween = DOLocalMoveX(t, 10, 1)->SetEase(Ease::Linear)->SetLoops(c.loops, c.type);
        for (size_t i = 0; i < c.expected.size(); ++i) {
            app.Step(0.5f);
            EXPECT_NEAR(t->localPosition.x, c.expected[i], 1e-4) << "step " << i;
        }
        EXPECT_EQ(tween->IsActive(), c.activeAtEnd);
    }
}

TEST_F(TweenTest, BackwardYoyoPassRunsTheCurveInReverse) {
    // OutQuad at 0.75 is 1 - 0.25^2 = 0.9375. A backward pass that eased afresh from the end would
    // instead have covered 43.75 of the way and stand at 56.25.
    DOLocalMoveX(t, 100, 1)->SetEase(Ease::OutQuad)->SetLoops(2, LoopType::Yoyo);
    app.Step(1.25f);  // a quarter into the backward pass: the value of 0.75 forward
    EXPECT_NEAR(t->localPosition.x, 93.75f, 1e-3);
}

TEST_F(TweenTest, DelayWaitsAndTheStartValueIsReadWhenItEnds) {
    // A fade in, and a fade out that waits 1 s: the second starts from
    // where the first left the value, not from the value at creation.
    auto* d = go->AddComponent<Dial>();
    TweenDial(d, 1, 0.5f)->SetEase(Ease::Linear);
    auto out = TweenDial(d, 0, 0.5f)->SetEase(Ease::Linear)->SetDelay(1);
    app.Step(0.25f);
    EXPECT_NEAR(d->value, 0.5f, 1e-5);
    app.Step(0.5f);
    EXPECT_NEAR(d->value, 1, 1e-5);
    // Only 0.75 s have passed, so the second tween is still in its delay and has not read its
    // start value.
    EXPECT_FALSE(out->IsStarted());
    app.Step(0.5f);  // 1.25 s: 0.25 s into the fade out
    EXPECT_TRUE(out->IsStarted());
    EXPECT_NEAR(d->value, 0.5f, 1e-5);
    app.Step(0.5f);
    EXPECT_NEAR(d->value, 0, 1e-5);
}

TEST_F(TweenTest, ZeroDurationJumpsToTheEndOnTheNextFrame) {
    int completed = 0;
    DOLocalMove(t, {25, 0, 0}, 0)->OnComplete([&] { ++completed; });
    EXPECT_EQ(t->localPosition.x, 0) << "nothing moves before the frame";
    app.Step();
    EXPECT_EQ(t->localPosition.x, 25);
    EXPECT_EQ(completed, 1);
}

TEST_F(TweenTest, RelativeEndIsAnOffset) {
    t->localPosition = {10, 0, 0};
    // The end is the start plus the offset: 10 + 5 = 15.
    DOLocalMoveX(t, 5, 1)->SetRelative()->SetEase(Ease::Linear);
    app.Step(1);
    EXPECT_NEAR(t->localPosition.x, 15, 1e-5);
}

TEST_F(TweenTest, KillByTargetWithAndWithoutCompleting) {
    int completed = 0;
    DOLocalMoveX(t, 100, 1)->SetEase(Ease::Linear)->OnComplete([&] { ++completed; });
    DOScale(t, 2, 1)->SetEase(Ease::Linear)->OnComplete([&] { ++completed; });
    GameObject* other = GameObject::Create("other");
    auto untouched = DOLocalMoveX(other->transform(), 100, 1);
    app.Step(0.5f);
    EXPECT_TRUE(Tweens::IsTweening(t));

    // The count covers the move and the scale of t; the tween on the other object is not touched.
    EXPECT_EQ(Tweens::Kill(t), 2);
    EXPECT_EQ(completed, 0) << "a plain kill runs no completion";
    EXPECT_NEAR(t->localPosition.x, 50, 1e-4) << "and leaves the value where it was";
    EXPECT_FALSE(Tweens::IsTweening(t));
    EXPECT_TRUE(untouched->IsActive());

    DOLocalMoveX(t, 80, 1)->OnComplete([&] { ++completed; });
    // This tween never had a step, so completing it also has to start it before the end value can
    // be written.
    EXPECT_EQ(Tweens::Kill(t, true), 1);
    EXPECT_EQ(completed, 1);
    EXPECT_NEAR(t->localPosition.x, 80, 1e-4) << "completing jumps to the end, even before the first step";
    app.Step(0.5f);
    EXPECT_NEAR(t->localPosition.x, 80, 1e-4);
}

TEST_F(TweenTest, CompletingAnEndlessTweenStopsAtTheEndOfItsPass) {
    auto tween = DOLocalMoveX(t, 10, 1)->SetEase(Ease::Linear)->SetLoops(-1, LoopType::Yoyo);
    app.Step(1.5f);  // halfway back
    // The second pass of a yoyo runs from 10 back to 0, so completing it lands on 0. With endless
    // loops there is no final pass to jump to.
    tween->Complete();
    EXPECT_NEAR(t->localPosition.x, 0, 1e-5);
    EXPECT_FALSE(tween->IsActive());
}

TEST_F(TweenTest, DestroyedTargetEndsItsTweensSilently) {
    auto* d = go->AddComponent<Dial>();
    int completed = 0;
    int updates = 0;
    // The endless loop makes sure the tween can't finish by itself, so only the loss of its target
    // can end it.
    auto tween = TweenDial(d, 1, 1)->SetLoops(-1)->OnComplete([&] { ++completed; })->OnUpdate([&] { ++updates; });
    app.Step(0.1f);
    int writes = d->writes;
    EXPECT_GT(writes, 0);
    GameObject::Destroy(go);
    app.Step(0.1f);  // Update still sees the object; it goes at the end of the frame
    // The count is taken after the frame in which the object was destroyed, because an update in
    // that frame is still allowed.
    int updatesBefore = updates;
    app.Step(0.1f);
    app.Step(0.1f);
    EXPECT_EQ(updates, updatesBefore);
    EXPECT_EQ(completed, 0);
    EXPECT_FALSE(tween->IsActive());
    EXPECT_EQ(Tweens::ActiveCount(), 0);
    // Completing a tween of a destroyed target must not write either.
    tween->Complete();
    EXPECT_EQ(completed, 0);
}

TEST_F(TweenTest, SpinningTweenOfAnObjectDestroyedAfterTwoAndAHalfSeconds) {
    // FastBeyond360 keeps the full turn; taken the short way, a turn of 360 degrees would be no
    // movement at all. The restart loop begins again from 0 on each pass, so 2.5 s read as 180 and
    // not 900.
    DOLocalRotate(t, {0, 0, 360}, 1, RotateMode::FastBeyond360)->SetEase(Ease::Linear)->SetLoops(-1);
    app.RunFor(2.5, 0.05f);
    EXPECT_NEAR(t->localEulerAngles.z, 180, 1e-2) << "two and a half turns";
    GameObject::Destroy(go);
    app.Step();
    EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(TweenTest, FastRotationTakesTheShortWayRound) {
    t->localEulerAngles = {0, 0, 350};
    // From 350 to 10 the short way is 20 degrees forward, not 340 back. The stored angle isn't
    // wrapped, so it passes 360 and ends at 370.
    DOLocalRotate(t, {0, 0, 10}, 1)->SetEase(Ease::Linear);
    app.Step(0.5f);
    EXPECT_NEAR(t->localEulerAngles.z, 360, 1e-3);
    app.Step(0.5f);
    EXPECT_NEAR(t->localEulerAngles.z, 370, 1e-3);
}

TEST_F(TweenTest, UnscaledTweensRunWhileTheGameTimeStands) {
    app.SetTimeScale(0);
    // SetUpdate(true) puts this tween on unscaled time; the one on the other object stays on game
    // time.
    DOLocalMoveX(t, 10, 1)->SetEase(Ease::Linear)->SetUpdate(true);
    GameObject* other = GameObject::Create("other");
    DOLocalMoveX(other->transform(), 10, 1)->SetEase(Ease::Linear);
    app.Step(0.5f);
    EXPECT_NEAR(t->localPosition.x, 5, 1e-5);
    EXPECT_EQ(other->transform()->localPosition.x, 0);
    app.SetTimeScale(0.5f);
    // The unscaled tween gets its second half second and finishes. At scale 0.5 the other gets
    // 0.25 s, a quarter of its way to 10.
    app.Step(0.5f);
    EXPECT_NEAR(t->localPosition.x, 10, 1e-5);
    EXPECT_NEAR(other->transform()->localPosition.x, 2.5f, 1e-5);
}

TEST_F(TweenTest, BlendableScaleCombinesAndEachRestartTakesBackItsShare) {
    // Both tweens write the same scale at once, so each may add only its own change and not set
    // the whole value.
    DOBlendableScaleBy(t, {0.5f, 0.5f, 0.5f}, 1)->SetEase(Ease::Linear)->SetLoops(-1);
    DOBlendableScaleBy(t, {1, 0, 0}, 2)->SetEase(Ease::Linear);
    app.Step(0.5f);
    EXPECT_NEAR(t->localScale.x, 1 + 0.25f + 0.25f, 1e-5);
    EXPECT_NEAR(t->localScale.y, 1.25f, 1e-5);
    // At 1.25 s the first tween is back to a quarter of 0.5, or 0.125, and the second has added
    // 1.25 / 2 = 0.625. Only the first touches y, which makes its restart visible alone.
    app.Step(0.75f);  // 1.25 s: the first restarted a quarter in
    EXPECT_NEAR(t->localScale.y, 1.125f, 1e-5);
    EXPECT_NEAR(t->localScale.x, 1 + 0.125f + 0.625f, 1e-5);
}

TEST_F(TweenTest, JumpHopsAboveThePathAndLandsOnTheEnd) {
    // Two hops of height 4 in 1 s take half a second each, so they peak at 0.25 s and 0.75 s while
    // x moves on evenly.
    DOLocalJump(t, {10, 0, 0}, 4, 2, 1)->SetEase(Ease::Linear);
    app.Step(0.25f);  // top of the first hop
    EXPECT_NEAR(t->localPosition.x, 2.5f, 1e-4);
    EXPECT_NEAR(t->localPosition.y, 4, 1e-4);
    app.Step(0.25f);  // between the hops
    EXPECT_NEAR(t->localPosition.y, 0, 1e-4);
    app.Step(0.5f);
    EXPECT_NEAR(t->localPosition.x, 10, 1e-4);
    EXPECT_NEAR(t->localPosition.y, 0, 1e-4);
}

TEST_F(TweenTest, ShakeStaysWithinItsStrengthAndEndsWhereItBegan) {
    t->localPosition = {5, 5, 0};
    DOShakePosition(t, 1, {2, 3, 0});
    bool moved = false;
    // 59 frames of 1/60 s stop just short of the 1 s duration, so each sample is taken while the
    // shake still runs.
    for (int i = 0; i < 59; ++i) {
        app.Step(1.0f / 60);
        Vec3 off = t->localPosition - Vec3{5, 5, 0};
        EXPECT_LE(std::fabs(off.x), 2 + 1e-4);
        EXPECT_LE(std::fabs(off.y), 3 + 1e-4);
        // A strength of 0 must leave the axis exactly alone, hence no tolerance.
        EXPECT_EQ(off.z, 0);
        moved = moved || off.Length() > 0.1f;
    }
    EXPECT_TRUE(moved);
    // This step passes the end, where the position has to return to the start and not keep the
    // last offset.
    app.Step(0.1f);
    EXPECT_NEAR(t->localPosition.x, 5, 1e-5);
    EXPECT_NEAR(t->localPosition.y, 5, 1e-5);
}

TEST_F(TweenTest, CallbacksMayKillAndStartTweensAndAThrowingOneIsContained) {
    LogCapture log;
    auto a = DOLocalMoveX(t, 10, 1);
    GameObject* other = GameObject::Create("other");
    Transform* o = other->transform();
    TweenPtr chained;
    DOLocalMoveY(t, 10, 0.5f)->OnComplete([&] {
        // The kill happens while the manager is still stepping its tweens, and it removes one that
        // may not have had its turn yet.
        Tweens::Kill(t);  // includes `a` and this very tween
        chained = DOLocalMoveZ(o, 10, 1)->SetEase(Ease::Linear);
    });
    // Ends in the same step as the callback above, so the exception is raised in the middle of the
    // manager's work and must not stop it.
    DOScale(o, 3, 0.5f)->OnComplete([] { throw std::runtime_error("boom"); });
    app.Step(0.5f);
    EXPECT_FALSE(a->IsActive());
    ASSERT_TRUE(chained);
    EXPECT_EQ(o->localPosition.z, 0) << "a tween made in a callback starts next frame";
    app.Step(0.5f);
    EXPECT_NEAR(o->localPosition.z, 5, 1e-5);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "boom"));
    // Only the chained tween is left: the tweens of t were killed, and the scale ended in spite of
    // its throwing callback.
    EXPECT_EQ(Tweens::ActiveCount(), 1);
}

TEST_F(TweenTest, SequenceRunsChildrenOnOneTimeLine) {
    std::vector<std::string> events;
    auto seq = Sequence::Create();
    // The time line is: x to 10 from 0 to 1 s, the scale joined at 0 because Join shares the start
    // of the last appended tween, the callback at 1 s, a pause until 1.5 s, and x back to 0 until
    // 2.5 s.
    seq->Append(DOLocalMoveX(t, 10, 1)->SetEase(Ease::Linear)->OnComplete([&] { events.push_back("x"); }));
    seq->Join(DOScale(t, 2, 0.5f)->SetEase(Ease::Linear));
    seq->AppendCallback([&] { events.push_back("cb"); });
    seq->AppendInterval(0.5f);
    seq->Append(DOLocalMoveX(t, 0, 1)->SetEase(Ease::Linear));
    seq->OnComplete([&] { events.push_back("done"); });
    EXPECT_FLOAT_EQ(seq->Duration(), 2.5f);
    EXPECT_EQ(Tweens::ActiveCount(), 1) << "children belong to the sequence";

    app.Step(0.5f);
    EXPECT_NEAR(t->localPosition.x, 5, 1e-4);
    EXPECT_NEAR(t->localScale.x, 2, 1e-4);
    app.Step(0.75f);  // 1.25: in the interval
    EXPECT_NEAR(t->localPosition.x, 10, 1e-4);
    // The step jumped from 0.5 s over the end of the first move, so the move's completion and the
    // callback, both due at 1 s, run in the order they were added.
    EXPECT_EQ(events, (std::vector<std::string>{"x", "cb"}));
    app.Step(0.75f);  // 2.0: halfway back, starting from 10
    EXPECT_NEAR(t->localPosition.x, 5, 1e-4);
    app.Step(0.5f);
    EXPECT_NEAR(t->localPosition.x, 0, 1e-4);
    EXPECT_EQ(events, (std::vector<std::string>{"x", "cb", "done"}));
    EXPECT_FALSE(seq->IsActive());
}

TEST_F(TweenTest, LoopingSequenceRewindsAndPlaysItsCallbacksEachPass) {
    int calls = 0;
    auto seq = Sequence::Create();
    seq->Append(DOLocalMoveX(t, 10, 1)->SetEase(Ease::Linear));
    seq->Append(DOLocalMoveY(t, 10, 1)->SetEase(Ease::Linear));
    seq->AppendCallback([&] { ++calls; });
    // One pass lasts 2 s, so the two passes end at 4 s.
    seq->SetLoops(2);
    app.Step(1.5f);
    EXPECT_NEAR(t->localPosition.x, 10, 1e-4);
    EXPECT_NEAR(t->localPosition.y, 5, 1e-4);
    app.Step(1.0f);  // 2.5: second pass, both back at their start and x halfway
    // The callback sits at the very end of the pass and must run although the step from 1.5 s to
    // 2.5 s crosses into the next one.
    EXPECT_EQ(calls, 1);
    EXPECT_NEAR(t->localPosition.x, 5, 1e-4);
    EXPECT_NEAR(t->localPosition.y, 0, 1e-4);
    // At 4.5 s the sequence is over. The callback has run once for each pass, and the last pass
    // keeps its end values.
    app.Step(2.0f);
    EXPECT_EQ(calls, 2);
    EXPECT_NEAR(t->localPosition.y, 10, 1e-4);
}

TEST(TweenApp, EachAppHasItsOwnManager) {
    {
        App first;
        GameObject* go = GameObject::Create("a");
        // An endless tween can't finish by itself, so it is still active when the App goes out of
        // scope.
        DOLocalMoveX(go->transform(), 1, 10)->SetLoops(-1);
        EXPECT_EQ(Tweens::ActiveCount(), 1);
    }
    App second;
    // No manager exists yet in the second App: it is made when the first tween needs it, and
    // nothing is carried over from the first App.
    EXPECT_EQ(AnimManager::Find(), nullptr);
    EXPECT_EQ(Tweens::ActiveCount(), 0);
    GameObject* go = GameObject::Create("b");
    DOLocalMoveX(go->transform(), 1, 1)->SetEase(Ease::Linear);
    second.Step(0.5f);
    EXPECT_NEAR(go->transform()->localPosition.x, 0.5f, 1e-5);
    // The manager object survives a single scene load.
    second.Scenes().Register("Next", [](Scene&) {});
    second.Scenes().LoadScene("Next");
    second.Step(0.1f);
    EXPECT_NE(AnimManager::Find(), nullptr);
}

TEST(TweenApp, WithoutAnAppATweenIsInactive) {
    LogCapture log;
    // Creation still returns a usable handle and not null, so callers can go on chaining without a
    // check.
    auto tween = Tweens::To<float>([] { return 0.0f; }, [](float) {}, 1.0f, 1.0f);
    EXPECT_FALSE(tween->IsActive());
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "without a running App"));
}

TEST_F(TweenTest, YoyoSequenceRunsBackThroughItsChildren) {
    auto seq = Sequence::Create();
    seq->Append(DOLocalMoveX(t, 10, 1)->SetEase(Ease::Linear));
    seq->Append(DOLocalMoveY(t, 10, 1)->SetEase(Ease::Linear));
    seq->SetLoops(2, LoopType::Yoyo);
    app.Step(1.5f);
    EXPECT_NEAR(t->localPosition.y, 5, 1e-4);
    // At 2.5 s the pass has run back 0.5 s from the end, which mirrors to 1.5 s on the time line.
    app.Step(1.0f);  // back pass, a quarter in: the same point as 1.5 forward
    EXPECT_NEAR(t->localPosition.x, 10, 1e-4);
    EXPECT_NEAR(t->localPosition.y, 5, 1e-4);
    // At 3.5 s the mirrored time is 0.5 s. The y move starts at 1 s, so it must be wound fully
    // back even though no step landed on its start.
    app.Step(1.0f);  // past the second child's start: it is back at its start
    EXPECT_NEAR(t->localPosition.y, 0, 1e-4);
    EXPECT_NEAR(t->localPosition.x, 5, 1e-4);
    // 4.5 s is past the end of both passes. A yoyo with an even number of passes rests at the
    // start values.
    app.Step(1.0f);
    EXPECT_NEAR(t->localPosition.x, 0, 1e-4);
    EXPECT_FALSE(seq->IsActive());
}
