/*
 * Runs CommonAnimationNew through hand-stepped frames and checks in which order, on which frame
 * and at which position its tracks end. A kind, such as position or alpha, has its own list of
 * tracks, which play one after another as a chain, while chains of different kinds run side by
 * side. The fixture makes position tracks whose end callbacks append to a shared list; a test
 * plays them, advances the app and reads the list or the object's state back. The last two tests
 * copy objects through engine::Templates and compare the copies with their source.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "engine/canvas/CanvasGroup.h"
#include "engine/canvas/Image.h"
#include "engine/canvas/RectTransform.h"
#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "engine/core/Templates.h"
#include "engine/core/Transform.h"
#include "ui/animation/CommonAnimation.h"
#include "ui/animation/CommonAnimationNew.h"

using engine::Vec3;
using ::testing::ElementsAre;
using ::testing::Pair;


namespace {

// A power of two, so sums of frame times are exact and positions can be compared with ==.
constexpr float kDt = 0.25f;

// app is declared first, so it exists before the constructor body creates the object and outlives
// the other members. Position is switched on by default; tests that need it off clear the flag.
class CommonAnimationNewTest : public ::testing::Test {
protected:
    CommonAnimationNewTest() {
        object = engine::GameObject::Create("Animated");
        anim = object->AddComponent<CommonAnimationNew>();
        anim->point = true;
    }
    long Frame() const { return static_cast<long>(app.time().frameCount); }
    float X() const { return object->transform()->localPosition.x; }
    // A position track from x = a to x = b that notes its id when a pass ends.
    std::shared_ptr<CommonAnimationPoint> Track(int id, float a, float b, float time = 0.25f, float delay = 0) {
        auto t = std::make_shared<CommonAnimationPoint>();
        t->pointList = {Vec3(a, 0, 0), Vec3(b, 0, 0)};
        t->playTime = time;
        t->delayTime = delay;
        // The id is captured by value because the parameter is gone by the time the callback runs.
        t->endAction = [this, id] { ends.emplace_back(id, Frame()); };
        return t;
    }
    std::vector<int> EndIds() const {
        std::vector<int> ids;
        for (auto& e : ends) ids.push_back(e.first);
        return ids;
    }

    engine::App app;
    engine::GameObject* object = nullptr;
    CommonAnimationNew* anim = nullptr;
    std::vector<std::pair<int, long>> ends;
};

TEST_F(CommonAnimationNewTest, AChainPlaysItsTracksInTurnEachAfterItsOwnDelay) {
    anim->pointAnimationList = {Track(1, 0, 10, 0.5f), Track(2, 10, 20, 0.5f, 0.5f), Track(3, 20, 30, 0.5f, 0.25f)};
    std::vector<long> lastEnds;
    anim->lastEndAction = [&] { lastEnds.push_back(Frame()); };
    anim->PlayAll();
    // Counts chains, not tracks: three tracks of one kind make 1.
    EXPECT_EQ(anim->currentPlayingCount, 1);
    // Twelve frames, five more than the chain needs, so a second lastEndAction or a stray restart
    // would show up in the lists.
    app.RunFor(3, kDt);
    // Track 1 takes frames 1-2; track 2 waits 0.5 s (frames 3, 4) and runs
    // 4-5; track 3 waits 0.25 s and runs 6-7.
    EXPECT_THAT(ends, ElementsAre(Pair(1, 2), Pair(2, 5), Pair(3, 7)));
    EXPECT_THAT(lastEnds, ElementsAre(7));
    EXPECT_EQ(X(), 30);
    EXPECT_EQ(anim->currentPlayingCount, 0);
}

// A track lasts one frame here, so nine frames give nine ends. With ping-pong the chain turns at
// its ends and the track there plays twice in a row: 1 2 3, 3 2 1, 1 2 3.
TEST_F(CommonAnimationNewTest, LoopingChainsRestartAtTheFirstTrackOrTurnWithPingPong) {
    struct Case {
        bool pingPong;
        std::vector<int> order;
    };
    for (const Case& c : {Case{true, {1, 2, 3, 3, 2, 1, 1, 2, 3}}, Case{false, {1, 2, 3, 1, 2, 3, 1, 2, 3}}}) {
        SCOPED_TRACE(c.pingPong);
        ends.clear();
        anim->isLoop = true;
        anim->isPingPong = c.pingPong;
        // Set again so that a case does not depend on the direction the one before left behind.
        anim->isFoward = true;
        anim->pointAnimationList = {Track(1, 0, 10), Track(2, 10, 20), Track(3, 20, 30)};
        anim->PlayAll();
        app.RunFor(9 * kDt, kDt);
        EXPECT_EQ(EndIds(), c.order);
    }
}

// This is the flag of a single track, separate from the chain's isPingPong. Without a loop one
// PlayAll makes one pass; the turned direction is kept in the track's foward and takes effect at
// the next PlayAll. The positions run 5, 10, then 5, 0.
TEST_F(CommonAnimationNewTest, APingPongTrackRunsBackwardTheNextTimeItPlays) {
    auto track = Track(1, 0, 10, 0.5f);
    track->pingPong = true;
    anim->pointAnimationList = {track};
    anim->PlayAll();
    app.Step(kDt);
    EXPECT_EQ(X(), 5);
    app.Step(kDt);
    EXPECT_EQ(X(), 10);
    EXPECT_FALSE(track->foward);
    anim->PlayAll();
    EXPECT_EQ(X(), 10);  // starts from its last keyframe
    app.Step(kDt);
    EXPECT_EQ(X(), 5);
    app.Step(kDt);
    EXPECT_EQ(X(), 0);
    EXPECT_TRUE(track->foward);
}

TEST_F(CommonAnimationNewTest, PlayWithAnIndexPlaysOneTrackAndMinusOneTheWholeList) {
    anim->pointAnimationList = {Track(1, 0, 10), Track(2, 10, 20), Track(3, 20, 30)};
    // The index counts from 0, so 1 picks the track with id 2, and play does not go on to the
    // third.
    anim->PlayPoint(1);
    app.RunFor(1, kDt);
    EXPECT_EQ(EndIds(), (std::vector<int>{2}));
    ends.clear();
    anim->PlayPoint(-1);
    app.RunFor(1, kDt);
    EXPECT_EQ(EndIds(), (std::vector<int>{1, 2, 3}));
    ends.clear();
    anim->PlayPoint(3);  // outside the list: nothing
    anim->point = false;
    anim->PlayPoint(0);  // kind disabled: nothing
    app.RunFor(1, kDt);
    EXPECT_TRUE(ends.empty());
    EXPECT_EQ(anim->RunningCount(), 0);
}

TEST_F(CommonAnimationNewTest, TracksWithFewerThanTwoKeyframesAreLeftOutOfTheChain) {
    auto single = Track(2, 0, 0);
    // One keyframe gives no segment to move along. The chain goes from track 1 straight to track
    // 3, and the skipped track's endAction does not run.
    single->pointList.resize(1);
    anim->pointAnimationList = {Track(1, 0, 10), single, Track(3, 20, 30)};
    anim->PlayAll();
    app.RunFor(1, kDt);
    EXPECT_EQ(EndIds(), (std::vector<int>{1, 3}));
}

// Switching enabled off and on is what triggers the automatic start. With isAutoPlay unset, the
// autoPlay flags of the tracks decide: none set starts nothing, while the first and third set make
// a chain of those two.
TEST_F(CommonAnimationNewTest, EnablingWithoutAutoPlayChainsOnlyTheTracksMarkedAutoPlay) {
    anim->pointAnimationList = {Track(1, 0, 10), Track(2, 10, 20), Track(3, 20, 30)};
    anim->set_enabled(false);
    anim->set_enabled(true);
    EXPECT_EQ(anim->RunningCount(), 0);
    anim->pointAnimationList[0]->autoPlay = true;
    anim->pointAnimationList[2]->autoPlay = true;
    anim->set_enabled(false);
    anim->set_enabled(true);
    app.RunFor(1, kDt);
    EXPECT_EQ(EndIds(), (std::vector<int>{1, 3}));
}

// Disabling ends the routine but leaves currentPlayingCount at 1, as if the play were still under
// way. Enabling then neither restarts, in spite of isAutoPlay, nor resumes, and x stays at 10 *
// 0.25 / 2 = 1.25.
TEST_F(CommonAnimationNewTest, WithPlayOnDisableEnablingMidPlayStartsNothing) {
    anim->pointAnimationList = {Track(1, 0, 10, 2)};
    anim->isAutoPlay = true;
    anim->isPlayOnDisable = true;
    anim->PlayAll();
    app.Step(kDt);
    anim->set_enabled(false);
    EXPECT_EQ(anim->RunningCount(), 0);
    EXPECT_EQ(anim->currentPlayingCount, 1);
    float held = X();
    anim->set_enabled(true);
    app.RunFor(1, kDt);
    EXPECT_EQ(anim->RunningCount(), 0);
    EXPECT_EQ(X(), held);
}

// Two kinds give two chains, hence a RunningCount of 2. Stop must reach chains that Pause is
// holding; they are gone after the next frame, with x left at 2.5, no endAction called and isStop
// still set. CommonAnimation differs: its Stop goes back to the first keyframe and leaves isStop
// cleared.
TEST_F(CommonAnimationNewTest, StopWhilePausedEndsEveryChainWithoutReset) {
    anim->scale = true;
    anim->pointAnimationList = {Track(1, 0, 10, 2)};
    auto scale = std::make_shared<CommonAnimationScale>();
    scale->scaleList = {Vec3(1, 1, 1), Vec3(2, 2, 2)};
    scale->playTime = 2;
    anim->scaleAnimationList = {scale};
    anim->PlayAll();
    app.RunFor(0.5, kDt);
    ASSERT_EQ(anim->RunningCount(), 2);
    float held = X();
    anim->Pause();
    app.RunFor(0.5, kDt);
    EXPECT_EQ(X(), held);
    anim->Stop();
    app.Step(kDt);
    EXPECT_EQ(anim->RunningCount(), 0);
    EXPECT_EQ(X(), held);
    EXPECT_TRUE(anim->isStop);
    EXPECT_TRUE(ends.empty());
}

// The first play has reached x = 5 when it is replaced. The new chain starts over from 0 and moves
// 2.5 a frame. Replaced chains must end silently: lastEndAction runs once in total, for the chain
// that gets to its end.
TEST_F(CommonAnimationNewTest, PlayAllAgainReplacesTheRunningChains) {
    anim->pointAnimationList = {Track(1, 0, 10, 1), Track(2, 10, 20, 1)};
    int lastEnds = 0;
    anim->lastEndAction = [&] { ++lastEnds; };
    anim->PlayAll();
    app.RunFor(0.5, kDt);
    for (int i = 0; i < 3; ++i) anim->PlayAll();  // as every drag of a page does
    EXPECT_EQ(anim->RunningCount(), 1);
    EXPECT_EQ(anim->currentPlayingCount, 1);
    std::vector<float> xs;
    for (int i = 0; i < 4; ++i) {
        app.Step(kDt);
        xs.push_back(X());
    }
    EXPECT_THAT(xs, ElementsAre(2.5f, 5, 7.5f, 10));
    app.RunFor(2, kDt);
    EXPECT_EQ(EndIds(), (std::vector<int>{1, 2}));
    EXPECT_EQ(lastEnds, 1);
}

// With a zero time step and a zero duration, progress would be 0 / 0, which is NaN. The track has
// to jump to the end of a segment instead, one segment a frame: 10, then 20. The endAction runs
// once for the track, not once per segment.
TEST_F(CommonAnimationNewTest, ZeroDurationWithAZeroTimeScaleJumpsWithoutNaN) {
    app.SetTimeScale(0);
    anim->pointAnimationList = {Track(1, 0, 10, 0)};
    anim->pointAnimationList[0]->pointList.push_back(Vec3(20, 0, 0));
    anim->PlayAll();
    app.Step(kDt);
    EXPECT_EQ(X(), 10);
    app.Step(kDt);
    EXPECT_EQ(X(), 20);
    EXPECT_TRUE(std::isfinite(X()));
    EXPECT_EQ(EndIds(), (std::vector<int>{1}));
}

// Alpha is written to a CanvasGroup, so PlayAll adds one where the object has none, and it is gone
// again after the chain ends. A group that was there before has to survive with the last alpha in
// it, so the two cases must be told apart when the chain ends.
TEST_F(CommonAnimationNewTest, AlphaTrackRemovesOnlyTheCanvasGroupItAdded) {
    anim->point = false;
    anim->alpha = true;
    auto fade = std::make_shared<CommonAnimationAlpha>();
    fade->alphaList = {0, 1};
    fade->playTime = 0.25f;
    anim->alphaAnimationList = {fade};
    anim->PlayAll();
    ASSERT_NE(object->GetComponent<engine::CanvasGroup>(), nullptr);
    // PlayAll writes the first keyframe at once, before a frame is stepped.
    EXPECT_EQ(object->GetComponent<engine::CanvasGroup>()->alpha(), 0);
    app.RunFor(0.5, kDt);
    EXPECT_EQ(object->GetComponent<engine::CanvasGroup>(), nullptr);

    auto* own = object->AddComponent<engine::CanvasGroup>();
    anim->PlayAll();
    app.RunFor(0.5, kDt);
    EXPECT_EQ(object->GetComponent<engine::CanvasGroup>(), own);
    EXPECT_EQ(own->alpha(), 1);
}

TEST_F(CommonAnimationNewTest, BackInitResetsTheFirstTrackAndDisableHidesTheObject) {
    anim->pointAnimationList = {Track(1, 0, 10), Track(2, 10, 20)};
    anim->isBackInit = true;
    anim->isDisappear = true;
    // Disable hides the object without destroying it, so its position and active flag can still be
    // read afterwards.
    anim->disType = CommonAnimationNew::DisappearType::Disable;
    anim->PlayAll();
    app.RunFor(1, kDt);
    // This is where the whole chain began; the start of the last track would be 10.
    EXPECT_EQ(X(), 0);
    EXPECT_FALSE(object->activeSelf());
}

TEST_F(CommonAnimationNewTest, ColourSizeAndFillTracksDriveTheirTargets) {
    auto* rt = engine::EnsureRectTransform(object);
    auto* image = object->AddComponent<engine::Image>();
    anim->point = false;
    anim->color = anim->size = anim->fillAmount = true;
    // playTime is left at its default in these three tracks, and the halfway values after 0.5 s
    // show that it is 1 s: red to green gives (0.5, 0.5, 0), the size (20, 10) and the fill 0.5.
    auto colour = std::make_shared<CommonAnimationColor>();
    colour->colorList = {engine::Color(1, 0, 0, 1), engine::Color(0, 1, 0, 1)};
    auto size = std::make_shared<CommonAnimationSize>();
    size->sizeList = {engine::Vec2(0, 0), engine::Vec2(40, 20)};
    auto fill = std::make_shared<CommonAnimationFillAmount>();
    fill->fillAmountList = {1, 0};
    anim->colorAnimationList = {colour};
    anim->sizeAnimationList = {size};
    anim->fillAmountAnimationList = {fill};
    anim->PlayAll();
    app.RunFor(0.5, kDt);
    EXPECT_EQ(image->color(), engine::Color(0.5f, 0.5f, 0, 1));
    EXPECT_EQ(rt->sizeDelta(), engine::Vec2(20, 10));
    EXPECT_EQ(image->fillAmount(), 0.5f);
}

}  // namespace

namespace {

// Tracks are held by shared_ptr, so a plain member copy would leave both components on the same
// track objects. One ping-pong pass of the copy turns its own track; with a shared one the
// source's foward would turn too.
TEST_F(CommonAnimationNewTest, ACopiedObjectGetsTracksOfItsOwn) {
    anim->pointAnimationList = {Track(1, 0, 10, 0.5f)};
    anim->pointAnimationList[0]->pingPong = true;
    anim->isLoop = true;
    engine::GameObject* copy = engine::Templates::Instantiate(*object, nullptr);
    auto* copied = copy->GetComponent<CommonAnimationNew>();
    ASSERT_NE(copied, nullptr);
    ASSERT_EQ(copied->pointAnimationList.size(), 1u);
    EXPECT_NE(copied->pointAnimationList[0], anim->pointAnimationList[0]);
    EXPECT_TRUE(copied->isLoop && copied->point);
    copied->PlayAll();
    // Two frames complete one pass, so the copy is read at x = 10 before the loop sends it back.
    app.RunFor(0.5, kDt);
    EXPECT_EQ(copy->transform()->localPosition.x, 10);
    EXPECT_EQ(X(), 0);  // the original's object is not driven
    EXPECT_TRUE(anim->pointAnimationList[0]->foward);
}

// CommonAnimation keeps keyframes and durations in its own fields rather than in track objects, so
// values are compared here and not pointers.
TEST(CommonAnimationClone, SettingsAndKeyframesAreCopied) {
    engine::App app;
    auto* anim = engine::GameObject::Create("A")->AddComponent<CommonAnimation>();
    anim->point = true;
    anim->pointList = {Vec3(0, 0, 0), Vec3(4, 0, 0)};
    anim->pointTime = 3;
    anim->isPingPong = true;
    engine::GameObject* copy = engine::Templates::Instantiate(*anim->gameObject(), nullptr);
    auto* copied = copy->GetComponent<CommonAnimation>();
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->pointList, anim->pointList);
    EXPECT_EQ(copied->pointTime, 3);
    EXPECT_TRUE(copied->isPingPong && copied->point);
}

}  // namespace
