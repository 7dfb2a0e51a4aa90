/*
 * Drives the Replay scorer with synthetic poses and a fake recorder, and checks what each filmed
 * unit holds afterwards. A pose inside a unit's time range opens that unit and is scored against
 * the coach frame of the same 100 ms key. A pose beyond the range, or FinishAtVideoEnd, closes the
 * unit and moves it to detectionReplayResults. The recorder writes the clip path into the results
 * when it is stopped, so a stop has to come before Clear hands those results back to the pool. The
 * last tests take the fake recorder and the good and bad clip choice on their own, without a page.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "framework/ReferencePool.h"
#include "pose/workout/Replay.h"
#include "pose/workout/ReplayRecorder.h"
#include "WorkoutFixtures.h"

namespace Morvexa {
namespace {

using test::Key;
using test::ModelBuilder;
using test::PoseAt;
using test::UserPoints;

// Gives each test a fresh scorer with two units, [1.0, 1.4] and [2.0, 2.4], each with five coach
// frames 100 ms apart. One scored frame is therefore worth 20 points of completion.
class ReplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        replay = engine::GameObject::Create("page")->AddComponent<Replay>();
        replay->ReplayRecord = &recorder;
        replay->Init(ModelBuilder().Replay(1.0f, 1.4f, 1.0f, 1.4f).Replay(2.0f, 2.4f, 2.0f, 2.4f).Build());
    }

    void FeedRange(float from, float to) {
        // The 0.01 of slack keeps the last pose in the range although repeated additions of 0.1f
        // drift. FeedRange(1.0f, 1.4f) feeds five poses, 1.0 to 1.4.
        for (float t = from; t <= to + 0.01f; t += 0.1f) replay->WritePhotoSSI(PoseAt(t));
    }

    FakeReplayRecorder recorder;  // outlives the page, which stops it when destroyed
    engine::App app;
    Replay* replay = nullptr;
};

TEST_F(ReplayTest, AUnitMatchingEveryCoachFrameIsComplete) {
    FeedRange(1.0f, 1.4f);
    // The last pose lies inside the unit, so no later pose has closed it; without this call the
    // list of finished units would be empty.
    replay->FinishAtVideoEnd();
    ASSERT_EQ(replay->detectionReplayResults().size(), 1u);
    const ReplayResults& unit = *replay->detectionReplayResults()[0];
    EXPECT_FLOAT_EQ(unit.GetCompletionScore(), 100.0f);
    EXPECT_FLOAT_EQ(unit.GetAccuracyScore(), 100.0f) << "the user copies the coach";
    // The end time belongs to the unit, and the comparison is made on the raw time: 1.41 is
    // outside although it floors to the 1.4 key.
    EXPECT_TRUE(unit.InReplay(1.4f));
    EXPECT_FALSE(unit.InReplay(1.41f));
}

TEST_F(ReplayTest, ACloneOutlivesClearWithItsFramesScoresTimesAndClip) {
    FeedRange(1.0f, 1.2f);
    // This pose belongs to the second unit, which closes the first one with three of its five
    // frames scored.
    replay->WritePhotoSSI(PoseAt(2.0f));
    ASSERT_EQ(replay->detectionReplayResults().size(), 1u);
    const std::shared_ptr<ReplayResults> clone = replay->detectionReplayResults()[0]->Clone();
    // Kept as an address to compare with the clone's record. It must not be dereferenced after
    // Clear, which gives the record up.
    const ReplayScore* original = replay->detectionReplayResults()[0]->ReplayFrames.at(Key(1.0f)).get();

    replay->Clear();
    // Clear leaves the accuracy at 0, not at the 60 that a scorer reports before its first scored
    // frame.
    EXPECT_FLOAT_EQ(replay->accuracy(), 0.0f);
    EXPECT_TRUE(replay->totalScore().empty());
    EXPECT_TRUE(replay->detectionReplayResults().empty());

    EXPECT_EQ(clone->ReplayFrames.size(), 3u);
    EXPECT_NE(clone->ReplayFrames.at(Key(1.0f)).get(), original) << "a score record of its own";
    ASSERT_TRUE(clone->ReplayFrames.at(Key(1.0f))->anglesScore.has_value());
    EXPECT_EQ(clone->ScoreList.size(), 3u);
    EXPECT_FLOAT_EQ(clone->ReplayUnitRedis->startTime, 1.0f);
    EXPECT_FLOAT_EQ(clone->ReplayUnitRedis->endTime, 1.4f);
    EXPECT_EQ(clone->RecordVideoPath, "replay_clip_1.mp4");
    // 3 scored frames of 5 coach frames give 60, so the clone must still reach the unit's coach
    // frames after Clear.
    EXPECT_FLOAT_EQ(clone->GetCompletionScore(), 60.0f);
    EXPECT_FLOAT_EQ(clone->GetAccuracyScore(), 100.0f);
}

// Notes, at each stop, whether the unit being filmed is still the scorer's.
struct ProbeRecorder : FakeReplayRecorder {
    Replay* replay = nullptr;
    std::vector<bool> unitOwnedAtStop;
    void StopRecording() override {
        // The ownership is noted before the base class writes the path, at the moment when the
        // results must still be valid.
        unitOwnedAtStop.push_back(replay->currentReplayResults() != nullptr);
        FakeReplayRecorder::StopRecording();
    }
};

TEST_F(ReplayTest, ClearStopsTheClipBeforeItsResultsGoBackToThePool) {
    ProbeRecorder probe;
    probe.replay = replay;
    replay->ReplayRecord = &probe;
    FeedRange(1.0f, 1.2f);
    ASSERT_TRUE(probe.recording());
    replay->Clear();
    EXPECT_FALSE(probe.recording());
    // The single true proves two things: Clear stopped the recorder exactly once, and it did so
    // while the scorer still held the unit.
    EXPECT_EQ(probe.unitOwnedAtStop, std::vector<bool>{true}) << "the path is written before the unit is pooled";
    EXPECT_EQ(probe.queued(), 0u);

    // Whatever the pool hands out next carries no clip of an earlier unit.
    ReplayResults* reused = fw::ReferencePool::Acquire<ReplayResults>();
    // The checks hold whether the pool returns the object just used or a new one, because released
    // results must come back blank.
    EXPECT_TRUE(reused->RecordVideoPath.empty());
    EXPECT_TRUE(reused->ReplayFrames.empty());
    EXPECT_TRUE(reused->ScoreList.empty());
    EXPECT_EQ(reused->ReplayUnitRedis, nullptr);
    fw::ReferencePool::Release(reused);
    replay->ReplayRecord = &recorder;  // the probe goes before the page does
}

TEST_F(ReplayTest, ASecondWorkoutsUnitsStartWithoutAClipPath) {
    FeedRange(1.0f, 1.4f);
    // Closes the first unit, which gets its clip path, and opens the second, whose clip is still
    // running when Clear is called. Both results objects have then been through the recorder
    // before they are reused.
    replay->WritePhotoSSI(PoseAt(2.0f));
    replay->Clear();

    replay->Init(ModelBuilder().Replay(1.0f, 1.4f, 1.0f, 1.4f).Build());
    std::vector<std::string> pathsAtStart;
    // Subscribed after the first workout, so only starts of the second one are noted. The path is
    // copied at the start event because a later stop would fill it in.
    replay->OnStartReplay.Subscribe([&](ReplayResults& r) { pathsAtStart.push_back(r.RecordVideoPath); });
    FeedRange(1.0f, 1.2f);
    ASSERT_EQ(pathsAtStart.size(), 1u);
    EXPECT_EQ(pathsAtStart[0], "");
    EXPECT_EQ(replay->currentReplayResults()->RecordVideoPath, "");
}

TEST_F(ReplayTest, NoModelOrNoRecorderIsHarmless) {
    replay->ReplayRecord = nullptr;
    FeedRange(1.0f, 1.4f);
    // 3.0 lies outside both units, so it closes the first without opening another.
    replay->WritePhotoSSI(PoseAt(3.0f));
    ASSERT_EQ(replay->detectionReplayResults().size(), 1u);
    EXPECT_EQ(replay->detectionReplayResults()[0]->RecordVideoPath, "");

    // A scorer without Init has no units to look in: the pose opens nothing and the accuracy stays
    // at its starting value of 60.
    Replay* bare = engine::GameObject::Create("other")->AddComponent<Replay>();
    bare->WritePhotoSSI(PoseAt(1.0f));
    EXPECT_EQ(bare->currentReplayResults(), nullptr);
    EXPECT_FLOAT_EQ(bare->accuracy(), 60.0f);
}

// The scene's recorder is a behaviour; it may go before the page's scorer.
struct RecorderBehaviour : engine::Component, FakeReplayRecorder {};

TEST_F(ReplayTest, ARecorderBehaviourDestroyedFirstIsNoLongerCalled) {
    engine::GameObject* recorderObject = engine::GameObject::Create("ReplayRecord");
    auto* behaviour = recorderObject->AddComponent<RecorderBehaviour>();
    replay->ReplayRecord = behaviour;
    FeedRange(1.0f, 1.2f);
    ASSERT_TRUE(behaviour->recording());
    // The recorder goes while a clip is running. The behaviour pointer is dead from here on, so
    // the test asks only through the scorer's own handle, which must read as null.
    engine::GameObject::DestroyImmediate(recorderObject);
    EXPECT_EQ(replay->ReplayRecord.Get(), nullptr);
    replay->WritePhotoSSI(PoseAt(2.0f));  // ends the unit without a recorder
    replay->Clear();
    EXPECT_EQ(replay->detectionReplayResults().size(), 0u);
}

TEST(FakeReplayRecorderTest, KeepsTheRecorderContract) {
    FakeReplayRecorder recorder;
    ReplayResults a, b;
    recorder.StopRecording();  // idle: nothing
    EXPECT_EQ(recorder.queued(), 0u);
    recorder.StartRecording(a);
    // The recorder films one unit at a time. A start during a clip is logged as start-ignored and
    // does not replace the results being filmed, so the next stop writes its path to a.
    recorder.StartRecording(b);  // dropped with its results
    EXPECT_EQ(recorder.queued(), 1u);
    recorder.StopRecording();
    EXPECT_EQ(a.RecordVideoPath, "replay_clip_1.mp4");
    EXPECT_EQ(b.RecordVideoPath, "");
    EXPECT_EQ(recorder.calls(), (std::vector<std::string>{"stop-idle", "start", "start-ignored", "stop"}));
}

// A unit whose (accuracy, completion, clip) the results page ranks.
std::shared_ptr<ReplayResults> UnitWith(float accuracy, int scored, int coachFrames, std::string path) {
    auto unit = std::make_shared<ReplayResults>();
    auto redis = std::make_shared<VideoReplayUnitRedis>();
    for (int i = 0; i < coachFrames; ++i) redis->ssiModel.emplace(Key(static_cast<float>(i) / 10.0f), SSIModel{});
    unit->ReplayUnitRedis = redis;
    // The scored keys are the first of the coach keys, so completion is scored / coachFrames: 6 of
    // 10 gives 60.
    for (int i = 0; i < scored; ++i) unit->ReplayFrames.emplace(Key(static_cast<float>(i) / 10.0f), MakeUnpooled<ReplayScore>());
    // Every frame gets the same score, which makes the mean equal to the accuracy asked for.
    unit->ScoreList.assign(static_cast<std::size_t>(scored), accuracy);
    unit->RecordVideoPath = std::move(path);
    return unit;
}

TEST(ReplayClipChoiceTest, GoodAndBadClipsByAccuracyCompletionAndPath) {
    struct Case {
        float accuracy;
        int scored;
        bool hasPath;
        bool good, bad;
    };
    // The rows pin the limits from both sides. Accuracy 60 is not good but 60.5 is, and accuracy
    // 50 can be bad while 55 is neither.
    const Case cases[] = {
        {70, 6, true, true, false},    // (70, 60)
        {65, 4, true, false, false},   // (65, 40): too little of the unit
        {50, 9, true, false, true},    // (50, 90)
        {55, 8, true, false, false},   // (55, 80): neither good nor bad
        {60.5f, 6, true, true, false},
        {60, 6, true, false, false},
        {90, 10, false, false, false},  // no clip recorded
        {10, 5, true, false, false},    // completion 50 is not above 50
    };
    for (const Case& c : cases) {
        // With ten coach frames in every row, the completion percentage is ten times the scored
        // count.
        const auto unit = UnitWith(c.accuracy, c.scored, 10, c.hasPath ? "clip.mp4" : "");
        EXPECT_EQ(IsGoodReplayClip(*unit), c.good) << c.accuracy << "/" << c.scored;
        EXPECT_EQ(IsBadReplayClip(*unit), c.bad) << c.accuracy << "/" << c.scored;
    }
}

}  // namespace
}  // namespace Morvexa
