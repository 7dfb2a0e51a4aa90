#pragma once

#include <memory>
#include <string>
#include <vector>

#include "framework/Variable.h"
#include "pose/workout/HearCalculation.h"
#include "pose/workout/Replay.h"

// What a finished workout hands to its results page. The workout pages (and
// the battle page) build these; the results pages read them from the data
// nodes.

// The heart summary of one workout; all zero (and an empty curve) when no
// belt delivered data.
struct D06_HeartData {
    float ExerciseIntensityInterval1 = 0;  // minutes in heart-rate zone 1
    float ExerciseIntensityInterval2 = 0;
    float ExerciseIntensityInterval3 = 0;
    float ExerciseIntensityInterval4 = 0;
    float ExerciseIntensityInterval5 = 0;
    std::vector<float> ExerciseHeartRateCurve;  // bpm about every 10 s, first at 0 s
    float MaxHeartRatePercentage = 0;           // 0..1 of the user's maximum
    float AvgHeartRatePercentage = 0;
    float MaxHeartRate = 0;  // bpm
    float AvgHeartRate = 0;  // bpm
};

// Fills the heart summary from a workout's heart calculator; every workout
// page uses this so the figures agree between modes.
D06_HeartData MakeD06_HeartData(const Morvexa::HearCalculation& hear);

// One replay clip offered on the results page.
struct ReplayData {
    float Accuracy = 0;          // 0..100
    std::string StartTime;       // "hh:mm:ss:fff"
    std::string EndTime;         // "hh:mm:ss:fff"
    std::string RecordVideoPath;

    ReplayData() = default;
    ReplayData(float accuracy, float startSeconds, float endSeconds, std::string recordVideoPath);
};

// Open data of the motion-mode results page: every cloned unit of the
// workout and the (at most three) good and bad clips among them.
struct D06_OpenData {
    static constexpr std::size_t MaxClips = 3;

    std::vector<std::shared_ptr<Morvexa::ReplayResults>> AllVideo;
    std::vector<ReplayData> GoodReplay;
    std::vector<ReplayData> BadReplay;

    D06_OpenData() = default;
    // Units in the order they finished.
    explicit D06_OpenData(std::vector<std::shared_ptr<Morvexa::ReplayResults>> allVideo);
};

class VarD06_HeartData : public fw::VarT<D06_HeartData> {
public:
    static constexpr const char* VarName = "VarD06_HeartData";
};
