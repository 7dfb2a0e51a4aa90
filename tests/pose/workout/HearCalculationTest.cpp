/*
 * Drives HearCalculation along its two separate paths. Stepping the app samples the belt about
 * once a second into hearts and heartSum, from which the averages, intensity zones and curve are
 * derived. Calling Calculation directly adds calories, either from the heart rate formula or, when
 * the mean rate is below one, from the video's own figure. Most tests skip the belt and fill the
 * samples by hand, which is much quicker than stepping the clock.
 */
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "pose/core/EngineUtils.h"
#include "pose/workout/HearCalculation.h"

namespace Morvexa {
namespace {

class HearCalculationTest : public ::testing::Test {
protected:
    void SetUp() override {
        heart = engine::GameObject::Create("page")->AddComponent<HearCalculation>();
        heart->belt = &belt;
        heart->profile = &profile;
        heart->IsStarted = true;
    }

    // Samples as the belt would have given them, one per second.
    void Samples(const std::vector<int>& rates) {
        // hearts and heartSum must grow together: the mean is the sum divided by the count, so
        // adding to one alone would skew the averages and the choice of calorie source.
        for (int rate : rates) {
            heart->hearts.push_back(rate);
            heart->heartSum += rate;
        }
    }

    engine::App app;
    FakeHeartRateBelt belt;
    // The half kilogram in 70500 g makes the truncation to 70 kg visible in the calorie test.
    FixedHeartProfile profile{0, 40, 70500};  // maximum heart rate 180
    HearCalculation* heart = nullptr;
};

TEST_F(HearCalculationTest, SamplesOnceMoreThanASecondHasPassedAndRestartsFromZero) {
    belt.heartRate = 100;
    app.Step(0.4f);
    // 0.8 s so far; a sample is due only once the total exceeds 1 s, here on the third step of
    // 0.4.
    app.Step(0.4f);
    EXPECT_TRUE(heart->hearts.empty());
    app.Step(0.4f);  // 1.2 s
    EXPECT_EQ(heart->hearts, std::vector<int>{100});
    app.Step(0.4f);
    app.Step(0.4f);
    EXPECT_EQ(heart->hearts.size(), 1u) << "the 0.2 s over the second are not carried";
    app.Step(0.4f);
    EXPECT_EQ(heart->hearts.size(), 2u);
    EXPECT_EQ(belt.reads, 2);

    heart->IsStarted = false;  // paused: nothing accumulates
    for (int i = 0; i < 10; ++i) app.Step(0.4f);
    EXPECT_EQ(heart->hearts.size(), 2u);
    heart->IsStarted = true;
    // Three full steps are needed again after the pause, so none of the 4 s spent paused was
    // counted.
    app.Step(0.4f);
    app.Step(0.4f);
    EXPECT_EQ(heart->hearts.size(), 2u);
    app.Step(0.4f);
    EXPECT_EQ(heart->hearts.size(), 3u);
    // The duration is the number of samples taken as seconds, not the 3.6 s or more that the app
    // has stepped.
    EXPECT_EQ(heart->GetDuration(), 3.0f);
}

TEST_F(HearCalculationTest, AShortNotificationIsASecondWithoutAReading) {
    // Twelve steps of 0.4 s take four samples. The -1 is stored as 0, so the sum is 120 + 90 = 210
    // and the mean 210 / 4 = 52.5 truncates to 52.
    belt.script = {120, -1, 0, 90};
    for (int i = 0; i < 4 * 3; ++i) app.Step(0.4f);
    EXPECT_EQ(heart->hearts, (std::vector<int>{120, 0, 0, 90}));
    EXPECT_EQ(heart->heartSum, 210);
    EXPECT_EQ(heart->GetHeartAvg(), 52);
    EXPECT_GE(heart->HaveHeart(1.0f), 0.0f);
    const auto zones = heart->ExerciseIntensityDetection();
    // The third sample in this zone is the 90: 90 / 180 = 0.5 is below 0.6.
    EXPECT_FLOAT_EQ(zones[0], 3.0f / 60.0f) << "the short notification counts as no reading";
    EXPECT_FLOAT_EQ(zones[1], 1.0f / 60.0f);
}

TEST_F(HearCalculationTest, ZonesByShareOfTheAgeMaximum) {
    // Each zone includes its lower bound: 0.6, 0.7, 0.83 and 0.91 already belong to the higher
    // zone.
    const std::pair<float, ExerciseIntensity> table[] = {
        {0.0f, ExerciseIntensity::Intensity1},   {0.599f, ExerciseIntensity::Intensity1},
        {0.6f, ExerciseIntensity::Intensity2},   {0.699f, ExerciseIntensity::Intensity2},
        {0.7f, ExerciseIntensity::Intensity3},   {0.829f, ExerciseIntensity::Intensity3},
        {0.83f, ExerciseIntensity::Intensity4},  {0.909f, ExerciseIntensity::Intensity4},
        {0.91f, ExerciseIntensity::Intensity5},  {1.0f, ExerciseIntensity::Intensity5},
    };
    for (const auto& [p, zone] : table) {
        EXPECT_EQ(HearCalculation::ExerciseIntensityZoneWhereHeartRatePercentage(p), zone) << p;
    }
    EXPECT_FLOAT_EQ(heart->HeartPercentage(90), 0.5f);
    EXPECT_FLOAT_EQ(heart->HeartPercentage(180), 1.0f);
    // 230 / 180 is about 1.28; the share is capped at 1.
    EXPECT_FLOAT_EQ(heart->HeartPercentage(230), 1.0f);

    // 60 s without reading, 30 s at 120 (0.67), 120 s at 200 (above the maximum).
    Samples(std::vector<int>(60, 0));
    Samples(std::vector<int>(30, 120));
    Samples(std::vector<int>(120, 200));
    // Zones are in minutes at one sample per second: 60, 30 and 120 samples give 1, 0.5 and 2.
    const auto zones = heart->ExerciseIntensityDetection();
    EXPECT_FLOAT_EQ(zones[0], 1.0f);
    EXPECT_FLOAT_EQ(zones[1], 0.5f);
    EXPECT_FLOAT_EQ(zones[2], 0.0f);
    EXPECT_FLOAT_EQ(zones[3], 0.0f);
    EXPECT_FLOAT_EQ(zones[4], 2.0f);
    EXPECT_FLOAT_EQ(heart->MaxHeart(), 200.0f);
    EXPECT_FLOAT_EQ(heart->MaxHeartPercentage(), 1.0f);
    // Integer division, 27600 / 210 = 131, with the 60 empty readings counted in. MaxHeart below
    // the cap check stays at the raw 200.
    EXPECT_FLOAT_EQ(heart->AvgHeart(), static_cast<float>((30 * 120 + 120 * 200) / 210));
    EXPECT_FLOAT_EQ(heart->LastHeartPercentage(), 1.0f);
    EXPECT_EQ(heart->AverageExerciseIntensityRange(), ExerciseIntensity::Intensity3);  // 131 / 180
}

TEST_F(HearCalculationTest, TheCurveHoldsEveryTenthSample) {
    std::vector<int> rates;
    for (int i = 0; i < 125; ++i) rates.push_back(60 + i);
    Samples(rates);
    const std::vector<float> curve = heart->HeartRateCurve();
    // Samples 0, 10, up to 120 are kept, so 125 samples give 13 points.
    ASSERT_EQ(curve.size(), 13u);
    for (std::size_t i = 0; i < curve.size(); ++i) EXPECT_FLOAT_EQ(curve[i], 60.0f + 10.0f * static_cast<float>(i));
}

// With no samples the mean would divide by zero; each query has to answer 0 instead.
TEST_F(HearCalculationTest, WithoutSamplesEverythingIsZero) {
    EXPECT_EQ(heart->AvgHeart(), 0.0f);
    EXPECT_EQ(heart->MaxHeart(), 0.0f);
    EXPECT_EQ(heart->AvgHeartPercentage(), 0.0f);
    EXPECT_EQ(heart->MaxHeartPercentage(), 0.0f);
    EXPECT_EQ(heart->LastHeartPercentage(), 0.0f);
    EXPECT_TRUE(heart->HeartRateCurve().empty());
    for (float minutes : heart->ExerciseIntensityDetection()) EXPECT_EQ(minutes, 0.0f);
}

TEST_F(HearCalculationTest, WithoutABeltAWholeVideoAddsItsCalorieFigure) {
    // Each call adds 120 x 0.05 / 600 = 0.01 kcal, and 12000 calls cover the 600 s. Rounding
    // errors pile up over that many additions, hence the tolerance, and GetCal may round up to
    // 121.
    for (int i = 0; i < 12000; ++i) heart->Calculation(0.05f, 120.0f, 600.0f);
    EXPECT_NEAR(heart->totalCal(), 120.0f, 0.05f);
    EXPECT_GE(heart->GetCal(), 120.0f);
    EXPECT_LE(heart->GetCal(), 121.0f);

    heart->ClearData();
    heart->Calculation(1.0f, 0.0f, 600.0f);  // a figure that did not parse
    heart->Calculation(1.0f, 120.0f, 0.0f);  // no video length
    heart->Calculation(1.0f, -120.0f, 600.0f);
    EXPECT_EQ(heart->totalCal(), 0.0f);
    heart->Calculation(1.0f, 120.0f, 600.0f);  // 0.2 kcal
    EXPECT_EQ(heart->GetCal(), 1.0f) << "rounded up";
}

TEST_F(HearCalculationTest, WithBeltReadingsCaloriesFollowTheHeartRateFormula) {
    Samples({130});
    for (int i = 0; i < 60; ++i) heart->Calculation(1.0f, 120.0f, 600.0f);
    // Man, 40 years, 70 kg (grams truncated), 130 bpm, one minute in all.
    float expected = 0;
    // Summed in the same 60 steps as the component does, so both sides round alike. The video
    // figure would have added 12 kcal in that minute.
    for (int i = 0; i < 60; ++i) expected += EngineUtils::Cal(true, 40, 70, 130, 1.0f / 60.0f);
    EXPECT_NEAR(heart->totalCal(), expected, 1e-3f);
    EXPECT_GT(expected, 5.0f);

    heart->ClearData();
    // The component holds a pointer to the profile, so the change takes effect without assigning
    // it again.
    profile.sex = 1;
    Samples({130});
    heart->Calculation(60.0f, 120.0f, 600.0f);
    EXPECT_NEAR(heart->totalCal(), EngineUtils::Cal(false, 40, 70, 130, 1.0f), 1e-3f);
}

TEST_F(HearCalculationTest, ABeltThatFallsSilentHandsBackToTheVideoFigureOnceTheMeanDropsBelowOne) {
    Samples({80});
    // HaveHeart only returns the amount for one second; Calculation is what adds it to the total.
    const float first = heart->HaveHeart(1.0f);
    heart->Calculation(1.0f, 120.0f, 600.0f);
    EXPECT_FLOAT_EQ(heart->totalCal(), first);
    // The truncated mean 80 / n stays at 1 or more up to n = 80, which keeps the heart branch
    // chosen and the video figure out.
    for (int n = 2; n <= 80; ++n) {
        Samples({0});
        heart->Calculation(1.0f, 120.0f, 600.0f);
        EXPECT_FLOAT_EQ(heart->totalCal(), first) << "sample " << n << ": heart branch at 0 bpm adds nothing";
    }
    Samples({0});  // the 81st: mean 80 / 81 truncates to 0
    heart->Calculation(1.0f, 120.0f, 600.0f);
    EXPECT_NEAR(heart->totalCal(), first + 0.2f, 1e-5f);
}

TEST(HearCalculationDefaultsTest, WithoutProfileOrBeltTheProfileDefaultsApply) {
    engine::App app;
    HearCalculation* heart = engine::GameObject::Create("page")->AddComponent<HearCalculation>();
    heart->IsStarted = true;
    for (int i = 0; i < 3; ++i) app.Step(0.4f);
    EXPECT_EQ(heart->hearts, std::vector<int>{0});
    // The default age grows with the calendar, so the expected share is computed from it rather
    // than written as a number.
    const int age = HearCalculation::DefaultAge();
    EXPECT_GE(age, 34);  // 1991-01-01 to at least 2025
    EXPECT_FLOAT_EQ(heart->HeartPercentage(100), std::min(1.0f, 100.0f / EngineUtils::MaxHeartRate(age)));
}

}  // namespace
}  // namespace Morvexa
