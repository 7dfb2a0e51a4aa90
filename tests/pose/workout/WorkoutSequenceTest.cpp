// A scripted workout fed as a page feeds it: every captured pose goes to the
// feedback scorer, then to the replay scorer, with the virtual clock stepped
// at the pose request rate.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "pose/core/MatchEngine.h"
#include "pose/workout/FeedBack.h"
#include "pose/workout/Replay.h"
#include "pose/workout/ReplayRecorder.h"
#include "WorkoutFixtures.h"

namespace Morvexa {
namespace {

using test::Key;
using test::ModelBuilder;
using test::PoseAt;
using test::UserPoints;

// Feedback units [1.0, 1.5] and [1.6, 2.5]; replay units [1.0, 1.9] (coach
// frames 1.0..1.9 without 1.3) and [2.0, 3.9] (20 coach frames).
std::shared_ptr<const DetectRedis> TwoUnitModel() {
    // The feedback units change at 1.6 and the replay units at 2.0, so starts and finishes of the
    // two scorers interleave in the log. Leaving out 1.3 gives the first replay unit 9 coach
    // frames instead of 10.
    return ModelBuilder().Feedback(1.0f, 1.5f).Feedback(1.6f, 2.5f).Replay(1.0f, 1.9f, 1.0f, 1.9f, {1.3f}).Replay(2.0f, 3.9f, 2.0f, 3.9f).Build();
}

// Puts both scorers on one page with one shared model and records their events. The order in log
// is the order in which the handlers ran, across both scorers.
class WorkoutSequenceTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::GameObject* page = engine::GameObject::Create("D03");
        feedBack = page->AddComponent<FeedBack>();
        replay = page->AddComponent<Replay>();
        replay->ReplayRecord = &recorder;
        const auto model = TwoUnitModel();
        feedBack->Init(model);
        replay->Init(model);

        feedBack->OnStartFeedBack.Subscribe([this](FeedBackResults& r) {
            log.push_back("FB start " + Key(r.FeedbackUnitRedis->startTime));
        });
        feedBack->OnAddFeedBackFrame.Subscribe([this](FeedBackResults&, const std::string& key) { fbKeys.push_back(key); });
        feedBack->OnFinishFeedBack.Subscribe([this](FeedBackResults& r) {
            log.push_back("FB finish " + Key(r.FeedbackUnitRedis->startTime) + " frames " +
                          std::to_string(r.FeedBackFrames.size()));
        });
        replay->OnStartReplay.Subscribe([this](ReplayResults& r) {
            log.push_back("R start " + Key(r.ReplayUnitRedis->startTime));
        });
        // When this event fires, the frame is already in ReplayFrames, ScoreList and the total,
        // and the accuracy is already updated. Handlers may rely on that, and the checks here run
        // on every scored frame.
        replay->OnAddReplayFrame.Subscribe([this](ReplayResults& r, const std::string& key) {
            replayKeys.push_back(key);
            // The running accuracy is the mean over every frame scored so far.
            const auto total = MatchEngine::AngleTotalScore(replay->totalScore());
            ASSERT_TRUE(total.has_value());
            EXPECT_FLOAT_EQ(replay->accuracy(), total->Avg()) << key;
            EXPECT_FLOAT_EQ(r.ScoreList.back(), r.ReplayFrames.at(key)->anglesScore->Avg());
        });
        replay->OnFinishReplay.Subscribe([this](ReplayResults& r) {
            // The path is read during the event, which shows whether the recorder had already been
            // stopped by then.
            log.push_back("R finish " + Key(r.ReplayUnitRedis->startTime) + " path '" + r.RecordVideoPath + "'");
        });
    }

    // Poses every 0.05 s from 1.0 s to 2.45 s (each 100 ms key twice), the
    // right wrist moving so that the frames score differently, then one pose
    // at 4.2 s outside every unit.
    void RunWorkout() {
        for (int i = 0; i < 30; ++i) {
            const float t = 1.0f + 0.05f * static_cast<float>(i);
            // i / 2 gives both poses of a key the same wrist drop, so it does not matter which of
            // the two is scored. The drop cycles through 0, 25, 50 and 75 pixels from key to key.
            Feed(PoseAt(t, UserPoints(0, static_cast<float>((i / 2) % 4) * 25.0f)));
        }
        // Without this pose the second feedback unit and the second replay unit would stay open,
        // as 2.45 lies inside both.
        Feed(PoseAt(4.2f));
    }

    void Feed(const PhotoSSIDataPtr& pose) {
        // Feedback goes first, which decides the log order when one pose affects both scorers. The
        // clock moves only after both have seen the pose.
        feedBack->WritePhotoSSI(pose);
        replay->WritePhotoSSI(pose);
        app.Step(0.05f);
    }

    FakeReplayRecorder recorder;  // outlives the page, which stops it when destroyed
    engine::App app;
    FeedBack* feedBack = nullptr;
    Replay* replay = nullptr;
    std::vector<std::string> log;
    std::vector<std::string> fbKeys;
    std::vector<std::string> replayKeys;
};

std::vector<std::string> Keys(std::initializer_list<float> seconds) {
    std::vector<std::string> keys;
    for (float s : seconds) keys.push_back(Key(s));
    return keys;
}

