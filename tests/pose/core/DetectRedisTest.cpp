/*
 * Checks how a coach model is read from JSON, searched by time, scored against and written back.
 * The fixture tests share one parsed file with two blocks, while the parser tests feed in short
 * texts of their own. Reading is lenient inside the document, where a mistyped part falls back to
 * its default, but strict about its outermost value, which must be an object. The lookups return
 * pointers into the model, so tests compare addresses and the model must outlive the results.
 */
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "PoseFixtures.h"
#include "pose/core/CatchEngine.h"
#include "pose/core/DetectRedis.h"
#include "pose/core/EngineUtils.h"
#include "pose/core/MatchEngine.h"

namespace Morvexa {
namespace {

// Two blocks: the first with feedback units [0, 5] and [5, 10] and one replay
// unit [4, 6] holding two coach frames (05:000 with angle rows, 05:100
// without); the second with a replay unit [20, 22] that has no frame map.
class DetectRedisTest : public ::testing::Test {
protected:
    // The file is parsed again for each test, so a change one test makes to its model can't reach
    // another.
    void SetUp() override {
        std::string error;
        model = DetectRedis::Parse(test::ReadFixture("detect_redis_two_frames.json"), &error);
        ASSERT_NE(model, nullptr) << error;
    }
    std::shared_ptr<DetectRedis> model;
};

// A wrong type, a null or an absent member costs that member its value and nothing more; the rest
// of the model is still read.
TEST_F(DetectRedisTest, ReadsTheModelLeniently) {
    EXPECT_EQ(model->ssi, "ssi-1");
    EXPECT_EQ(model->rateAngle, 0);  // a text where a number belongs: default
    EXPECT_EQ(model->rateWeight, 3);
    EXPECT_FLOAT_EQ(model->intensityRate, 120.5f);
    EXPECT_EQ(model->tipImgs.at("00:00:01:000"), "https://img.example/tip1.png");
    ASSERT_EQ(model->detectBlockRediss.size(), 2u);

    const DetectBlockRedis& block = model->detectBlockRediss[0];
    EXPECT_EQ(block.blockId, 9001);
    EXPECT_EQ(block.errMsg, "");  // null
    EXPECT_TRUE(block.IsDynamicMode());
    EXPECT_FALSE(model->detectBlockRediss[1].IsDynamicMode());
    EXPECT_EQ(block.breakPoint.startTime, "00:00:00:000");
    EXPECT_EQ(block.breakPoint.interval, 100);  // absent: 100
    ASSERT_EQ(block.feedbacks.size(), 2u);
    EXPECT_EQ(block.feedbacks[0].ratio.size(), 10u);
    ASSERT_EQ(block.tips.size(), 1u);
    EXPECT_FLOAT_EQ(block.tips[0].time, 1.5f);

    const auto& frames = block.replays[0].ssiModel;
    ASSERT_EQ(frames.size(), 2u);
    const SSIModel& withAngles = frames.at("00:00:05:000");
    ASSERT_TRUE(withAngles.angle.has_value());
    EXPECT_EQ(withAngles.angle->size(), 10u);
    EXPECT_EQ(withAngles.keypoints.size(), 20u);
    const SSIModel& withoutAngles = frames.at("00:00:05:100");
    EXPECT_FALSE(withoutAngles.angle.has_value());
    EXPECT_EQ(withoutAngles.keypoints, test::CoachTrackPoints());
    // A replay unit without a frame map is still listed and simply holds no frames.
    EXPECT_TRUE(model->detectBlockRediss[1].replays[0].ssiModel.empty());
}

TEST_F(DetectRedisTest, FixtureAnglesAreThoseComputedFromItsKeypoints) {
    const auto& frames = model->detectBlockRediss[0].replays[0].ssiModel;
    // The rows stored with 05:000 are checked against angles computed from the keypoints of
    // 05:100. The two fixture frames must therefore describe the same pose, and changing one means
    // changing the other.
    const auto stored = EngineUtils::CvtVideoAngle2PhotoAngle(*frames.at("00:00:05:000").angle);
    const auto computed = EngineUtils::GetBonesAngle(std::span<const TrackPoint>(frames.at("00:00:05:100").keypoints));
    ASSERT_EQ(stored.size(), computed.size());
    for (std::size_t i = 0; i < stored.size(); ++i) {
        EXPECT_EQ(stored[i].Angle, computed[i].Angle) << i;
        EXPECT_NEAR(stored[i].BonePosition.x, computed[i].BonePosition.x, 1e-5f) << i;
        EXPECT_NEAR(stored[i].BonePosition.y, computed[i].BonePosition.y, 1e-5f) << i;
        EXPECT_FLOAT_EQ(stored[i].Reliability, computed[i].Reliability) << i;
    }
}

// Both ends of a unit belong to it, and the first match in list order wins. At 5.0 s both [0, 5]
// and [5, 10] fit, so unit 1 is returned; at 5.01 s just unit 2 fits.
TEST_F(DetectRedisTest, FindsUnitsByTimeInListOrder) {
    struct Case {
        float time;
        int feedbackUnit;  // 0: none
        int replayUnit;
        long long block;
    };
    // The block is found through its replay units, not its feedback units: at 0, 6.5 and 10 s
    // there is a feedback unit but no replay unit, and so no block.
    const Case cases[] = {{0.0f, 1, 0, 0},  {5.0f, 1, 11, 9001}, {5.01f, 2, 11, 9001}, {6.5f, 2, 0, 0},
                          {10.0f, 2, 0, 0}, {12.0f, 0, 0, 0},    {21.0f, 3, 12, 9002},  {-1.0f, 0, 0, 0}};
    for (const Case& c : cases) {
        const auto* feedback = EngineUtils::GetFeedBack(c.time, model.get());
        const auto* replay = EngineUtils::GetReplay(c.time, model.get());
        const auto* block = EngineUtils::GetDetectBlockRedis(c.time, model.get());
        // A null result is turned into 0 for the comparison, which works because the ids expected
        // from the fixture are not 0.
        EXPECT_EQ(feedback ? feedback->unitId : 0, c.feedbackUnit) << c.time;
        EXPECT_EQ(replay ? replay->unitId : 0, c.replayUnit) << c.time;
        EXPECT_EQ(block ? block->blockId : 0, c.block) << c.time;
    }
    EXPECT_EQ(EngineUtils::GetFeedBack(1.0f, nullptr), nullptr);
    EXPECT_EQ(EngineUtils::GetReplay(1.0f, nullptr), nullptr);
    EXPECT_EQ(EngineUtils::GetDetectBlockRedis(1.0f, nullptr), nullptr);
}

// Two overloads are covered. The text form compares keys as they stand; the seconds form first
// rounds to a tenth of a second.
TEST_F(DetectRedisTest, FindsCoachFramesByExactKeyOrByRoundedSeconds) {
    const auto& frames = model->detectBlockRediss[0].replays[0].ssiModel;
    const SSIModel* first = &frames.at("00:00:05:000");
    const SSIModel* second = &frames.at("00:00:05:100");

    EXPECT_EQ(EngineUtils::GetSSIFromVideoSSI(model.get(), "00:00:05:000"), first);
    EXPECT_EQ(EngineUtils::GetSSIFromVideoSSI(model.get(), "00:00:05:100"), second);
    EXPECT_EQ(EngineUtils::GetSSIFromVideoSSI(model.get(), "00:00:05:120"), nullptr);
    EXPECT_EQ(EngineUtils::GetSSIFromVideoSSI(model.get(), "00:00:05:0000"), nullptr);  // text must be equal

    // 5.04 rounds down to 5.0, while 4.95 and 5.05 round up to 5.0 and 5.1. For 5.2 there is no
    // frame, and the nearest one is not offered instead.
    EXPECT_EQ(EngineUtils::GetSSIFromVideoSSI(model.get(), 5.04f), first);
    EXPECT_EQ(EngineUtils::GetSSIFromVideoSSI(model.get(), 4.95f), first);
    EXPECT_EQ(EngineUtils::GetSSIFromVideoSSI(model.get(), 5.05f), second);
    EXPECT_EQ(EngineUtils::GetSSIFromVideoSSI(model.get(), 5.2f), nullptr);
    EXPECT_EQ(EngineUtils::GetSSIFromVideoSSI(nullptr, 5.0f), nullptr);
}

TEST_F(DetectRedisTest, APoseLikeTheMirroredCoachScoresFullMarks) {
    // The workout page drops the server's angles, so the coach's angles come
    // from its keypoints; a user standing exactly like the coach scores 1.
    const SSIModel* coach = EngineUtils::GetSSIFromVideoSSI(model.get(), 5.1f);
    ASSERT_NE(coach, nullptr);
    const auto coachPoints = EngineUtils::CvtVideoPoints2PhotoPoints(coach->keypoints);
    const auto coachAngles = EngineUtils::GetBonesAngle(coachPoints);

    std::vector<KeyPoint> user = coachPoints;
    // A hair off vertical on one shin and a hair off horizontal on one arm:
    // the same directions, so the same scores.
    user[10].Position.x += 0.0005f;
    // Keypoints are fractions of the picture, so 0.0005 is about a quarter of a pixel at a height
    // of 480.
    user[6].Position.y += 0.0005f;
    // The list is moved into the pose, so user must not be read after this call.
    const PhotoSSIDataPtr pose = CatchEngine::GetPhotoSSI(std::move(user), "00:00:05:100");
    const AnglesScore score = MatchEngine::AngleScore(pose->angle, coachAngles);
    // A bone's score has 1 as full marks while Avg() is a percentage, hence 1.0 here and 100
    // below.
    for (const auto& s : score.scores) EXPECT_EQ(s.Score, 1.0f);
    EXPECT_FLOAT_EQ(score.Avg(), 100.0f);
}

TEST_F(DetectRedisTest, WritesAModelThatReadsBackTheSame) {
    const auto back = DetectRedis::Parse(model->ToJsonString());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(nlohmann::json(*back), nlohmann::json(*model));
    // A frame without angles must come back with no value, not with an empty list.
    EXPECT_FALSE(back->detectBlockRediss[0].replays[0].ssiModel.at("00:00:05:100").angle.has_value());
}

TEST(DetectRedisParseTest, UnreadableRepliesGiveAReasonNotACrash) {
    // "[]", "null" and the quoted word are valid JSON but not objects, so they are refused just
    // like the empty, the HTML and the cut-off text.
    for (const char* bad : {"", "<html>502</html>", "[]", "null", "\"model\"", "{\"ssi\": "}) {
        std::string error;
        EXPECT_EQ(DetectRedis::Parse(bad, &error), nullptr) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
    std::string error;
    EXPECT_EQ(DetectRedis::FromJson(nlohmann::json::array(), &error), nullptr);
    // The reason names the type that was found, which tells a wrong reply apart from a broken one.
    EXPECT_NE(error.find("array"), std::string::npos);
}

TEST(DetectRedisParseTest, MistypedPartsOfAModelReadAsEmpty) {
    const auto model = DetectRedis::Parse(R"({
        "detectBlockRediss": [
            {"feedbacks": "none", "replays": [
                {"startTime": "4", "endTime": 6, "ssiModel": {
                    "00:00:05:000": {"keypoints": [[1, 2, 3, 4], "x", [5]], "angle": null, "gravity": 7},
                    "00:00:05:100": []}}]},
            17],
        "tipImgs": {"a": 5}
    })");
    ASSERT_NE(model, nullptr);
    // The 17 among the blocks still takes a place as an empty block, so the blocks after a bad
    // entry would keep their index.
    ASSERT_EQ(model->detectBlockRediss.size(), 2u);
    EXPECT_TRUE(model->detectBlockRediss[0].feedbacks.empty());
    const VideoReplayUnitRedis& unit = model->detectBlockRediss[0].replays[0];
    // The text "4" is not converted to a number; the start falls back to 0.
    EXPECT_EQ(unit.startTime, 0.0f);
    const SSIModel& frame = unit.ssiModel.at("00:00:05:000");
    // Rows are fitted to three values: the fourth is dropped, missing ones become 0 and a row that
    // is no list becomes zeros. The row count stays, because a keypoint is known by its position
    // in the list.
    EXPECT_EQ(frame.keypoints, (std::vector<TrackPoint>{{1, 2, 3}, {0, 0, 0}, {5, 0, 0}}));
    EXPECT_FALSE(frame.angle.has_value());
    EXPECT_EQ(frame.gravity, (std::array<float, 2>{0, 0}));
    EXPECT_TRUE(unit.ssiModel.at("00:00:05:100").keypoints.empty());
    EXPECT_TRUE(model->detectBlockRediss[1].replays.empty());
    EXPECT_EQ(model->tipImgs.at("a"), "");
}

TEST(DetectRedisParseTest, TextAndParsedValueReadersAgree) {
    // Replies arrive either as raw text (fast reader) or inside an envelope
    // already parsed (general reader); both must give the same model.
    const std::string documents[] = {
        test::ReadFixture("detect_redis_two_frames.json"),
        R"({"detectBlockRediss": [{"feedbacks": "none", "replays": [{"startTime": "4", "endTime": 6,
            "ssiModel": {"00:00:05:000": {"keypoints": [[1, 2, 3, 4], "x", [5]], "angle": null, "gravity": 7},
                         "00:00:05:100": []}}]}, 17], "tipImgs": {"a": 5}})",
        R"({"rateAngle": 2.0, "rateWeight": 2.5, "intensityRate": 1e300, "ssi": 5,
            "detectBlockRediss": [{"blockId": 18446744073709551615, "sortNo": -3, "blockMode": 99999999999,
                "breakPoint": {"interval": -7, "index": "1"}}]})",
        R"({"ssi": "first", "ssi": "second", "detectBlockRediss": [{"replays": [{"ssiModel": {
            "00:00:01:000": {"angle": [[1, 2, 3, 4]], "angle": null}}}]}]})",
        "{}",
        // A repeated member whose last value has the wrong type: the default, not the earlier value.
        R"({"rateWeight": 3, "rateWeight": "x", "detectBlockRediss": [{"sortNo": 1, "sortNo": "2",
            "breakPoint": {"interval": 5, "interval": null}}]})",
    };
    for (const std::string& text : documents) {
        std::string error;
        const auto fast = DetectRedis::Parse(text, &error);
        ASSERT_NE(fast, nullptr) << error << "\n" << text;
        // The general parser has already reduced repeated members to the last one before FromJson
        // sees them; the fast reader has to reach the same result by itself.
        const auto general = DetectRedis::FromJson(nlohmann::json::parse(text));
        ASSERT_NE(general, nullptr);
        EXPECT_EQ(nlohmann::json(*fast), nlohmann::json(*general)) << text;
    }
    const auto repeated = DetectRedis::Parse(documents[3]);
    EXPECT_EQ(repeated->ssi, "second");
    // The later null replaces the earlier angle list, leaving no value.
    EXPECT_FALSE(repeated->detectBlockRediss[0].replays[0].ssiModel.at("00:00:01:000").angle.has_value());
    const auto numbers = DetectRedis::Parse(documents[2]);
    // 2.0 is accepted for a whole number because it has no fraction; 2.5 is not cut to 2 but gives
    // the default 0.
    EXPECT_EQ(numbers->rateAngle, 2);
    EXPECT_EQ(numbers->rateWeight, 0);
    // 1e300 is beyond the range of a float and reads as 0, not infinity. Likewise
    // 18446744073709551615 is too large for a signed 64-bit id, and 99999999999 for a 32-bit mode.
    EXPECT_EQ(numbers->intensityRate, 0.0f);
    EXPECT_EQ(numbers->detectBlockRediss[0].blockId, 0);
    EXPECT_EQ(numbers->detectBlockRediss[0].sortNo, -3);
    EXPECT_EQ(numbers->detectBlockRediss[0].blockMode, 0);
    EXPECT_EQ(numbers->detectBlockRediss[0].breakPoint.interval, -7);
    EXPECT_EQ(numbers->detectBlockRediss[0].breakPoint.index, 0);
    const auto lastMistyped = DetectRedis::Parse(documents[5]);
    EXPECT_EQ(lastMistyped->rateWeight, 0);
    EXPECT_EQ(lastMistyped->detectBlockRediss[0].sortNo, 0);
    // The default here is 100, so a null after the 5 gives 100 and neither 5 nor 0.
    EXPECT_EQ(lastMistyped->detectBlockRediss[0].breakPoint.interval, 100);
}

}  // namespace
}  // namespace Morvexa
