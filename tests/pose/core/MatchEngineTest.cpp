/*
 * Checks how a user's pose is scored against a coach's: angle differences per bone, the curves
 * that turn them into scores, the averages over frames and bones, and the yes/no match. The later
 * stages build on the earlier ones, so the expected block scores follow from the step curve and
 * the rank weights tested above them. Most inputs come from two small builders that make lists of
 * bone angles. An angle of 0 stands for a missing one throughout, while 360 is a real direction.
 */
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "pose/core/BreakPointData.h"
#include "pose/core/CatchEngine.h"
#include "pose/core/MatchEngine.h"
#include "pose/core/SSIData.h"

namespace Morvexa {
namespace {

// Gives one bone per listed degree, all with the same reliability and a default position. A 0 in
// the list therefore makes that bone a missing one.
std::vector<BoneAngle> Angles(std::initializer_list<float> degrees, float reliability = 1.0f) {
    std::vector<BoneAngle> angles;
    for (float d : degrees) angles.emplace_back(Vector2(), d, reliability);
    return angles;
}

// The default of 10 is the number of bones the scorers handle; tests pass another n to get lists
// that are too short or too long.
std::vector<BoneAngle> Uniform(float degrees, std::size_t n = 10, float reliability = 1.0f) {
    return std::vector<BoneAngle>(n, BoneAngle(Vector2(), degrees, reliability));
}

TEST(AbsAngleTest, DifferencesFoldToAtMost180AndFlagMissingSides) {
    struct Case {
        float user, coach;
        int difference;
    };
    // The difference is the shorter way round the circle, cut to a whole number: 350 against 10 is
    // 340 apart and folds to 360 - 340 = 20, and 100.9 against 90 gives 10. When both sides are 0,
    // the missing coach angle takes precedence. For 1000 against 10, the 990 degrees leave 270
    // after whole turns, which folds to 90.
    const Case cases[] = {
        {100, 100, 0}, {350, 10, 20}, {10, 350, 20}, {100.9f, 90, 10}, {360, 180, 180}, {270, 90, 180},
        {1, 359, 2},   {360, 1, 1},   {0, 90, MatchEngine::MissingUserAngle},
        {90, 0, MatchEngine::MissingCoachAngle}, {0, 0, MatchEngine::MissingCoachAngle},
        {1000, 10, 90},  // a damaged track stays within 0..180
    };
    for (const Case& c : cases) {
        const auto d = MatchEngine::AbsAngle(Angles({c.user}), Angles({c.coach}));
        EXPECT_EQ(d[0], c.difference) << c.user << " vs " << c.coach;
    }
}

TEST(AngleScoreCurveTest, SteppedTable) {
    // The score drops sharply just past 10, 30, 50 and 70 degrees and falls only slightly between
    // those edges, so both sides of each edge are listed. A missing coach angle gives a neutral
    // 0.5, since the user is not to blame, but a missing user angle gives 0.
    const std::pair<int, float> table[] = {
        {0, 1.0f},   {5, 0.97f},  {10, 0.94f}, {11, 0.7f},  {20, 0.67f}, {30, 0.62f}, {31, 0.41f},
        {40, 0.39f}, {50, 0.36f}, {51, 0.18f}, {54, 0.17f}, {60, 0.17f}, {70, 0.15f}, {71, 0.0f},
        {180, 0.0f}, {MatchEngine::MissingCoachAngle, 0.5f}, {MatchEngine::MissingUserAngle, 0.0f},
    };
    for (const auto& [d, score] : table) EXPECT_EQ(MatchEngine::StepScore(d), score) << d;
}

TEST(AngleScoreCurveTest, LinearTable) {
    // This curve is 1 - d / 180, so 45 degrees gives 0.75. Unlike the stepped curve, it gives full
    // marks when either side is missing.
    const std::pair<int, float> table[] = {{0, 1.0f},   {45, 0.75f}, {90, 0.5f}, {135, 0.25f}, {180, 0.0f},
                                           {MatchEngine::MissingCoachAngle, 1.0f}, {MatchEngine::MissingUserAngle, 1.0f}};
    for (const auto& [d, score] : table) EXPECT_EQ(MatchEngine::LinearScore(d), score) << d;
}

TEST(AngleScoreTest, ScoresEveryBoneWithTheUsersReliability) {
    // Bone 2 has no user angle and bone 4 no coach angle. The two lists carry different
    // reliabilities, 0.8 and 0.3, so the result shows which side it was taken from.
    const auto user = Angles({90, 110, 0, 200, 90, 90, 90, 90, 90, 90}, 0.8f);
    const auto coach = Angles({90, 90, 90, 90, 0, 90, 90, 90, 90, 90}, 0.3f);
    const AnglesScore score = MatchEngine::AngleScore(user, coach);
    ASSERT_EQ(score.scores.size(), 10u);
    EXPECT_EQ(score.scores[0].Score, 1.0f);
    EXPECT_EQ(score.scores[1].Score, 0.67f);
    EXPECT_EQ(score.scores[2].Score, 0.0f);  // user missing
    EXPECT_EQ(score.scores[3].Score, 0.0f);  // 110 degrees off
    EXPECT_EQ(score.scores[4].Score, 0.5f);  // coach missing
    for (const auto& s : score.scores) EXPECT_FLOAT_EQ(s.Reliability, 0.8f);

    // The same poses on the linear curve: both missing bones now score 1, and the bone that is 110
    // degrees off gets 1 - 110 / 180 = 0.389, rounded to 0.39.
    const AnglesScore linear = MatchEngine::AngleScoreSource(user, coach);
    EXPECT_EQ(linear.scores[2].Score, 1.0f);
    EXPECT_EQ(linear.scores[4].Score, 1.0f);
    EXPECT_EQ(linear.scores[3].Score, 0.39f);
}

TEST(AngleScoreTest, ShortListsCountAsMissingDataNotAsPerfectMatches) {
    // Coach list of 6: bones 6..9 have no coach data.
    const AnglesScore shortCoach = MatchEngine::AngleScore(Uniform(90), Uniform(90, 6));
    for (int i = 0; i < 6; ++i) EXPECT_EQ(shortCoach.scores[static_cast<std::size_t>(i)].Score, 1.0f);
    for (int i = 6; i < 10; ++i) EXPECT_EQ(shortCoach.scores[static_cast<std::size_t>(i)].Score, 0.5f);
    // With no coach data at all, ten bones at 0.5 average to 50, because Avg is a percentage.
    EXPECT_FLOAT_EQ(MatchEngine::AngleScore(Uniform(90), {}).Avg(), 50.0f);

    // User list of 6 against a full coach list: missing user data, no overrun.
    const AnglesScore shortUser = MatchEngine::AngleScore(Uniform(90, 6, 0.7f), Uniform(90));
    for (int i = 6; i < 10; ++i) {
        // A bone beyond the end of the user's list has no reliability to copy, so it gets 0 there
        // too and not the 0.7 of the bones that exist.
        EXPECT_EQ(shortUser.scores[static_cast<std::size_t>(i)], ScoreAndReliability(0.0f, 0.0f));
    }
    // Longer lists score their first 10 bones only.
    EXPECT_EQ(MatchEngine::AngleScore(Uniform(90, 12), Uniform(90, 12)).scores.size(), 10u);
}

TEST(AngleScoreTest, AgainstATrackNeedsTheFrameOfThePosesKey) {
    SSIData track;
    track.Data["00:00:01:000"].angle = Uniform(90);
    PhotoSSIData pose;
    // The pose finds its coach frame through this key; 100 against 90 degrees is 10 off and scores
    // 0.94.
    pose.strmp = "00:00:01:000";
    pose.angle = Uniform(100);
    const auto score = MatchEngine::AngleScore(&pose, &track);
    ASSERT_TRUE(score.has_value());
    EXPECT_EQ(score->scores[0].Score, 0.94f);

    // The track holds no frame at this key, so the result is empty rather than a zero score. Null
    // arguments below give the same empty result.
    pose.strmp = "00:00:01:100";
    EXPECT_FALSE(MatchEngine::AngleScore(&pose, &track).has_value());
    EXPECT_FALSE(MatchEngine::AngleScore(nullptr, &track).has_value());
    EXPECT_FALSE(MatchEngine::AngleScore(&pose, nullptr).has_value());
}

TEST(AngleTotalScoreTest, AveragesEachBoneOverTheFrames) {
    EXPECT_FALSE(MatchEngine::AngleTotalScore({}).has_value());
    // Each bone is averaged on its own: 0 and 20 degrees off give 1.0 and 0.67, so 0.835, and
    // reliabilities 0.2 and 0.6 give 0.4. An empty list of frames has no average, hence the empty
    // optional above.
    const std::vector<AnglesScore> frames{MatchEngine::AngleScore(Uniform(90, 10, 0.2f), Uniform(90)),
                                          MatchEngine::AngleScore(Uniform(110, 10, 0.6f), Uniform(90))};
    const auto total = MatchEngine::AngleTotalScore(frames);
    ASSERT_TRUE(total.has_value());
    for (const auto& s : total->scores) {
        EXPECT_FLOAT_EQ(s.Score, (1.0f + 0.67f) / 2);
        EXPECT_FLOAT_EQ(s.Reliability, 0.4f);
    }
}

TEST(AnglesMatchTest, TestsTheBonesOfTheBodyPartOrMask) {
    // Bones 0..5 score 0.7 and bones 6..9 stay at 0, so any selection that reaches a leg must fail
    // at 0.7. The bool argument picks the full body when true and the upper body when false.
    AnglesScore upperOnly(10);
    for (int i = 0; i < 6; ++i) upperOnly.scores[static_cast<std::size_t>(i)].Score = 0.7f;
    EXPECT_TRUE(MatchEngine::AnglesMatch(upperOnly, 0.7f, false));  // at the threshold passes
    EXPECT_FALSE(MatchEngine::AnglesMatch(upperOnly, 0.71f, false));
    EXPECT_FALSE(MatchEngine::AnglesMatch(upperOnly, 0.7f, true));
    EXPECT_TRUE(MatchEngine::AnglesMatch(upperOnly, 0.7f, EBones::UpBody));
    EXPECT_TRUE(MatchEngine::AnglesMatch(upperOnly, 0.7f, EBones::Head | EBones::RightSmallArm));
    EXPECT_FALSE(MatchEngine::AnglesMatch(upperOnly, 0.7f, EBones::Head | EBones::RightBigLeg));
    // An empty mask is no match even at threshold 0, where any tested bone would pass.
    EXPECT_FALSE(MatchEngine::AnglesMatch(upperOnly, 0.0f, EBones::None));
    EXPECT_FALSE(MatchEngine::AnglesMatch(AnglesScore(3), 0.0f, true));  // too short to hold the bones

    // The angle form uses the linear curve: 45 degrees off scores 0.75.
    EXPECT_TRUE(MatchEngine::AnglesMatch(Uniform(135), Uniform(90), 0.75f, true));
    // 46 degrees off gives 1 - 46 / 180 = 0.744, just under the threshold.
    EXPECT_FALSE(MatchEngine::AnglesMatch(Uniform(136), Uniform(90), 0.75f, true));
}

TEST(PartScoreRateTest, RanksBonesByRatioKeepingBoneOrderOnTies) {
    const std::vector<float> ratios{0.1f, 0.5f, 0.3f, 0, 0, 0, 0, 0, 0, 0};
    using Pairs = std::vector<std::pair<int, float>>;
    // Ranks get fixed weights from 0.19 down to 0.01 in steps of 0.02, which add up to 1 over ten
    // bones. True puts the largest ratio first: bone 1 (0.5), bone 2 (0.3), bone 0 (0.1), then the
    // zeros in bone order.
    EXPECT_EQ(MatchEngine::GetPartScoreRateK(ratios, true),
              (Pairs{{1, 0.19f}, {2, 0.17f}, {0, 0.15f}, {3, 0.13f}, {4, 0.11f},
                     {5, 0.09f}, {6, 0.07f}, {7, 0.05f}, {8, 0.03f}, {9, 0.01f}}));
    // False puts the smallest ratio first, so the seven zeros lead and bone 1 comes last.
    EXPECT_EQ(MatchEngine::GetPartScoreRateK(ratios, false),
              (Pairs{{3, 0.19f}, {4, 0.17f}, {5, 0.15f}, {6, 0.13f}, {7, 0.11f},
                     {8, 0.09f}, {9, 0.07f}, {0, 0.05f}, {2, 0.03f}, {1, 0.01f}}));
    // Fewer ratios still start at the top weight and are not rescaled to add up to 1; ratios
    // beyond the tenth get no entry.
    EXPECT_EQ(MatchEngine::GetPartScoreRateK(std::vector<float>{0.2f, 0.9f}, true), (Pairs{{1, 0.19f}, {0, 0.17f}}));
    EXPECT_EQ(MatchEngine::GetPartScoreRateK(std::vector<float>(12, 1.0f), true).size(), 10u);
    EXPECT_TRUE(MatchEngine::GetPartScoreRateK({}, true).empty());
}

// Supplies a two-frame coach track, the user's poses and two blocks of different mode. Because
// bones 0..4 match fully and bones 5..9 score 0, a block's score is simply the sum of the weights
// that bones 0..4 receive.
class BlockScoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Coach: every bone at 90 in both frames. The user matches bones 0..4
        // and is far off on bones 5..9.
        for (const char* key : {"00:00:01:000", "00:00:01:100"}) track.Data[key].angle = Uniform(90);
        for (const char* key : {"00:00:01:000", "00:00:01:100"}) {
            auto pose = std::make_shared<PhotoSSIData>();
            pose->strmp = key;
            // 200 against 90 is 110 degrees off, past the last step of the curve, so these bones
            // add nothing.
            pose->angle = Angles({90, 90, 90, 90, 90, 200, 200, 200, 200, 200});
            poses.push_back(pose);
        }
        // A pose between the coach's frames: not scored (it would score 0).
        auto stray = CatchEngine::GetNonePhotoSSI("00:00:01:050");
        // If this pose were counted, the moving block would average 0.75 * 2 / 3 = 0.5 instead of
        // 0.75.
        poses.push_back(stray);
        blocks.Data.resize(2);
        // Mode 1 ranks the most moving bones first and mode 2 the least moving ones.
        blocks.Data[0].blockMode = 1;
        blocks.Data[1].blockMode = 2;
    }
    SSIData track;
    std::vector<PhotoSSIDataPtr> poses;
    BreakPointData blocks;
    // Bones 0..4 move most.
    const std::vector<float> ratio{1, 1, 1, 1, 1, 0, 0, 0, 0, 0};
};

