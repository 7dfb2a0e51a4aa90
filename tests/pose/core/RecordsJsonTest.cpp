/*
 * Checks how poses, coach tracks, offsets and block lists are read from JSON and written back,
 * plus the text form of a score list. Reading is lenient inside a record: a value of the wrong
 * type becomes its default and the rest is kept. Text that cannot be used as a whole gives a null
 * pose, with an error message, or an empty list or track. Most tests read a text, check the
 * fields, then write the record out and read it again.
 */
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "PoseFixtures.h"
#include "pose/core/AnglesScore.h"
#include "pose/core/BreakPointData.h"
#include "pose/core/CatchEngine.h"
#include "pose/core/EngineUtils.h"
#include "pose/core/OffsetData.h"
#include "pose/core/PhotoSSIData.h"
#include "pose/core/SSIData.h"

namespace Morvexa {
namespace {

TEST(AnglesScoreTest, AverageIsAPercentageAndTextListsEachScore) {
    AnglesScore half(10);
    for (auto& s : half.scores) s.Score = 0.5f;
    EXPECT_FLOAT_EQ(half.Avg(), 50.0f);

    AnglesScore mixed(4);
    mixed.scores[0].Score = 0.75f;
    mixed.scores[1].Score = 0.5f;
    mixed.scores[2].Score = 0.75f;  // the zero in [3] still counts in the mean
    // (0.75 + 0.5 + 0.75 + 0) / 4 = 0.5, shown as 50.
    EXPECT_FLOAT_EQ(mixed.Avg(), 50.0f);
    EXPECT_EQ(mixed.ToString(), "AnglesScore---AvgScore:50\n0.75\n0.5\n0.75\n0");

    EXPECT_EQ(AnglesScore(10).scores.size(), 10u);
    // An empty list averages to 0 rather than dividing by its size.
    EXPECT_EQ(AnglesScore().Avg(), 0.0f);
}

TEST(PhotoSSIDataJsonTest, RoundTripsACapturedPose) {
    const PhotoSSIDataPtr pose =
        CatchEngine::GetPhotoSSI(EngineUtils::CvtVideoPoints2PhotoPoints(test::CoachTrackPoints()), "00:00:05:000");
    const std::string text = pose->ToJsonString();
    // Floats are written in their shortest form, vectors by their coordinates.
    EXPECT_NE(text.find("\"Position\":{\"x\":0.5,\"y\":0.125,\"z\":0.0}"), std::string::npos) << text;

    std::string error;
    const auto back = PhotoSSIData::Parse(text, &error);
    ASSERT_NE(back, nullptr) << error;
    EXPECT_EQ(back->strmp, pose->strmp);
    EXPECT_EQ(back->angle, pose->angle);
    EXPECT_EQ(back->gravity, pose->gravity);
    EXPECT_EQ(back->keypoints, pose->keypoints);
}

// A bad value costs only itself, never its neighbours: gravity keeps x although y is a string, and
// unknown names are ignored. Only text that does not parse, or whose top level is not an object,
// is refused.
TEST(PhotoSSIDataJsonTest, ReadsLenientlyAndRefusesWhatIsNoObject) {
    const auto pose = PhotoSSIData::Parse(R"({
        "strmp": 12, "extra": [1, 2],
        "gravity": {"x": 0.25, "y": "high"},
        "angle": [{"Angle": 90, "BonePosition": {"x": 0.5}}, "junk"],
        "keypoints": [{"Position": {"x": 0.1, "y": 0.2, "z": 0}, "Reliability": 0.7, "note": true}]
    })");
    ASSERT_NE(pose, nullptr);
    EXPECT_EQ(pose->strmp, "");  // wrong type: default
    EXPECT_EQ(pose->gravity, Vector2(0.25f, 0));
    ASSERT_EQ(pose->angle.size(), 2u);
    EXPECT_EQ(pose->angle[0], BoneAngle(Vector2(0.5f, 0), 90, 0));
    // The unusable element stays in the list as a default bone, so the elements after it would
    // keep their index, and with it the bone they belong to.
    EXPECT_EQ(pose->angle[1], BoneAngle());
    ASSERT_EQ(pose->keypoints.size(), 1u);
    EXPECT_EQ(pose->keypoints[0], KeyPoint(Vector3(0.1f, 0.2f, 0), 0.7f));

    const auto empty = PhotoSSIData::Parse("{}");
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->angle.empty());
    EXPECT_TRUE(empty->keypoints.empty());

