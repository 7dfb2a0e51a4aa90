/*
 * Feeds timed poses to a FeedBack component and checks how it cuts them into units and scores each
 * one against the coach's replay. A pose enters through WritePhotoSSI; its time opens, continues
 * or closes a unit, and the finish event is raised before that call returns, so the tests read
 * results straight away. Scores and bone travel are worked out from a unit's stored frames on
 * request. Later tests cover pooled records, key points shared with the pose, and damaged lists.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "framework/ReferencePool.h"
#include "pose/workout/FeedBack.h"
#include "WorkoutFixtures.h"

namespace Morvexa {
namespace {

using test::ModelBuilder;
using test::PoseAt;
using test::UserPoints;

constexpr const char* kTravelError = "get keypoint bone distance error! keypoint count < 2";

class FeedBackTest : public ::testing::Test {
protected:
    // Init must come before the first pose, since a component without a model drops what it is
    // given. The handler stores each result's address, not a copy; Clear returns the record to the
    // pool, so read results before calling it.
    FeedBack* MakeFeedBack(std::shared_ptr<const DetectRedis> model) {
        FeedBack* fb = engine::GameObject::Create("page")->AddComponent<FeedBack>();
        fb->Init(std::move(model));
        fb->OnFinishFeedBack.Subscribe([this](FeedBackResults& r) { finished.push_back(&r); });
        return fb;
    }

    engine::App app;
    std::vector<FeedBackResults*> finished;
};

// Coach frames at 1.0, 1.1, 1.2 whose left arm drops 9.6 px (0.02 of the
// picture height) per frame without turning; the user's drops half as far.
TEST_F(FeedBackTest, UnitScoreWeighsEachBoneByTheUsersShareOfTheCoachsMovement) {
    FeedBack* fb = MakeFeedBack(ModelBuilder().Feedback(1.0f, 1.2f).Replay(1.0f, 1.2f, 1.0f, 1.2f, {}, 9.6f).Build());
    // The third pose falls on the unit's end time 1.2 and is still scored, giving three frames.
    // The pose at 1.5 only closes the unit.
    for (int k = 0; k < 3; ++k) fb->WritePhotoSSI(PoseAt(1.0f + 0.1f * static_cast<float>(k), UserPoints(4.8f * static_cast<float>(k))));
    fb->WritePhotoSSI(PoseAt(1.5f));
    ASSERT_EQ(finished.size(), 1u);
    const FeedBackResults& unit = *finished[0];
    ASSERT_EQ(unit.FeedBackFrames.size(), 3u);

    const AnglesScore avg = unit.GetAvgAngleScore();
    for (const auto& s : avg.scores) EXPECT_FLOAT_EQ(s.Score, 1.0f) << "the user matches every angle";

    const std::vector<float> user = FeedBackResults::GetSSiBonesDistance(unit.UserKeyPoints);
    const std::vector<float> coach = FeedBackResults::GetSSiBonesDistance(unit.VideoKeyPoints);
    EXPECT_NEAR(coach[2], 0.08f, 1e-5f);  // two steps x two arm points x 0.02
    EXPECT_NEAR(coach[3], 0.08f, 1e-5f);
    EXPECT_NEAR(user[2], 0.04f, 1e-5f);

    const AnglesScore weighted = unit.GetAvgAngleScoreWithBoneOffset();
    // Bones 2 and 3 moved 0.04 against the coach's 0.08, a share of 0.5, so their perfect 1.0
    // becomes 0.5. The mean is (8 x 1 + 2 x 0.5) / 10 = 0.9, which Avg gives on a scale of 100.
    const float expected[10] = {1, 1, 0.5f, 0.5f, 1, 1, 1, 1, 1, 1};
    for (std::size_t i = 0; i < 10; ++i) EXPECT_NEAR(weighted.scores[i].Score, expected[i], 1e-4f) << "bone " << i;
    EXPECT_NEAR(weighted.Avg(), 90.0f, 1e-2f);
    EXPECT_NEAR(weighted.scores[2].Reliability, avg.scores[2].Reliability, 1e-6f) << "reliability is not weighted";
    // Bones the coach kept still do not lift this figure: a mean over all ten shares would be 0.9.
    EXPECT_NEAR(unit.GetOffsetScore(), 0.5f, 1e-4f);
}

TEST_F(FeedBackTest, MovingMoreThanTheCoachCountsAsFullMovement) {
    FeedBack* fb = MakeFeedBack(ModelBuilder().Feedback(1.0f, 1.2f).Replay(1.0f, 1.2f, 1.0f, 1.2f, {}, 9.6f).Build());
    // 19.2 px per frame is twice the coach's 9.6; the share of 2 is capped at 1, so extra movement
    // earns nothing. FinishAtVideoEnd closes the open unit without needing a later pose.
    for (int k = 0; k < 3; ++k) fb->WritePhotoSSI(PoseAt(1.0f + 0.1f * static_cast<float>(k), UserPoints(19.2f * static_cast<float>(k))));
    fb->FinishAtVideoEnd();
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_NEAR(finished[0]->GetAvgAngleScoreWithBoneOffset().Avg(), 100.0f, 1e-3f);
    EXPECT_FLOAT_EQ(finished[0]->GetOffsetScore(), 1.0f);
}

TEST_F(FeedBackTest, AStillPoseHeldPerfectlyScoresItsMeanNotZero) {
    // With no drop passed to Replay the coach's travel is 0, so a share would divide by zero; each
    // bone keeps its plain mean instead.
    FeedBack* fb = MakeFeedBack(ModelBuilder().Feedback(1.0f, 1.2f).Replay(1.0f, 1.2f, 1.0f, 1.2f).Build());
    fb->WritePhotoSSI(PoseAt(1.0f));
    fb->WritePhotoSSI(PoseAt(1.1f));
    fb->WritePhotoSSI(PoseAt(1.2f, UserPoints(0, 200.0f)));  // right forearm off in the last frame
    fb->FinishAtVideoEnd();
    ASSERT_EQ(finished.size(), 1u);
    const AnglesScore avg = finished[0]->GetAvgAngleScore();
    const AnglesScore weighted = finished[0]->GetAvgAngleScoreWithBoneOffset();
    for (std::size_t i = 0; i < 10; ++i) EXPECT_FLOAT_EQ(weighted.scores[i].Score, avg.scores[i].Score) << i;
    EXPECT_GT(weighted.Avg(), 80.0f);
    EXPECT_LT(weighted.Avg(), 100.0f);
    EXPECT_FLOAT_EQ(finished[0]->GetOffsetScore(), 1.0f) << "the coach did not move at all";
}

TEST_F(FeedBackTest, AUnitOfOneScoredFrameScoresZeroAndLogsEachTravelList) {
    FeedBack* fb = MakeFeedBack(ModelBuilder().Feedback(1.0f, 1.2f).Replay(1.0f, 1.2f, 1.0f, 1.2f).Build());
    fb->WritePhotoSSI(PoseAt(1.0f));
    // This pose lies past the end, so the unit closes with one frame. Travel needs two: both
    // queries below build a user list and a coach list, and each list logs once, 2 x 2 = 4.
    fb->WritePhotoSSI(PoseAt(2.0f));
    ASSERT_EQ(finished.size(), 1u);

    engine::LogCapture capture;
    EXPECT_FLOAT_EQ(finished[0]->GetAvgAngleScoreWithBoneOffset().Avg(), 0.0f);
    EXPECT_FLOAT_EQ(finished[0]->GetOffsetScore(), 1.0f);
    std::size_t errors = 0;
    for (const auto& line : capture.Lines()) errors += line.level == engine::LogLevel::Error && line.text == kTravelError;
    EXPECT_EQ(errors, 4u) << "two travel lists per query";
}

TEST_F(FeedBackTest, FramesOnTheBoundsAndOutsideTheUnits) {
    FeedBack* fb = MakeFeedBack(ModelBuilder().Feedback(0.0f, 1.0f).Feedback(1.5f, 2.0f).Replay(0.0f, 3.0f, 0.0f, 3.0f).Build());
    int starts = 0;
    fb->OnStartFeedBack.Subscribe([&](FeedBackResults&) { ++starts; });

    fb->WritePhotoSSI(PoseAt(0.0f));  // starts the unit, but time 0 is never scored
    ASSERT_NE(fb->currentFeedBackResults(), nullptr);
    EXPECT_TRUE(fb->currentFeedBackResults()->FeedBackFrames.empty());
    fb->WritePhotoSSI(PoseAt(1.0f));  // exactly on endTime: stays in the unit
    EXPECT_TRUE(finished.empty());
    // The frame scored at 1.0 also covers 1.04, but not 0.9.
    EXPECT_TRUE(fb->TimeIsCalculated(1.04f));
    EXPECT_FALSE(fb->TimeIsCalculated(0.9f));

    fb->WritePhotoSSI(PoseAt(1.2f));  // in the gap: the unit ends, none starts
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(fb->currentFeedBackResults(), nullptr);
    EXPECT_FALSE(fb->TimeIsCalculated(1.0f));

    fb->WritePhotoSSI(PoseAt(1.6f));
    // Going back closes the second unit and opens a new record for the first, so three starts
    // stand against two finishes.
    fb->WritePhotoSSI(PoseAt(0.5f));  // sought back: the first unit again
    EXPECT_EQ(starts, 3);
    ASSERT_EQ(finished.size(), 2u);
    EXPECT_EQ(fb->detectionFeedBackResults().size(), 2u);
    EXPECT_FLOAT_EQ(fb->currentFeedBackResults()->FeedbackUnitRedis->startTime, 0.0f);
}

TEST_F(FeedBackTest, WithoutAModelPosesAreDroppedWithAnError) {
    FeedBack* fb = engine::GameObject::Create("page")->AddComponent<FeedBack>();
    engine::LogCapture capture;
    fb->WritePhotoSSI(PoseAt(1.0f));
    EXPECT_TRUE(capture.Contains(engine::LogLevel::Error, "video ssi in null"));
    EXPECT_EQ(fb->currentFeedBackResults(), nullptr);
}

TEST_F(FeedBackTest, ClearReturnsEveryResultToThePoolWithoutAFinishEvent) {
    FeedBack* fb = MakeFeedBack(ModelBuilder().Feedback(1.0f, 1.2f).Feedback(1.3f, 1.5f).Replay(1.0f, 1.5f, 1.0f, 1.5f).Build());
    // 1.3 closes the first unit and opens the second, which 1.4 leaves open: two records and four
    // frame scores for Clear to give back.
    for (float t : {1.0f, 1.1f, 1.3f, 1.4f}) fb->WritePhotoSSI(PoseAt(t));
    ASSERT_EQ(finished.size(), 1u);
    // The pool is reached through static calls and may already hold records, so only the growth is
    // checked.
    const std::size_t resultsBefore = fw::ReferencePool::UnusedCount(typeid(FeedBackResults));
    const std::size_t scoresBefore = fw::ReferencePool::UnusedCount(typeid(FeedBackScore));

    fb->Clear();
    EXPECT_EQ(finished.size(), 1u) << "no finish event for the open unit";
    EXPECT_EQ(fb->VideoSSI(), nullptr);
    EXPECT_TRUE(fb->detectionFeedBackResults().empty());
    EXPECT_EQ(fb->currentFeedBackResults(), nullptr);
    EXPECT_EQ(fw::ReferencePool::UnusedCount(typeid(FeedBackResults)), resultsBefore + 2);
    EXPECT_EQ(fw::ReferencePool::UnusedCount(typeid(FeedBackScore)), scoresBefore + 4);

    // A record taken back from the pool is empty.
    FeedBackResults* reused = fw::ReferencePool::Acquire<FeedBackResults>();
    EXPECT_TRUE(reused->FeedBackFrames.empty());
    EXPECT_TRUE(reused->UserKeyPoints.empty());
    EXPECT_EQ(reused->FeedbackUnitRedis, nullptr);
    EXPECT_EQ(reused->FeedBack, nullptr);
    fw::ReferencePool::Release(reused);
}

TEST_F(FeedBackTest, TheUserListIsThePosesOwnSoARefitIsMeasured) {
    FeedBack* fb = MakeFeedBack(ModelBuilder().Feedback(1.0f, 1.2f).Replay(1.0f, 1.2f, 1.0f, 1.2f).Build());
    const PhotoSSIDataPtr first = PoseAt(1.0f);
    fb->WritePhotoSSI(first);
    fb->WritePhotoSSI(PoseAt(1.1f));
    EXPECT_EQ(fb->currentFeedBackResults()->UserKeyPoints[0].get(), &first->keypoints);
    // Both poses start alike, so the 0.1 added here is the whole travel of bone 3, which ends at
    // the left wrist. Travel is measured when asked for, so the edit shows up after the frame was
    // written.
    first->keypoints[test::kLeftWrist].Position.y += 0.1f;  // the overlay refits the pose in place
    const auto travel = FeedBackResults::GetSSiBonesDistance(fb->currentFeedBackResults()->UserKeyPoints);
    EXPECT_NEAR(travel[3], 0.1f, 1e-6f);
}

TEST(FeedBackResultsTest, DistancesOfDamagedListsAreZeroNotACrash) {
    const std::vector<KeyPoint> full = UserPoints();
    const std::vector<KeyPoint> shortList(3);
    EXPECT_EQ(FeedBackResults::GetKeyPointDistance(nullptr, &full), 0.0f);
    EXPECT_EQ(FeedBackResults::GetKeyPointDistance(&full, &shortList), 0.0f);
    const std::vector<KeyPoint> empty;
    EXPECT_EQ(FeedBackResults::GetKeyPointDistance(&empty, &empty), 0.0f);
    // This overload compares two single poses. The short list ends at point 2; a bone reaching
    // beyond it gives 0, and the result still has ten entries.
    const auto pair = FeedBackResults::GetSSiBonesDistance(full, shortList);
    ASSERT_EQ(pair.size(), 10u);
    EXPECT_GT(pair[0], 0.0f) << "points 0 and 1 exist in both";
    EXPECT_EQ(pair[2], 0.0f);
    // The x and y differences are added, 0.3 + 0.1 = 0.4; the depths 5 and 0 play no part. A
    // straight line would give about 0.32.
    EXPECT_NEAR(FeedBackResults::PointDistance(KeyPoint({0.1f, 0.2f, 5}, 1), KeyPoint({0.4f, 0.1f, 0}, 1)), 0.4f, 1e-6f);
}

}  // namespace
}  // namespace Morvexa
