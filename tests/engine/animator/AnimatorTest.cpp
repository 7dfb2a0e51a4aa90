/*
 * Checks keyframe curves, the clip player Animation and the state machine Animator on a small
 * object tree. Clips built in code move the parent and fade its child; tests step the App in
 * tenths of a second and read the pose back from the components. Events fired by the clips end up
 * in a listener on the same object, whose list shows both their order and their number. Animator
 * tests also watch which triggers are used up and which stay set.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/animator/Animation.h"
#include "engine/animator/Animator.h"
#include "engine/canvas/CanvasGroup.h"
#include "engine/canvas/RectTransform.h"
#include "engine/core/App.h"
#include "engine/core/GameObject.h"

using namespace engine;

namespace {

// Notes what the clips tell it, as the mole objects do.
class Listener : public Component, public AnimationEventReceiver {
public:
    // Function names in the order they were fired, repeats included.
    std::vector<std::string> heard;
    void OnAnimationEvent(const std::string& function) override { heard.push_back(function); }
};

// A one second clip whose numbers are easy to read back: Y is 100 times the seconds played, and
// the child's alpha falls from 1 to 0 in the first half second, then holds 0. The empty path means
// the animated object itself, "Glow" its child of that name.
std::shared_ptr<AnimationClip> Rise(const std::string& name, WrapMode mode = WrapMode::Once) {
    auto clip = std::make_shared<AnimationClip>(name, mode);
    clip->SetCurve("", AnimatedProperty::PositionY, {{0, 0}, {1, 100}});
    clip->SetCurve("Glow", AnimatedProperty::Alpha, {{0, 1}, {0.5f, 0}});
    return clip;
}

// The parent and child match the paths used by Rise. The listener sits on the object that gets the
// Animation or Animator, which is where the events arrive.
class AnimatorTest : public ::testing::Test {
protected:
    AnimatorTest() {
        go = GameObject::Create("Item");
        EnsureRectTransform(go);
        glow = GameObject::Create("Glow", go);
        EnsureRectTransform(glow);
        listener = go->AddComponent<Listener>();
    }
    // Relies on the constructor having given go a RectTransform; otherwise the cast yields null.
    float Y() const { return dynamic_cast<RectTransform*>(go->transform())->anchoredPosition().y; }
    // The fixture adds no CanvasGroup, so a child without one counts as fully opaque.
    float GlowAlpha() const {
        auto* g = glow->GetComponent<CanvasGroup>();
        return g ? g->alpha() : 1;
    }
    // Runs whole steps of 0.1 s. Adding 0.5 rounds to the nearest count, so a product such as
    // 6.9999 still gives 7 steps instead of 6.
    void Run(float seconds) {
        for (int i = 0; i < int(seconds * 10 + 0.5f); ++i) app.Step(0.1f);
    }

    App app;
    GameObject* go = nullptr;
    GameObject* glow = nullptr;
    Listener* listener = nullptr;
};

}  // namespace

TEST(AnimationCurveTest, HoldsTheEndsAndRunsStraightBetweenKeys) {
    const AnimationCurve curve{{1, 10}, {0, 0}, {2, 0}};  // keys sorted on insert
    struct Case {
        float t, value;
    };
    // Before the first key and after the last the end values hold. Between keys it is a straight
    // line: at 1.5, halfway from 10 down to 0, the value is 5.
    for (auto c : std::vector<Case>{{-1, 0}, {0, 0}, {0.25f, 2.5f}, {1, 10}, {1.5f, 5}, {2, 0}, {9, 0}})
        EXPECT_FLOAT_EQ(curve.Evaluate(c.t), c.value) << c.t;
    EXPECT_FLOAT_EQ(curve.length(), 2);
    // A single key holds at every time, and a curve with no keys gives 0. The extra brackets keep
    // the macro from splitting the braces at their commas.
    EXPECT_FLOAT_EQ((AnimationCurve{{3, 7}}.Evaluate(0)), 7);
    EXPECT_FLOAT_EQ((AnimationCurve{}.Evaluate(1)), 0);
}

TEST_F(AnimatorTest, AnimationPlaysOnceAndHoldsItsLastPose) {
    auto* anim = go->AddComponent<Animation>();
    anim->AddClip(Rise("Up"));
    // Without a name the first clip added is played. An unknown name returns false and leaves the
    // playing clip alone, as the pose below shows.
    ASSERT_TRUE(anim->Play());
    EXPECT_FALSE(anim->Play("Missing"));
    Run(0.5f);
    EXPECT_TRUE(anim->isPlaying());
    EXPECT_NEAR(Y(), 50, 0.01);
    EXPECT_NEAR(GlowAlpha(), 0, 0.01);  // the child's curve
    // 1.5 s in total, past the 1 s clip: it stops, but Y stays at the last key.
    Run(1);
    EXPECT_FALSE(anim->isPlaying());
    EXPECT_NEAR(Y(), 100, 0.01);
}

TEST_F(AnimatorTest, PlayingAnotherClipStopsTheFirstAndRewindSampleShowTheStartAtOnce) {
    auto* anim = go->AddComponent<Animation>();
    anim->AddClip(Rise("Up"));
    auto down = std::make_shared<AnimationClip>("Down");
    down->SetCurve("", AnimatedProperty::PositionY, {{0, 0}, {1, -100}});
    anim->AddClip(down);
    anim->Play("Up");
    Run(0.5f);
    anim->Play("Up");  // already playing: goes on
    // 0.5 + 0.2 s gives 70; a restart by the second Play would have given 20.
    Run(0.2f);
    EXPECT_NEAR(Y(), 70, 0.01);
    anim->Play("Down");
    EXPECT_TRUE(anim->IsPlaying("Down"));
    EXPECT_FALSE(anim->IsPlaying("Up"));
    Run(0.3f);
    EXPECT_NEAR(Y(), -30, 0.01);

    anim->Stop();
    anim->Rewind();  // nothing plays: the default clip ("Up", the first added)
    // Writes the pose without a step and without starting playback, so Y and alpha are back at
    // their first keys at once.
    anim->Sample();
    EXPECT_NEAR(Y(), 0, 0.01);
    EXPECT_NEAR(GlowAlpha(), 1, 0.01);
    EXPECT_FALSE(anim->isPlaying());

    anim->Play("Up");
    Run(0.8f);
    anim->Rewind();  // restarts the playing clip
    // Only the 0.1 s since the rewind counts: Y is 10, not 90.
    Run(0.1f);
    EXPECT_NEAR(Y(), 10, 0.01);
}

TEST_F(AnimatorTest, ALoopingClipFiresItsEventsOnEveryTurn) {
    auto clip = Rise("Flash", WrapMode::Loop);
    clip->AddEvent(0, "Start");
    // Lies between two 0.1 s steps, so it must fire when time passes over it, not only on an exact
    // hit.
    clip->AddEvent(0.55f, "Half");
    auto* anim = go->AddComponent<Animation>();
    anim->AddClip(clip);
    anim->Play();
    Run(2.5f);
    EXPECT_TRUE(anim->isPlaying());
    // Over 2.5 s the events fall at 0, 0.55, 1, 1.55 and 2; the next would be at 2.55.
    EXPECT_EQ(listener->heard, (std::vector<std::string>{"Start", "Half", "Start", "Half", "Start"}));
    EXPECT_NEAR(Y(), 50, 0.01);
}

TEST_F(AnimatorTest, TriggersWaitForTheirTransitionAndClipsEndIntoTheNextState) {
    auto show = Rise("Show");
    show->AddEvent(0, "BeginShowing");
    auto hide = std::make_shared<AnimationClip>("Hide");
    hide->SetCurve("", AnimatedProperty::PositionY, {{0, 100}, {0.5f, 0}});
    hide->AddEvent(0, "BeginHiding");
    auto controller = std::make_shared<AnimatorController>();
    // A transition with a trigger name waits for that trigger, one without is taken when the
    // state's clip ends. Idle is the first state added and, as entryState is left unset, the one
    // the animator begins in.
    controller->AddState("Idle", nullptr)
        .AddState("Showing", show)
        .AddState("Up", nullptr)
        .AddState("Hiding", hide)
        .AddTransition("Idle", "Showing", "Show")
        .AddTransition("Showing", "Up")  // at the clip's end
        .AddTransition("Up", "Hiding", "Hide")
        .AddTransition("Hiding", "Idle")
        .AddTransition("", "Hiding", "Hit");  // from any state
    auto* animator = go->AddComponent<Animator>();
    animator->controller = controller;
    app.Step(0.1f);
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Idle"));

    // "Hide" has no way out of Idle: it waits, set, until one opens.
    animator->SetTrigger("Hide");
    // Only "Show" leads out of Idle, so it is used up although "Hide" was set first.
    animator->SetTrigger("Show");
    app.Step(0.1f);
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Showing"));
    EXPECT_FALSE(animator->IsTriggerSet("Show"));
    EXPECT_TRUE(animator->IsTriggerSet("Hide"));
    // The step that entered Showing left the clip at its start, so these 0.5 s give Y = 50.
    Run(0.5f);
    EXPECT_EQ(listener->heard, (std::vector<std::string>{"BeginShowing"}));
    EXPECT_NEAR(Y(), 50, 0.01);
    Run(0.6f);  // the clip ends: Up, where the kept "Hide" is used
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Hiding"));
    EXPECT_FALSE(animator->IsTriggerSet("Hide"));
    // Hide lasts 0.5 s, so it ends in this run and leads back to Idle. Idle has no clip, so Y
    // keeps Hide's last value, 0.
    Run(0.7f);
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Idle"));
    EXPECT_EQ(listener->heard, (std::vector<std::string>{"BeginShowing", "BeginHiding"}));
    EXPECT_NEAR(Y(), 0, 0.01);

    // From any state, but never from the target into itself.
    animator->SetTrigger("Hit");
    app.Step(0.1f);
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Hiding"));
    // Hiding has played only a fraction of its 0.5 s, so the state cannot have been left and
    // entered again. The unused trigger stays set.
    animator->SetTrigger("Hit");
    app.Step(0.1f);
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Hiding"));
    EXPECT_TRUE(animator->IsTriggerSet("Hit"));
}

TEST_F(AnimatorTest, ACloneStartsAtTheEntryOfTheSharedController) {
    auto controller = std::make_shared<AnimatorController>();
    controller->AddState("A", nullptr).AddState("B", nullptr).AddTransition("A", "B", "Go");
    // Overrides the first state added. Nobody sets "Go", so B can be reached only as the entry.
    controller->entryState = "B";
    auto* animator = go->AddComponent<Animator>();
    animator->controller = controller;
    auto copy = animator->Clone();
    auto* cloned = dynamic_cast<Animator*>(copy.get());
    ASSERT_NE(cloned, nullptr);
    // Compares pointers: the clone shares the controller rather than copying it.
    EXPECT_EQ(cloned->controller, controller);
    app.Step(0.1f);
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("B"));
}