TEST_F(BlockScoreTest, WeighsTheBonesByTheirRankInTheBlock) {
    // Moving block: the five matched bones rank first (0.19 + .. + 0.11).
    EXPECT_NEAR(MatchEngine::BodyTotalAngleScore(poses, &track, ratio, blocks, 0), 0.75f, 1e-6f);
    // Still block: they rank last (0.09 + .. + 0.01).
    EXPECT_NEAR(MatchEngine::BodyTotalAngleScore(poses, &track, ratio, blocks, 1), 0.25f, 1e-6f);
}

TEST_F(BlockScoreTest, IsZeroWithoutMatchingFramesOrBlock) {
    // One pose has a key the track lacks and the other is null; both are skipped, which leaves no
    // frame to average.
    const std::vector<PhotoSSIDataPtr> none{CatchEngine::GetNonePhotoSSI("00:00:09:000"), nullptr};
    EXPECT_EQ(MatchEngine::BodyTotalAngleScore(none, &track, ratio, blocks, 0), 0.0f);
    EXPECT_EQ(MatchEngine::BodyTotalAngleScore({}, &track, ratio, blocks, 0), 0.0f);
    EXPECT_EQ(MatchEngine::BodyTotalAngleScore(poses, nullptr, ratio, blocks, 0), 0.0f);
    // The fixture has two blocks, so indexes 2 and -1 lie just outside on either side.
    EXPECT_EQ(MatchEngine::BodyTotalAngleScore(poses, &track, ratio, blocks, 2), 0.0f);
    EXPECT_EQ(MatchEngine::BodyTotalAngleScore(poses, &track, ratio, blocks, -1), 0.0f);
}

