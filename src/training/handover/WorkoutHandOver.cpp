/*
 * Turns the results of a finished workout into plain data for its results page. Heart figures are
 * copied from the calculator, and replay units are sorted into good and bad clips, of which a few
 * are converted to display form.
 */
#include "training/handover/WorkoutHandOver.h"

#include <string>

#include "engine/core/Log.h"
#include "pose/core/EngineUtils.h"

D06_HeartData MakeD06_HeartData(const Morvexa::HearCalculation& hear) {
    D06_HeartData data;
    // Fetched once and read by position, so index 0 is zone 1 and five entries are needed.
    const auto zones = hear.ExerciseIntensityDetection();
    data.ExerciseIntensityInterval1 = zones[0];
    data.ExerciseIntensityInterval2 = zones[1];
    data.ExerciseIntensityInterval3 = zones[2];
    data.ExerciseIntensityInterval4 = zones[3];
    data.ExerciseIntensityInterval5 = zones[4];
    data.ExerciseHeartRateCurve = hear.HeartRateCurve();
    data.MaxHeartRatePercentage = hear.MaxHeartPercentage();
    data.AvgHeartRatePercentage = hear.AvgHeartPercentage();
    data.MaxHeartRate = hear.MaxHeart();
    data.AvgHeartRate = hear.AvgHeart();
    return data;
}

ReplayData::ReplayData(float accuracy, float startSeconds, float endSeconds, std::string recordVideoPath)
    : Accuracy(accuracy),
      StartTime(Morvexa::EngineUtils::CvtTime2String(startSeconds)),
      EndTime(Morvexa::EngineUtils::CvtTime2String(endSeconds)),
      RecordVideoPath(std::move(recordVideoPath)) {}

namespace {

ReplayData ToReplayData(const Morvexa::ReplayResults& unit) {
    const auto& redis = unit.ReplayUnitRedis;
    // A unit without its ReplayUnitRedis gets a clip running from 0 to 0.
    return ReplayData(unit.GetAccuracyScore(), redis ? redis->startTime : 0.0f, redis ? redis->endTime : 0.0f,
                      unit.RecordVideoPath);
}

std::string Describe(const std::vector<std::shared_ptr<Morvexa::ReplayResults>>& units) {
    std::string text;
    for (const auto& unit : units) {
        if (!text.empty()) text += ", ";
        text += "(" + std::to_string(unit->GetAccuracyScore()) + ", " + std::to_string(unit->GetCompletionScore()) + ")";
    }
    return "[" + text + "]";
}

}  // namespace

D06_OpenData::D06_OpenData(std::vector<std::shared_ptr<Morvexa::ReplayResults>> allVideo)
    : AllVideo(std::move(allVideo)) {
    std::vector<std::shared_ptr<Morvexa::ReplayResults>> good, bad;
    // Reads the member, as the parameter has been moved from. A unit that passes both tests counts
    // as good only, and one that passes neither stays in AllVideo alone.
    for (const auto& unit : AllVideo) {
        if (!unit) continue;
        if (Morvexa::IsGoodReplayClip(*unit)) good.push_back(unit);
        else if (Morvexa::IsBadReplayClip(*unit)) bad.push_back(unit);
    }
    engine::Log::Info("replay units " + Describe(AllVideo) + " good " + Describe(good) + " bad " + Describe(bad),
                      "training");
    // The cap keeps the earliest clips, not the best scored: of five good units the first three
    // are offered, while the log above lists all five.
    for (const auto& unit : good) {
        if (GoodReplay.size() == MaxClips) break;
        GoodReplay.push_back(ToReplayData(*unit));
    }
    for (const auto& unit : bad) {
        if (BadReplay.size() == MaxClips) break;
        BadReplay.push_back(ToReplayData(*unit));
    }
}
