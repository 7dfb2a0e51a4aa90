#pragma once

#include <array>
#include <vector>

#include "engine/core/Component.h"
#include "pose/workout/HeartSources.h"
#include "pose/workout/SeamPtr.h"

namespace Morvexa {

// Heart zones by share of the age maximum heart rate.
enum class ExerciseIntensity {
    Intensity1 = 0,  // below 0.6
    Intensity2 = 1,  // 0.6 to below 0.7
    Intensity3 = 2,  // 0.7 to below 0.83
    Intensity4 = 3,  // 0.83 to below 0.91
    Intensity5 = 4,  // 0.91 and above
};

// Samples the belt once a second while the course plays and adds up the
// workout's calories: from heart rate while the belt delivers, otherwise as
// the elapsed share of the video's calorie figure.
class HearCalculation : public engine::Component {
public:
    // Not owned; none reads as no belt (0) and as the profile defaults (sex 0,
    // age from 1991-01-01, weight 0).
    SeamPtr<IHeartRateBelt> belt;
    SeamPtr<IHeartProfile> profile;

    // Sampling runs only while this is true; pages set it every frame.
    bool IsStarted = false;

    std::vector<int> hearts;  // one sample per sampled second, bpm (0: none)
    int heartSum = 0;

    void ClearData();
    // One frame's calories (frame seconds, the video's calorie figure, the
    // video length in seconds).
    void Calculation(float duration, float intensityRate, float videoDuration);

    float AvgHeart() const;
    int GetHeartAvg() const;
    float MaxHeart() const;
    // Total calories rounded up to a whole number.
    float GetCal() const;
    float totalCal() const { return _totalCal; }
    // Seconds sampled.
    float GetDuration() const;

    float HeartPercentage(float heart) const;
    float AvgHeartPercentage() const;
    float MaxHeartPercentage() const;
    float LastHeartPercentage() const;

    static ExerciseIntensity ExerciseIntensityZoneWhereHeartRatePercentage(float heartPercentage);
    ExerciseIntensity AverageExerciseIntensityRange() const;
    // Minutes in zones 1 to 5.
    std::array<float, 5> ExerciseIntensityDetection() const;
    // Every tenth sample (one per 10 s), the first at 0 s.
    std::vector<float> HeartRateCurve() const;

    float HaveHeart(float duration) const;
    static float NotHaveHeart(float duration, float intensityRate, float videoDuration);

    void Update() override;

    // The age of a profile without birthday: whole years since 1991-01-01.
    static int DefaultAge();

private:
    int Age() const;

    float _time = 0;
    float _totalCal = 0;
};

}  // namespace Morvexa
