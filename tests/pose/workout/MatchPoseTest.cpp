/*
 * Feeds poses to the matchers and checks when a hold starts, progresses, succeeds or breaks.
 * SetMatchFrame compares a pose with the JSON targets and may start or break a hold at once, while
 * stepping the app advances the hold towards its 3 s. After a success, frames are ignored for a
 * second, so the tests have to let that pause pass before expecting a new start. The remaining
 * tests cover the progress widget and StaticPoseMatch, which judges single poses without any hold.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/canvas/Image.h"
#include "engine/canvas/Text.h"
#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "pose/workout/MatchPose.h"
#include "pose/workout/MatchPoseProgress.h"
#include "pose/workout/StaticPoseMatch.h"
#include "WorkoutFixtures.h"

namespace Morvexa {
namespace {

using test::PoseAt;
using test::UserPoints;

// Shared by the tests through a pointer, so a test that needs a changed pose has to copy it first.
const PhotoSSIDataPtr kTarget = PoseAt(1.0f);
// The right forearm pointing elsewhere: that bone scores far below 0.63.
const PhotoSSIDataPtr kOtherPose = PoseAt(1.0f, UserPoints(0, 200.0f));

struct MatchLog {
    int starts = 0;
    int progress = 0;
    std::vector<bool> ends;
    float lastProgress = 0;
    float lastDuration = 0;

    // The handlers capture this log's address, so it must not be moved or destroyed while the
    // matcher can still raise events.
    void Attach(MatchPoseBase& m) {
        m.OnStartMatchEvent.Subscribe([this] { ++starts; });
        m.OnEndMatchEvent.Subscribe([this](bool ok) { ends.push_back(ok); });
        m.OnMatchProgressEvent.Subscribe([this](float held, float total) {
            ++progress;
            lastProgress = held;
            lastDuration = total;
        });
    }
};

class MatchPoseTest : public ::testing::Test {
protected:
    template <class T>
    T* Make(std::vector<std::string> targets = {kTarget->ToJsonString()}) {
        T* m = engine::GameObject::Create("matcher")->AddComponent<T>();
        m->_orgSSIData = std::move(targets);
        log.Attach(*m);
        return m;
    }

    // One pose per 0.05 s frame for `seconds`.
    void Hold(MatchPoseBase& m, const PhotoSSIDataPtr& pose, float seconds) {
        // Adding 0.5 rounds to the nearest frame; plain truncation could lose one when the
        // division lands just under a whole number.
        const int frames = static_cast<int>(seconds / 0.05f + 0.5f);
        for (int i = 0; i < frames; ++i) {
            m.SetMatchFrame(pose);
            app.Step(0.05f);
        }
    }

    void SetUp() override { app.RunFor(1.5, 0.05f); }  // past the pause after start-up

    engine::App app;
    MatchLog log;
};

TEST_F(MatchPoseTest, AThreeSecondHoldSucceedsOnceThenFramesAreIgnoredForASecond) {
    MatchPose* m = Make<MatchPose>();
    // 62 frames: about 60 make up the 3 s hold, with one either way allowed for float rounding of
    // the clock. The rest fall into the pause that follows the success.
    Hold(*m, kTarget, 3.1f);
    EXPECT_EQ(log.starts, 1);
    EXPECT_EQ(log.ends, std::vector<bool>{true});
    EXPECT_GE(log.progress, 59);
    EXPECT_LE(log.progress, 61);
    EXPECT_FLOAT_EQ(log.lastDuration, 3.0f);
    EXPECT_FALSE(m->IsHolding());
    EXPECT_EQ(m->MatchProgress(), 0.0f);
    EXPECT_NEAR(m->LastMatchSuccessTime(), app.time().time, 0.2);

    // With the 0.1 s left over from before, this ends about 0.9 s after the success; the next 0.4
    // s crosses the one-second mark.
    Hold(*m, kTarget, 0.8f);
    EXPECT_EQ(log.starts, 1) << "within a second of the success";
    Hold(*m, kTarget, 0.4f);
    EXPECT_EQ(log.starts, 2);
}

TEST_F(MatchPoseTest, APoseHeldForNineSecondsSucceedsTwice) {
    MatchPose* m = Make<MatchPose>();
    // 3 s hold, 1 s pause, 3 s hold, 1 s pause: the third hold starts at about 8 s and is still
    // running at 9 s.
    Hold(*m, kTarget, 9.0f);
    EXPECT_EQ(log.ends, (std::vector<bool>{true, true}));
    EXPECT_EQ(log.starts, 3);
    EXPECT_TRUE(m->IsHolding());
}

TEST_F(MatchPoseTest, AMissEndsTheHoldUnlessTheStartTimeHasPassed) {
    MatchPose* plain = Make<MatchPose>();
    Hold(*plain, kTarget, 2.5f);
    // The hold breaks inside this call; no app step is needed for the end event.
    plain->SetMatchFrame(kOtherPose);
    EXPECT_EQ(log.ends, std::vector<bool>{false});
    EXPECT_EQ(plain->MatchProgress(), 0.0f);
    EXPECT_FALSE(plain->IsHolding());

    // A log of its own, since the first matcher already reports to the shared one.
    MatchLog calibration;
    auto* withStart = engine::GameObject::Create("calibration")->AddComponent<MatchPoseWithStartTime>();
    withStart->_orgSSIData = {kTarget->ToJsonString()};
    calibration.Attach(*withStart);
    Hold(*withStart, kTarget, 2.5f);
    // The hold is at 2.5 s, past its 1 s start time, so these misses are tolerated and it runs on
    // to 3 s.
    Hold(*withStart, kOtherPose, 0.6f);
    EXPECT_EQ(calibration.ends, std::vector<bool>{true}) << "past 1 s only a lost pose ends the hold";

    // Before its start time a miss still ends the hold.
    app.RunFor(1.5, 0.05f);
    // The wait above outlasts the pause after the success. At 0.5 s the hold is still short of its
    // start time, so it can fail like a plain one.
    Hold(*withStart, kTarget, 0.5f);
    withStart->SetMatchFrame(kOtherPose);
    EXPECT_EQ(calibration.ends, (std::vector<bool>{true, false}));
}

TEST_F(MatchPoseTest, ALostPoseOrAPoseWithoutAnglesEndsEitherHold) {
    auto* withStart = Make<MatchPoseWithStartTime>();
    Hold(*withStart, kTarget, 2.0f);
    withStart->SetMatchFrame(nullptr);
    EXPECT_EQ(log.ends, std::vector<bool>{false});

    Hold(*withStart, kTarget, 2.0f);
    // A copy, because clearing the angles on kTarget itself would break the other tests.
    auto noAngles = std::make_shared<PhotoSSIData>(*kTarget);
    noAngles->angle.clear();
    withStart->SetMatchFrame(noAngles);
    EXPECT_EQ(log.ends, (std::vector<bool>{false, false}));
    withStart->SetMatchFrame(nullptr);  // no hold: nothing more
    EXPECT_EQ(log.ends.size(), 2u);
}

TEST_F(MatchPoseTest, TargetsAndBoneMasks) {
    // One frame is enough to start a hold, so each case sends a single pose and counts starts. Any
    // one matching target suffices, but an empty bone mask or an empty target list must not pass
    // as a match by default.
    struct Case {
        const char* name;
        std::vector<std::string> targets;
        EBones bones;
        int starts;
    };
    const Case cases[] = {
        {"one matching target", {kTarget->ToJsonString()}, EBones::FullBody, 1},
        {"the second target matches", {kOtherPose->ToJsonString(), kTarget->ToJsonString()}, EBones::FullBody, 1},
        {"no bones never match", {kTarget->ToJsonString()}, EBones::None, 0},
        {"no targets never match", {}, EBones::FullBody, 0},
        {"an unparsable target is skipped", {"not json", kTarget->ToJsonString()}, EBones::FullBody, 1},
    };
    for (const Case& c : cases) {
        MatchLog caseLog;
        auto* m = engine::GameObject::Create(c.name)->AddComponent<MatchPose>();
        m->_orgSSIData = c.targets;
        m->MatchBones = c.bones;
        caseLog.Attach(*m);
        m->SetMatchFrame(kTarget);
        EXPECT_EQ(caseLog.starts, c.starts) << c.name;
    }

    // Only the masked bones must match: the right forearm is off in kOtherPose.
    auto* legs = Make<MatchPose>();
    // The mask leaves out the forearm that differs, so kOtherPose matches. The shared log is still
    // at 0 here because the cases above used their own.
    legs->MatchBones = EBones::LeftBigLeg | EBones::RightBigLeg;
    legs->SetMatchFrame(kOtherPose);
    EXPECT_EQ(log.starts, 1);
}

TEST_F(MatchPoseTest, DisablingDropsTheHoldSilently) {
    MatchPose* m = Make<MatchPose>();
    Hold(*m, kTarget, 1.0f);
    // Disabling resets the hold without an end event, so a listener that reacts to failures hears
    // nothing. As there was no success, no pause applies and the next matching frame starts a new
    // hold.
    m->set_enabled(false);
    EXPECT_FALSE(m->IsHolding());
    EXPECT_EQ(m->MatchProgress(), 0.0f);
    EXPECT_TRUE(log.ends.empty());
    const int progressBefore = log.progress;
    app.Step(0.05f);
    EXPECT_EQ(log.progress, progressBefore);
    m->set_enabled(true);
    m->SetMatchFrame(kTarget);
    EXPECT_EQ(log.starts, 2);
}

TEST_F(MatchPoseTest, ProgressWidgetFillsAndCountsDown) {
    engine::GameObject* widget = engine::GameObject::Create("MatchPoseProgress");
    auto* progress = widget->AddComponent<MatchPoseProgress>();
    auto* fill = engine::GameObject::Create("Fill", widget)->AddComponent<engine::Image>();
    auto* text = engine::GameObject::Create("Time", widget)->AddComponent<engine::Text>();
    progress->ForntImg = fill;
    progress->TimeText = text;

    struct Case {
        float ctime, duration, fill;
        const char* text;
    };
    // The fill is ctime / duration limited to 0 to 1, and full for a zero duration. The text is
    // the duration minus the whole seconds elapsed, without a limit: 2.99 of 3 gives 3 - 2 = 1,
    // and 4 of 3 gives -1 while the fill stays at 1.
    const Case cases[] = {
        {1.4f, 3.0f, 0.46667f, "2"}, {0.0f, 3.0f, 0.0f, "3"}, {2.99f, 3.0f, 0.99667f, "1"},
        {4.0f, 3.0f, 1.0f, "-1"},    {-1.0f, 3.0f, 0.0f, "4"}, {1.0f, 0.0f, 1.0f, "-1"},
        {0.5f, 2.5f, 0.2f, "3"},  // 2.5 written without decimals, halves away from zero
    };
    for (const Case& c : cases) {
        progress->SetProseprogress(c.ctime, c.duration);
        EXPECT_NEAR(fill->fillAmount(), c.fill, 1e-4f) << c.ctime << "/" << c.duration;
        EXPECT_EQ(text->text(), c.text) << c.ctime << "/" << c.duration;
    }
    progress->Hide();
    EXPECT_FALSE(widget->activeSelf());
    progress->Show();
    EXPECT_TRUE(widget->activeSelf());
}

// Stores copies of the key points, so what was drawn stays on record even if the pose changes
// later.
struct RecordingDrawer : IBonesDrawer {
    std::vector<std::vector<KeyPoint>> drawn;
    std::vector<std::pair<bool, bool>> flips;
    int colourings = 0;
    void Draw(const std::vector<KeyPoint>& keypoints, bool flipX, bool flipY) override {
        drawn.push_back(keypoints);
        flips.emplace_back(flipX, flipY);
    }
    void SetBoneScoreColor(const AnglesScore&) override { ++colourings; }
};

TEST_F(MatchPoseTest, StaticPoseMatchUsesTheLinearScoreOverTheChosenBones) {
    RecordingDrawer src, dst;
    auto* match = engine::GameObject::Create("static")->AddComponent<StaticPoseMatch>();
    match->SrcDrow = &src;
    match->DstDrow = &dst;
    match->_dstPoseJson = kTarget->ToJsonString();
    // Despite its name this parses _dstPoseJson and draws the target on DstDrow, so both must be
    // set first.
    match->LoadSrcPhotoSSI();
    ASSERT_NE(match->dstPhotoSSI(), nullptr);
    ASSERT_EQ(dst.drawn.size(), 1u);
    EXPECT_EQ(dst.flips[0], std::make_pair(true, true));

    EXPECT_TRUE(match->Match(kTarget));
    // A missing pose is a plain non-match and draws nothing, which is why the source count stays
    // at 1.
    EXPECT_FALSE(match->Match(nullptr));
    EXPECT_EQ(src.drawn.size(), 1u);
    EXPECT_EQ(src.colourings, 1);

    // A 90-degree leg change scores 0.5 on the linear scale: the upper body
    // still matches at 0.7, the full body does not.
    std::vector<KeyPoint> points = UserPoints();
    // Level with point 9, the shin lies at 90 degrees to its usual direction, which changes the
    // leg only.
    points[10].Position = {points[9].Position.x + 0.2f, points[9].Position.y, 0};  // right shin sideways
    const PhotoSSIDataPtr bentLeg = PoseAt(1.0f, points);
    EXPECT_TRUE(match->Match(bentLeg));
    match->FullBody = true;
    EXPECT_FALSE(match->Match(bentLeg));

    auto* control = engine::GameObject::Create("control")->AddComponent<StaticPoseMatchControl>();
    control->poses = {match};
    control->Ins_OnPhotoPose(kTarget);
    // One draw for the first match, two for the bent leg and one through the control; a failed
    // match is drawn as well.
    EXPECT_EQ(src.drawn.size(), 4u);

    engine::LogCapture capture;
    // Valid JSON, but an array instead of an object. The failed load leaves no target rather than
    // keeping the earlier one, so even kTarget no longer matches.
    match->_dstPoseJson = "[1, 2]";
    match->LoadSrcPhotoSSI();
    EXPECT_EQ(match->dstPhotoSSI(), nullptr);
    EXPECT_FALSE(match->Match(kTarget));
    EXPECT_TRUE(capture.Contains(engine::LogLevel::Warning, "static pose target"));
}

}  // namespace
}  // namespace Morvexa