    // "[1,2]" and "null" are valid JSON but no objects, so they are refused along with the broken
    // texts. Each refusal must also fill in the error.
    for (const char* bad : {"", "not json", "[1,2]", "null", "{\"strmp\": "}) {
        std::string error;
        EXPECT_EQ(PhotoSSIData::Parse(bad, &error), nullptr) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
    // Numbers beyond the float range are not floats: default.
    EXPECT_EQ(PhotoSSIData::Parse(R"({"gravity": {"x": 1e300}})")->gravity.x, 0.0f);
}

TEST(OffsetDataTest, ReadsAnArrayAndWritesItBack) {
    const OffsetData data = OffsetData::GetOffsetData(
        R"([{"startTime": "00:00:01:000", "endTime": "00:00:02:000", "ratio": [0.5, "x", 1], "distance_pixel": 12},
            {"distance_pixel": 2.5}, 7])");
    ASSERT_EQ(data.Data.size(), 3u);
    EXPECT_EQ(data.Data[0].startTime, "00:00:01:000");
    // The string in the middle becomes 0 in place, so the ratio after it keeps its position.
    EXPECT_EQ(data.Data[0].ratio, (std::vector<float>{0.5f, 0.0f, 1.0f}));
    EXPECT_EQ(data.Data[0].distance_pixel, 12);
    // 2.5 is replaced by the default, not cut down to 2.
    EXPECT_EQ(data.Data[1].distance_pixel, 0);  // not an integer
    // The bare 7 still yields an entry, with nothing filled in.
    EXPECT_TRUE(data.Data[2].ratio.empty());

    const OffsetData back = OffsetData::GetOffsetData(data.ToJsonString());
    ASSERT_EQ(back.Data.size(), 3u);
    EXPECT_EQ(back.Data[0].ratio, data.Data[0].ratio);
    EXPECT_EQ(back.Data[0].endTime, "00:00:02:000");

    // An object at the top level and text that does not parse both end as an empty list, with no
    // error reported to the caller.
    EXPECT_TRUE(OffsetData::GetOffsetData("{\"a\": 1}").Data.empty());
    EXPECT_TRUE(OffsetData::GetOffsetData("[").Data.empty());
    EXPECT_EQ(OffsetData{}.ToJsonString(), "[]");
}

// Goes through the JSON library's own conversion in both directions. The second block gives only
// its mode, so absent names must not make the reading fail, and the whole number 9 must be
// accepted for a time held as a float.
TEST(BreakPointDataTest, ReadsBlocksByTheirJsonNames) {
    const auto data = nlohmann::json::parse(
                          R"([{"blockId": 4, "blockMode": 1, "startTime": 1.5, "endTime": 9, "errMsg": "e", "videoId": 77},
                              {"blockMode": 2}])")
                          .get<BreakPointData>();
    ASSERT_EQ(data.Data.size(), 2u);
    // Mode 1 is motion and mode 2 is not.
    EXPECT_TRUE(data.Data[0].IsMotion());
    EXPECT_FALSE(data.Data[1].IsMotion());
    EXPECT_EQ(data.Data[0].blockId, 4);
    EXPECT_EQ(data.Data[0].videoId, 77);
    EXPECT_FLOAT_EQ(data.Data[0].startTime, 1.5f);
    EXPECT_EQ(data.Data[0].errMsg, "e");
    const auto back = nlohmann::json(data).get<BreakPointData>();
    EXPECT_EQ(back.Data[0].endTime, 9.0f);
}

// Track files hold plain number rows instead of named fields. An angle row is angle, reliability,
// x, y, and a keypoint row is x, y, reliability, as the comparisons below spell out.
TEST(SSIDataTest, ReadsFramesAsTheyStandAndWritesThemBack) {
    const SSIData track = SSIData::CreateSSIData(R"({
        "00:00:01:000": {"angle": [[90, 0.8, 0.5, 0.25]], "gravity": [0.5, 0.6], "humanid": "h1",
                         "keypoints": [[320, 240, 0.9], [0.1, 0.2]]},
        "00:00:01:100": "junk"
    })");
    // The frame that is only a string keeps its key and becomes an empty frame.
    ASSERT_EQ(track.Data.size(), 2u);
    const SSIInternalData& frame = track.Data.at("00:00:01:000");
    ASSERT_EQ(frame.angle.size(), 1u);
    EXPECT_EQ(frame.angle[0], BoneAngle(Vector2(0.5f, 0.25f), 90, 0.8f));
    EXPECT_EQ(frame.gravity, Vector2(0.5f, 0.6f));
    EXPECT_EQ(frame.humanid, "h1");
    ASSERT_EQ(frame.keypoints.size(), 2u);
    EXPECT_EQ(frame.keypoints[0], KeyPoint(Vector3(320, 240, 0), 0.9f));  // no division by the frame size
    EXPECT_EQ(frame.keypoints[1], KeyPoint(Vector3(0.1f, 0.2f, 0), 0));  // short row: missing values 0
    EXPECT_TRUE(track.Data.at("00:00:01:100").keypoints.empty());

    const SSIData back = SSIData::CreateSSIData(SSIData::Serialize(track));
    // The empty frame is written out as well, so the count survives the round trip.
    ASSERT_EQ(back.Data.size(), 2u);
    EXPECT_EQ(back.Data.at("00:00:01:000").angle, frame.angle);
    EXPECT_EQ(back.Data.at("00:00:01:000").keypoints, frame.keypoints);
    EXPECT_EQ(back.Data.at("00:00:01:000").humanid, "h1");
}

TEST(SSIDataTest, UnreadableTextGivesAnEmptyTrack) {
    // The last three parse as JSON, but a track must be an object keyed by time.
    for (const char* bad : {"", "{", "[]", "42", "\"text\""}) {
        EXPECT_TRUE(SSIData::CreateSSIData(bad).Data.empty()) << bad;
    }
    EXPECT_EQ(SSIData::Serialize(SSIData{}), "{}");
}

}  // namespace
}  // namespace Morvexa