TEST(ReliabilityTest, DividesByThePosesKeypointCount) {
    std::vector<KeyPoint> points(20, KeyPoint(Vector3(), 1.0f));
    EXPECT_FLOAT_EQ(MatchEngine::BodyReliability(points, true), 70.0f);   // 14 of 20
    EXPECT_FLOAT_EQ(MatchEngine::BodyReliability(points, false), 50.0f);  // 10 of 20
    // Full body drops to 13 of 20, or 65, while the upper body does not include this point.
    points[9].Reliability = 0.0f;  // a knee: full body only
    EXPECT_FLOAT_EQ(MatchEngine::BodyReliability(points, true), 65.0f);
    EXPECT_FLOAT_EQ(MatchEngine::BodyReliability(points, false), 50.0f);
    EXPECT_EQ(MatchEngine::BodyReliability(std::vector<KeyPoint>{}, true), 0.0f);

    auto a = std::make_shared<PhotoSSIData>();
    a->keypoints = points;
    auto b = CatchEngine::GetNonePhotoSSI("00:00:01:000");
    const std::vector<PhotoSSIDataPtr> poses{a, b, nullptr};
    // The pose without keypoints counts as 0, but the null one is left out of the divisor: (65 +
    // 0) / 2 = 32.5.
    EXPECT_FLOAT_EQ(MatchEngine::BodyTotalReliability(poses, true), 32.5f);
    EXPECT_EQ(MatchEngine::BodyTotalReliability({}, true), 0.0f);
}

TEST(CalorieTest, SharesTheVideosFigureByElapsedTime) {
    // The first two arguments are multiplied and divided by the third: 30 * 200 / 600 = 10. A zero
    // third argument gives 0 instead of a division by zero.
    EXPECT_FLOAT_EQ(MatchEngine::Calorie(30, 200, 600), 10.0f);
    EXPECT_EQ(MatchEngine::Calorie(30, 200, 0), 0.0f);
    EXPECT_EQ(MatchEngine::Calorie(0, 200, 600), 0.0f);
    EXPECT_EQ(MatchEngine::Calorie(30, 0, 600), 0.0f);
}

}  // namespace
}  // namespace Morvexa
