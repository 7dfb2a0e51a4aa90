/*
 * Checks how finished workout units and heart readings are turned into the data handed over after
 * a workout. Unit builds a replay result with a chosen accuracy and completion, and D06_OpenData
 * sorts such units into good and bad clips. The heart test fills a calculator by hand and compares
 * MakeD06_HeartData's output with it, first without readings and then with 21 of them.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "pose/workout/HeartSources.h"
#include "training/handover/WorkoutHandOver.h"

namespace {

// A unit of ten coach frames with `scored` of them scored, each at `accuracy`.
std::shared_ptr<Morvexa::ReplayResults> Unit(float accuracy, int scored, std::string clip, float start = 1.5f,
                                             float end = 4.25f) {
    auto redis = std::make_shared<Morvexa::VideoReplayUnitRedis>();
    redis->startTime = start;
    redis->endTime = end;
    // Ten keys, f0 to f9, stand for the whole clip, and the loop below scores the first `scored`
    // of them: 6 gives a completion of 60. The scores are equal, so their average is `accuracy`
    // itself.
    for (int i = 0; i < 10; ++i) redis->ssiModel["f" + std::to_string(i)] = {};
    auto unit = std::make_shared<Morvexa::ReplayResults>();
    unit->ReplayUnitRedis = redis;
    for (int i = 0; i < scored; ++i) {
        unit->ReplayFrames["f" + std::to_string(i)] = Morvexa::MakeUnpooled<Morvexa::ReplayScore>();
        unit->ScoreList.push_back(accuracy);
    }
    unit->RecordVideoPath = std::move(clip);
    return unit;
}

TEST(D06OpenDataTest, ChoosesGoodAndBadClipsByAccuracyCompletionAndClip) {
    // (accuracy, completion): (70, 60) good, (65, 40) too little done, (50, 90)
    // bad, (55, 80) neither, (90, 90) without a clip offered nowhere.
    const D06_OpenData data({Unit(70, 6, "a.mp4"), Unit(65, 4, "b.mp4"), Unit(50, 9, "c.mp4"), Unit(55, 8, "d.mp4"),
                             Unit(90, 9, "")});
    // The full list keeps all five units, even the one without a clip.
    EXPECT_EQ(data.AllVideo.size(), 5u);
    ASSERT_EQ(data.GoodReplay.size(), 1u);
    EXPECT_EQ(data.GoodReplay[0].RecordVideoPath, "a.mp4");
    EXPECT_FLOAT_EQ(data.GoodReplay[0].Accuracy, 70.0f);
    // Milliseconds follow a third colon. 1.5 and 4.25 are exact as floats, so no rounding can
    // disturb the text.
    EXPECT_EQ(data.GoodReplay[0].StartTime, "00:00:01:500");
    EXPECT_EQ(data.GoodReplay[0].EndTime, "00:00:04:250");
    ASSERT_EQ(data.BadReplay.size(), 1u);
    EXPECT_EQ(data.BadReplay[0].RecordVideoPath, "c.mp4");
}

TEST(D06OpenDataTest, KeepsTheFirstThreeOfEachKindInFinishingOrder) {
    std::vector<std::shared_ptr<Morvexa::ReplayResults>> units;
    for (int i = 0; i < 5; ++i) units.push_back(Unit(80, 10, "good" + std::to_string(i)));
    for (int i = 0; i < 4; ++i) units.push_back(Unit(10, 10, "bad" + std::to_string(i)));
    const D06_OpenData data(units);
    ASSERT_EQ(data.GoodReplay.size(), 3u);
    ASSERT_EQ(data.BadReplay.size(), 3u);
    // Good clips 3 and 4 and bad clip 3 are the ones dropped.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(data.GoodReplay[i].RecordVideoPath, "good" + std::to_string(i));
        EXPECT_EQ(data.BadReplay[i].RecordVideoPath, "bad" + std::to_string(i));
    }
    // The vector type is spelled out because bare braces could also be read as a D06_OpenData.
    EXPECT_EQ(D06_OpenData(std::vector<std::shared_ptr<Morvexa::ReplayResults>>{}).GoodReplay.size(), 0u);
}

TEST(D06HeartDataTest, FilledFromTheHeartCalculatorAndZeroWithoutABelt) {
    engine::App app;
    Morvexa::FakeHeartRateBelt belt;
    Morvexa::FixedHeartProfile profile{0, 40, 70500};  // maximum heart rate 180
    auto* heart = engine::GameObject::Create("page")->AddComponent<Morvexa::HearCalculation>();
    heart->belt = &belt;
    heart->profile = &profile;

    // With no readings the averages must come out as 0, not as a division by a zero count.
    const D06_HeartData none = MakeD06_HeartData(*heart);
    EXPECT_TRUE(none.ExerciseHeartRateCurve.empty());
    EXPECT_EQ(none.MaxHeartRate, 0.0f);
    EXPECT_EQ(none.AvgHeartRatePercentage, 0.0f);
    EXPECT_EQ(none.ExerciseIntensityInterval1 + none.ExerciseIntensityInterval5, 0.0f);

    for (int i = 0; i < 21; ++i) {  // 21 s at 90 bpm then one peak of 162
        const int rate = i == 20 ? 162 : 90;
        heart->hearts.push_back(rate);
        // The readings bypass the belt, so the sum is kept in step by hand: 20 * 90 + 162 = 1962.
        heart->heartSum += rate;
    }
    const D06_HeartData data = MakeD06_HeartData(*heart);
    // 21 readings shrink to three points. Indexes 0, 10 and 20 hold 90, 90 and 162, and the peak
    // share below is 162 / 180 = 0.9.
    EXPECT_EQ(data.ExerciseHeartRateCurve, (std::vector<float>{90, 90, 162}));
    EXPECT_FLOAT_EQ(data.MaxHeartRate, 162.0f);
    EXPECT_FLOAT_EQ(data.MaxHeartRatePercentage, 0.9f);
    EXPECT_FLOAT_EQ(data.AvgHeartRate, heart->AvgHeart());
    // The interval fields count from 1 and the calculator's array from 0. The last check rules out
    // a match of two zeros.
    EXPECT_FLOAT_EQ(data.ExerciseIntensityInterval1, heart->ExerciseIntensityDetection()[0]);
    EXPECT_FLOAT_EQ(data.ExerciseIntensityInterval4, heart->ExerciseIntensityDetection()[3]);
    EXPECT_GT(data.ExerciseIntensityInterval1, 0.0f);
}

}  // namespace