TEST_F(WorkoutSequenceTest, UnitsStartAndFinishInOrderWithTheClipStoppedAfterTheFinishEvent) {
    EXPECT_FLOAT_EQ(replay->accuracy(), 60.0f) << "before the first scored frame";
    RunWorkout();

    // The first feedback unit scores 1.0, 1.1, 1.2, 1.4 and 1.5, hence 5 frames; the second scores
    // 1.6 to 2.4, hence 9. Within each scorer a unit finishes before the next one starts, and the
    // pose at 4.2 closes the last of both.
    EXPECT_EQ(log, (std::vector<std::string>{
                       "FB start 00:00:01:000",
                       "R start 00:00:01:000",
                       "FB finish 00:00:01:000 frames 5",
                       "FB start 00:00:01:600",
                       // The finish handlers run before the recorder writes the path.
                       "R finish 00:00:01:000 path ''",
                       "R start 00:00:02:000",
                       "FB finish 00:00:01:600 frames 9",
                       "R finish 00:00:02:000 path ''",
                   }));
    // Each clip is stopped before the next begins; the recorder would otherwise ignore the second
    // start and that unit would have no clip.
    EXPECT_EQ(recorder.calls(), (std::vector<std::string>{"start", "stop", "start", "stop"}));

    // Each 100 ms key is scored once; 1.3 s has no coach frame.
    EXPECT_EQ(fbKeys, Keys({1.0f, 1.1f, 1.2f, 1.4f, 1.5f, 1.6f, 1.7f, 1.8f, 1.9f, 2.0f, 2.1f, 2.2f, 2.3f, 2.4f}));
    // The feedback units carry no coach frames of their own here, yet they skip 1.3 as well: a key
    // is scored by both scorers or by neither.
    EXPECT_EQ(replayKeys, fbKeys);

    ASSERT_EQ(feedBack->detectionFeedBackResults().size(), 2u);
    EXPECT_EQ(feedBack->currentFeedBackResults(), nullptr);
    const auto& units = replay->detectionReplayResults();
    ASSERT_EQ(units.size(), 2u);
    EXPECT_EQ(units[0]->RecordVideoPath, "replay_clip_1.mp4");
    EXPECT_EQ(units[1]->RecordVideoPath, "replay_clip_2.mp4");
    EXPECT_FLOAT_EQ(units[0]->GetCompletionScore(), 100.0f) << "9 of its 9 coach frames";
    EXPECT_FLOAT_EQ(units[1]->GetCompletionScore(), 25.0f) << "5 of its 20 coach frames";
    // 9 frames of the first unit and 5 of the second: the total runs on across units, while each
    // unit's accuracy below covers only its own scores.
    EXPECT_EQ(replay->totalScore().size(), 14u);
    for (const auto& unit : units) {
        float sum = 0;
        for (float s : unit->ScoreList) sum += s;
        EXPECT_FLOAT_EQ(unit->GetAccuracyScore(), sum / static_cast<float>(unit->ScoreList.size()));
    }
    // Some frames had the wrist lowered and some matched the coach, so the mean must lie strictly
    // between the two extremes.
    EXPECT_LT(replay->accuracy(), 100.0f);
    EXPECT_GT(replay->accuracy(), 0.0f);
}

TEST_F(WorkoutSequenceTest, TheFirstScoredFrameReplacesTheStartingAccuracy) {
    // A drop of 100 pixels makes the score differ from 60, so a starting value left in place or
    // averaged in would show.
    Feed(PoseAt(1.0f, UserPoints(0, 100.0f)));
    const auto& frame = replay->currentReplayResults()->ReplayFrames.at(Key(1.0f));
    EXPECT_FLOAT_EQ(replay->accuracy(), frame->anglesScore->Avg());
    EXPECT_NE(replay->accuracy(), 60.0f);
}

TEST_F(WorkoutSequenceTest, TheEndOfTheVideoFinishesTheOpenUnitsAndTheirClip) {
    // Poses from 1.0 to 1.9. The one at 1.6 has ended the first feedback unit, and 1.9 is the
    // inclusive end of the first replay unit, so each scorer has one unit open.
    for (int i = 0; i < 10; ++i) Feed(PoseAt(1.0f + 0.1f * static_cast<float>(i)));
    ASSERT_NE(feedBack->currentFeedBackResults(), nullptr);
    ASSERT_NE(replay->currentReplayResults(), nullptr);

    bool flagSeen = false;
    // Subscribed after the first feedback unit has finished, so it sees only the finish at the
    // video's end. The flag must be set before the handlers run.
    feedBack->OnFinishFeedBack.Subscribe([&](FeedBackResults& r) { flagSeen = r.FinishedAtVideoEnd; });
    feedBack->FinishAtVideoEnd();
    replay->FinishAtVideoEnd();

    EXPECT_TRUE(flagSeen);
    ASSERT_EQ(feedBack->detectionFeedBackResults().size(), 2u);
    EXPECT_TRUE(feedBack->detectionFeedBackResults().back()->FinishedAtVideoEnd);
    EXPECT_FALSE(feedBack->detectionFeedBackResults().front()->FinishedAtVideoEnd)
        << "a unit ended by a later pose is not marked";
    ASSERT_EQ(replay->detectionReplayResults().size(), 1u);
    EXPECT_EQ(replay->detectionReplayResults()[0]->RecordVideoPath, "replay_clip_1.mp4");
    EXPECT_FALSE(recorder.recording());

    // Nothing open: a second call changes nothing.
    feedBack->FinishAtVideoEnd();
    replay->FinishAtVideoEnd();
    EXPECT_EQ(feedBack->detectionFeedBackResults().size(), 2u);
    // The last call is still the plain stop. A further stop of the idle recorder would have been
    // logged as stop-idle, so the second finish did not reach it.
    EXPECT_EQ(recorder.calls().back(), "stop");
}

}  // namespace
}  // namespace Morvexa
