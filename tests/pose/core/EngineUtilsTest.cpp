/*
 * Checks the geometry behind pose scoring: turning detector landmarks and coach track points into
 * one keypoint form, then keypoints into bone angles and a centre of gravity, and finally into a
 * complete pose. Positions are fractions of the picture with y growing downwards, and an angle of
 * 0 is reserved for a missing bone. Most expected values come from small hand-made lists or the
 * shared coach frame. The heart-rate formulas and the saving of a pose to disk are covered as
 * well.
 */
#include <array>
#include <filesystem>
#include <ostream>
#include <fstream>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "PoseFixtures.h"
#include "pose/core/CatchEngine.h"
#include "pose/core/EngineDefine.h"
#include "pose/core/EngineUtils.h"

namespace Morvexa {
namespace {

KeyPoint At(float x, float y, float reliability = 1.0f) { return KeyPoint(Vector3(x, y, 0), reliability); }

// A half goes to the even side, not always upwards: 2.5 gives 2, 1.5 gives 2 and 89.5 gives 90. A
// value off the half goes to its nearest whole number.
TEST(RoundHalfToEvenTest, HalvesGoToTheEvenNeighbour) {
    const double cases[][2] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {-0.5, 0}, {-1.5, -2}, {2.4, 2}, {2.6, 3}, {89.5, 90}};
    for (const auto& c : cases) EXPECT_EQ(RoundHalfToEven(c[0]), c[1]) << c[0];
}

struct DirectionCase {
    float x, y;  // second end; the first is (0.5, 0.5)
    float degrees;
};

// The test framework prints a failing parameter with this operator. It must stay in the namespace
// of DirectionCase to be found.
std::ostream& operator<<(std::ostream& out, const DirectionCase& c) {
    return out << "to (" << c.x << ", " << c.y << ")";
}

class BoneDirectionTest : public ::testing::TestWithParam<DirectionCase> {};

// Because y grows downwards, a second end with the smaller y lies above the first: from (0.5, 0.5)
// to (0.5, 0.4) is up, 90. Ends a hair off an axis must give the exact axis value, hence the
// comparison without tolerance.
TEST_P(BoneDirectionTest, PointsRightUpLeftDownAs360_90_180_270) {
    const DirectionCase& c = GetParam();
    EXPECT_EQ(EngineUtils::BoneDirection(At(0.5f, 0.5f), At(c.x, c.y)), c.degrees) << c.x << "," << c.y;
}

INSTANTIATE_TEST_SUITE_P(
    Table, BoneDirectionTest,
    ::testing::Values(
        // A horizontal bone is 360, never 0 (which means "missing").
        DirectionCase{0.6f, 0.5f, 360}, DirectionCase{0.6f, 0.5001f, 360}, DirectionCase{0.6f, 0.4999f, 360},
        DirectionCase{0.5f, 0.4f, 90}, DirectionCase{0.4f, 0.5f, 180},
        // A bone pointing straight down is 270, like its near neighbours on either side.
        DirectionCase{0.5f, 0.6f, 270}, DirectionCase{0.5001f, 0.6f, 270}, DirectionCase{0.4999f, 0.6f, 270},
        DirectionCase{0.5001f, 0.4f, 90}, DirectionCase{0.4999f, 0.4f, 90},
        DirectionCase{0.6f, 0.6f, 315}, DirectionCase{0.4f, 0.6f, 225}, DirectionCase{0.4f, 0.4f, 135},
        DirectionCase{0.6f, 0.4f, 45}));

TEST(BoneAnglesTest, CoincidingEndsAreAMissingAngleWithTheirMeanReliability) {
    const float angle = EngineUtils::BoneDirection(At(0.3f, 0.3f, 0.2f), At(0.3f, 0.3f, 0.6f));
    EXPECT_EQ(angle, 0.0f);

    std::vector<KeyPoint> zeros(20);
    const auto angles = EngineUtils::GetBonesAngle(zeros);
    ASSERT_EQ(angles.size(), 10u);
    // With both ends at the origin each bone counts as missing and equals a default entry, yet the
    // list still has its ten places.
    for (const BoneAngle& a : angles) EXPECT_EQ(a, BoneAngle());
    EXPECT_EQ(EngineUtils::GetGravityPosition(zeros), Vector2(0, 0));
}

TEST(BoneAnglesTest, CoachFrameGivesItsDirectionsPositionsAndReliabilities) {
    std::vector<KeyPoint> points = EngineUtils::CvtVideoPoints2PhotoPoints(test::CoachTrackPoints());
    points[8].Reliability = 0.6f;   // right hip
    points[11].Reliability = 0.8f;  // left hip
    const auto angles = EngineUtils::GetBonesAngle(points);
    ASSERT_EQ(angles.size(), 10u);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(angles[static_cast<std::size_t>(i)].Angle, test::CoachAngles[i]) << i;

    // Body: mid-shoulder (0.5, 0.25) to the mid-hip (0.5, 260/480), whose
    // reliability is the mean of the two hips.
    EXPECT_FLOAT_EQ(angles[1].BonePosition.x, 0.5f);
    // The bone's position is the midpoint of its two ends: 0.25 and about 0.5417 give about
    // 0.3958.
    EXPECT_FLOAT_EQ(angles[1].BonePosition.y, (0.25f + 260.0f / 480.0f) / 2.0f);
    // The mid-hip gets (0.6 + 0.8) / 2 = 0.7, which is then averaged with the 0.9 of the
    // mid-shoulder to 0.8. Averaging the three points at once would give a different number.
    EXPECT_FLOAT_EQ(angles[1].Reliability, (0.9f + 0.7f) / 2.0f);
    EXPECT_FLOAT_EQ(angles[7].Reliability, (0.6f + 0.9f) / 2.0f);  // right thigh
}

TEST(BoneAnglesTest, AShortListMarksTheBonesItCannotReachAsMissing) {
    std::vector<KeyPoint> points = EngineUtils::CvtVideoPoints2PhotoPoints(test::CoachTrackPoints());
    // Keeps keypoints 0 to 12. The left shin needs keypoint 13 and becomes a default entry, while
    // the right shin after it still gets its angle at its usual index.
    points.resize(13);  // no left ankle
    const auto angles = EngineUtils::GetBonesAngle(points);
    ASSERT_EQ(angles.size(), 10u);
    EXPECT_EQ(angles[8], BoneAngle());  // left shin
    EXPECT_EQ(angles[9].Angle, 270.0f);
    EXPECT_TRUE(EngineUtils::GetBonesAngle(std::vector<KeyPoint>{}).size() == 10u);
}

// The values grow with the index, so a keypoint taken from the wrong landmark shows up: landmark
// 12 has x 0.12 and y 0.06. The third value is not zero, which lets the test see that depth is
// dropped.
LandmarkList NumberedLandmarks(std::size_t count) {
    LandmarkList landmarks(count);
    for (std::size_t i = 0; i < count; ++i) {
        const auto f = static_cast<float>(i);
        landmarks[i] = Landmark{f / 100.0f, f / 200.0f, 0.3f, 0.5f, f / 40.0f};
    }
    return landmarks;
}

TEST(LandmarkConversionTest, MapsTheDetectorsLandmarksToTheKeypointOrder) {
    const LandmarkList landmarks = NumberedLandmarks(33);
    // keypoint -> landmark; -1 is the mid-shoulder
    const int source[20] = {0, -1, 12, 14, 16, 11, 13, 15, 24, 26, 28, 23, 25, 27, 5, 2, 8, 7, 32, 31};
    for (bool flip : {false, true}) {
        const auto points = EngineUtils::CvtNativePointToMarkPoints(landmarks, flip, flip);
        ASSERT_EQ(points.size(), 20u);
        for (std::size_t k = 0; k < 20; ++k) {
            float x = 0, y = 0, presence = 0;
            if (source[k] < 0) {
                // No landmark exists for the mid-shoulder, so it is the mean of landmarks 11 and
                // 12: x is (0.11 + 0.12) / 2 = 0.115. Flipping that mean equals taking the mean of
                // the flipped points.
                x = (landmarks[11].x + landmarks[12].x) / 2;
                y = (landmarks[11].y + landmarks[12].y) / 2;
                presence = (landmarks[11].presence + landmarks[12].presence) / 2;
                if (flip) x = 1 - x, y = 1 - y;
            } else {
                const Landmark& l = landmarks[static_cast<std::size_t>(source[k])];
                x = flip ? 1 - l.x : l.x;
                y = flip ? 1 - l.y : l.y;
                presence = l.presence;
            }
            EXPECT_FLOAT_EQ(points[k].Position.x, x) << k;
            EXPECT_FLOAT_EQ(points[k].Position.y, y) << k;
            EXPECT_EQ(points[k].Position.z, 0.0f) << k;
            EXPECT_FLOAT_EQ(points[k].Reliability, presence) << k;
        }
    }
}

// One landmark too few or too many gives an empty list, not a partial one, so callers can test for
// emptiness.
TEST(LandmarkConversionTest, OnlyAResultOfExactly33LandmarksGivesKeypoints) {
    EXPECT_TRUE(EngineUtils::CvtNativePointToMarkPoints(NumberedLandmarks(32), false, false).empty());
    EXPECT_TRUE(EngineUtils::CvtNativePointToMarkPoints(NumberedLandmarks(34), false, false).empty());
    EXPECT_TRUE(EngineUtils::CvtNativePointToMarkPoints({}, false, false).empty());
    // Asking for landmark 7 of a list of five gives a default keypoint instead of reading past the
    // end.
    EXPECT_EQ(EngineUtils::GetMorvexaPoint(NumberedLandmarks(5), 7, false, false), KeyPoint());
}

TEST(TrackConversionTest, TrackPointsAreDividedByTheFrameSizeAndAngleRowsCopied) {
    const std::vector<TrackPoint> points{{320, 240, 0.9f}, {640, 0, 0.1f}};
    const auto converted = EngineUtils::CvtVideoPoints2PhotoPoints(points);
    ASSERT_EQ(converted.size(), 2u);
    // 320 / 640 and 240 / 480 both give 0.5. The third value is the reliability and is passed on
    // undivided.
    EXPECT_EQ(converted[0], KeyPoint(Vector3(0.5f, 0.5f, 0), 0.9f));
    EXPECT_EQ(converted[1], KeyPoint(Vector3(1.0f, 0.0f, 0), 0.1f));

    const std::vector<TrackAngle> rows{{123.5f, 0.8f, 0.25f, 0.75f}};
    const auto angles = EngineUtils::CvtVideoAngle2PhotoAngle(rows);
    ASSERT_EQ(angles.size(), 1u);
    // A row holds angle, reliability, x and y, whereas the constructor takes the position first.
    EXPECT_EQ(angles[0], BoneAngle(Vector2(0.25f, 0.75f), 123.5f, 0.8f));
    EXPECT_TRUE(EngineUtils::CvtVideoPoints2PhotoPoints({}).empty());
}

TEST(GravityTest, IsTheWeightedSumOfUpTo21Points) {
    // The weights add up to 1, so points that share one place must have their centre exactly
    // there.
    std::vector<KeyPoint> points(20, At(0.3f, 0.7f));
    Vector2 g = EngineUtils::GetGravityPosition(points);
    EXPECT_NEAR(g.x, 0.3f, 1e-6f);
    EXPECT_NEAR(g.y, 0.7f, 1e-6f);

    std::vector<KeyPoint> noseOnly(22);
    noseOnly[0] = At(1, 1);
    noseOnly[21] = At(100, 100);  // beyond the weight table: not counted
    g = EngineUtils::GetGravityPosition(noseOnly);
    // The other counted points lie at the origin, so the result is the weight of keypoint 0 alone.
    EXPECT_FLOAT_EQ(g.x, 0.0706f);
    EXPECT_FLOAT_EQ(g.y, 0.0706f);
}

TEST(GravityTest, RecentringMovesACopyToHalfWidthAndFourTenthsHeight) {
    std::vector<KeyPoint> points = EngineUtils::CvtVideoPoints2PhotoPoints(test::CoachTrackPoints());
    points[3].Position.z = 0.25f;
    const std::vector<KeyPoint> original = points;
    // The same shift is applied to each point, which moves the centre to (0.5, 0.4) and keeps the
    // body's proportions. Depth and reliability are not part of the shift.
    const auto moved = EngineUtils::NomriziPhotoSSI(points);
    EXPECT_EQ(points, original);
    ASSERT_EQ(moved.size(), points.size());
    const Vector2 g = EngineUtils::GetGravityPosition(moved);
    EXPECT_NEAR(g.x, 0.5f, 1e-5f);
    EXPECT_NEAR(g.y, 0.4f, 1e-5f);
    EXPECT_EQ(moved[3].Position.z, 0.25f);
    EXPECT_FLOAT_EQ(moved[3].Reliability, points[3].Reliability);
    // Shape is kept: the shoulder-to-elbow offset is unchanged.
    EXPECT_NEAR(moved[3].Position.x - moved[2].Position.x, points[3].Position.x - points[2].Position.x, 1e-6f);
}

TEST(HeartFormulaTest, Table) {
    EXPECT_FLOAT_EQ(EngineUtils::MaxHeartRate(40), 180.0f);
    EXPECT_FLOAT_EQ(EngineUtils::MaxHeartRate(0), 210.0f);
    EXPECT_FLOAT_EQ(EngineUtils::VO2Max(true, 30), 47.27f);
    EXPECT_FLOAT_EQ(EngineUtils::VO2Max(false, 30), 41.695f);
    EXPECT_NEAR(EngineUtils::Cal(true, 30, 70, 150, 1.0f), 12.93824f, 1e-4f);
    EXPECT_NEAR(EngineUtils::Cal(false, 30, 60, 140, 2.0f), 16.18007f, 1e-4f);
    // The result scales down to nothing when the last argument is 0, whatever the heart rates are.
    EXPECT_EQ(EngineUtils::Cal(true, 30, 70, 150, 0.0f), 0.0f);
    EXPECT_LT(EngineUtils::Cal(true, 30, 70, 40, 1.0f), 0.0f);  // low heart rates go negative; callers clamp
}

TEST(CatchEngineTest, BuildsThePoseFromItsKeypoints) {
    std::vector<KeyPoint> points = EngineUtils::CvtVideoPoints2PhotoPoints(test::CoachTrackPoints());
    const Vector2 gravity = EngineUtils::GetGravityPosition(points);
    // Noted before the move, along with the gravity, because points must not be read afterwards. A
    // moved vector keeps its buffer, so an equal address later shows that the list was handed
    // over.
    const KeyPoint* data = points.data();

    const PhotoSSIDataPtr pose = CatchEngine::GetPhotoSSI(std::move(points), 75.3f);
    ASSERT_NE(pose, nullptr);
    // 75.3 s is 1 minute, 15 seconds and 300 milliseconds; GetTime() turns the text back into
    // seconds.
    EXPECT_EQ(pose->strmp, "00:01:15:300");
    EXPECT_EQ(pose->keypoints.data(), data);  // the list itself, not a copy
    EXPECT_EQ(pose->gravity, gravity);
    ASSERT_EQ(pose->angle.size(), 10u);
    EXPECT_EQ(pose->angle[0].Angle, 90.0f);
    EXPECT_FLOAT_EQ(pose->GetTime(), 75.3f);

    // The seconds form rounds to the millisecond only.
    EXPECT_EQ(CatchEngine::GetPhotoSSI(std::vector<KeyPoint>(20), 1.2346f)->strmp, "00:00:01:235");
    // An empty list gives no pose at all, unlike the zero pose for a missing person, so callers
    // have to check for null.
    EXPECT_EQ(CatchEngine::GetPhotoSSI({}, "00:00:01:000"), nullptr);
}

TEST(CatchEngineTest, NoPersonPosesAreZeroAndIndependentOfEachOther) {
    const PhotoSSIDataPtr a = CatchEngine::GetNonePhotoSSI("00:00:02:000");
    const PhotoSSIDataPtr b = CatchEngine::GetNonePhotoSSI("00:00:02:100");
    EXPECT_EQ(a->strmp, "00:00:02:000");
    EXPECT_EQ(a->angle, std::vector<BoneAngle>(10));
    EXPECT_EQ(a->keypoints, std::vector<KeyPoint>(20));
    EXPECT_EQ(a->gravity, Vector2());
    // A receiver that refits one pose in place leaves the others alone.
    a->keypoints[0].Position.x = 0.5f;
    EXPECT_EQ(b->keypoints[0], KeyPoint());
    // The shared zero list must stay zero too, or poses made from it later would start out with
    // the changed point.
    EXPECT_EQ(CatchEngine::NoneKeyPoints()[0], KeyPoint());
}

TEST(SaveSSITest, WritesThePoseJsonToANewFile) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "morvexa_pose_save_test";
    // Files left by an earlier run are removed first, so what is found below was written by this
    // run.
    std::filesystem::remove_all(dir);
    EngineUtils::SetSaveDirectory(dir);
    const PhotoSSIDataPtr pose = CatchEngine::GetNonePhotoSSI("00:00:03:000");

    const std::filesystem::path path = EngineUtils::SaveSSI(*pose);
    // The save folder is a setting shared by the process; it is cleared right after the save so
    // that other tests don't write into this folder.
    EngineUtils::SetSaveDirectory({});
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.parent_path(), dir);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(path.filename().string().rfind("PhotoSSI_", 0), 0u);
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    const auto back = PhotoSSIData::Parse(text.str());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->strmp, "00:00:03:000");
    EXPECT_EQ(back->keypoints.size(), 20u);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace Morvexa
