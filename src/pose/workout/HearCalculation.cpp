/*
 * Collects heart-rate samples while the workout runs and turns elapsed time into calories. Update
 * takes the samples; Calculation is called separately with a duration and uses the heart-rate
 * formula or the video's figure, depending on the mean rate so far. Averages, peaks, zones and the
 * curve are derived from the hearts list on request. Its running sum heartSum has to change
 * together with it, or the mean goes wrong.
 */
#include "pose/workout/HearCalculation.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "engine/core/App.h"
#include "pose/core/EngineUtils.h"
#include "pose/core/MatchEngine.h"

namespace Morvexa {

void HearCalculation::ClearData() {
    hearts.clear();
    heartSum = 0;
    _totalCal = 0;
}

void HearCalculation::Update() {
    if (!IsStarted) return;
    const engine::App* app = engine::App::Current();
    if (app == nullptr) return;
    _time += app->time().deltaTime;
    if (_time > EngineUtils::HeartReadInterval) {
        // The timer restarts at zero and drops the excess, so one long frame yields a single
        // sample and not several.
        _time = 0;
        int rate = belt ? belt->GetHeartRate() : 0;
        // A short notification (-1) holds no rate: it is a second without a
        // reading, like a silent belt, so no sum, mean, zone or calorie step
        // ever sees a negative rate and the samples stay one per second.
        if (rate < 0) rate = 0;
        hearts.push_back(rate);
        heartSum += rate;
    }
}

void HearCalculation::Calculation(float duration, float intensityRate, float videoDuration) {
    // The mean is a whole-number division and can be 0 despite some readings: a single 80 among
    // 100 samples gives 80 / 100 = 0, so the video's figure is used.
    const float step = AvgHeart() != 0.0f ? HaveHeart(duration) : NotHaveHeart(duration, intensityRate, videoDuration);
    _totalCal += step;
}

float HearCalculation::HaveHeart(float duration) const {
    const int sex = profile ? profile->GetSex() : 0;
    // Grams become whole kilograms with the rest cut off: 70900 gives 70.
    const int weightKg = profile ? profile->GetWeight() / 1000 : 0;
    // Uses the latest sample, not the mean, so a second without a reading enters the formula as 0.
    const int hr = hearts.empty() ? 0 : hearts.back();
    const float cal = EngineUtils::Cal(sex == 0, Age(), weightKg, hr, duration / 60.0f);
    // A negative or NaN result counts as 0, so the total never shrinks or turns NaN through this
    // step.
    return cal > 0.0f ? cal : 0.0f;
}

float HearCalculation::NotHaveHeart(float duration, float intensityRate, float videoDuration) {
    const float cal = MatchEngine::Calorie(duration, intensityRate, videoDuration);
    // Also keeps a NaN from a damaged figure out of the total.
    return cal > 0.0f ? cal : 0.0f;
}

float HearCalculation::AvgHeart() const { return hearts.empty() ? 0.0f : static_cast<float>(GetHeartAvg()); }

int HearCalculation::GetHeartAvg() const {
    if (hearts.empty()) return 0;
    return heartSum / static_cast<int>(hearts.size());
}

float HearCalculation::MaxHeart() const {
    if (hearts.empty()) return 0.0f;
    return static_cast<float>(*std::max_element(hearts.begin(), hearts.end()));
}

// Rounds only the returned value, so 12.1 reads as 13 while the running total keeps its fraction.
float HearCalculation::GetCal() const { return std::ceil(_totalCal); }

float HearCalculation::GetDuration() const { return static_cast<float>(hearts.size()); }

float HearCalculation::HeartPercentage(float heart) const {
    const float max = EngineUtils::MaxHeartRate(Age());
    // Written as a negated test so that a NaN maximum also returns 0.
    if (!(max > 0.0f)) return 0.0f;
    return std::clamp(heart / max, 0.0f, 1.0f);
}

float HearCalculation::AvgHeartPercentage() const {
    return hearts.empty() ? 0.0f : HeartPercentage(static_cast<float>(GetHeartAvg()));
}

float HearCalculation::MaxHeartPercentage() const { return hearts.empty() ? 0.0f : HeartPercentage(MaxHeart()); }

float HearCalculation::LastHeartPercentage() const {
    return hearts.empty() ? 0.0f : HeartPercentage(static_cast<float>(hearts.back()));
}

ExerciseIntensity HearCalculation::ExerciseIntensityZoneWhereHeartRatePercentage(float p) {
    // Each test relies on the ones above having failed, so the limits must stay in rising order.
    if (p < 0.6f) return ExerciseIntensity::Intensity1;
    if (p < 0.7f) return ExerciseIntensity::Intensity2;
    if (p < 0.83f) return ExerciseIntensity::Intensity3;
    if (p < 0.91f) return ExerciseIntensity::Intensity4;
    return ExerciseIntensity::Intensity5;
}

ExerciseIntensity HearCalculation::AverageExerciseIntensityRange() const {
    return ExerciseIntensityZoneWhereHeartRatePercentage(AvgHeartPercentage());
}

std::array<float, 5> HearCalculation::ExerciseIntensityDetection() const {
    std::array<int, 5> counts{};
    for (int sample : hearts) {
        // Samples of 0 give a share of 0 and so count towards Intensity1.
        const auto zone = ExerciseIntensityZoneWhereHeartRatePercentage(HeartPercentage(static_cast<float>(sample)));
        // The zone's enum value is the array index, so the values must stay 0 to 4.
        ++counts[static_cast<std::size_t>(zone)];
    }
    std::array<float, 5> minutes{};
    // One sample stands for one second: 90 samples make 1.5 minutes.
    for (std::size_t i = 0; i < counts.size(); ++i) minutes[i] = static_cast<float>(counts[i]) / 60.0f;
    return minutes;
}

std::vector<float> HearCalculation::HeartRateCurve() const {
    std::vector<float> curve;
    // Enough for the first sample and each tenth after it: 25 samples reserve 3 and yield samples
    // 0, 10 and 20.
    curve.reserve(hearts.size() / 10 + 1);
    for (std::size_t i = 0; i < hearts.size(); i += 10) curve.push_back(static_cast<float>(hearts[i]));
    return curve;
}

int HearCalculation::Age() const { return profile ? profile->GetAge() : DefaultAge(); }

int HearCalculation::DefaultAge() {
    using namespace std::chrono;
    const auto since = system_clock::now() - sys_days(year(1991) / January / 1);
    const double days = duration<double, std::ratio<86400>>(since).count();
    // A year counts as 365 flat days with the fraction cut off: 10949 days give 29, 10950 give 30.
    return static_cast<int>(days / 365.0);
}

}  // namespace Morvexa
