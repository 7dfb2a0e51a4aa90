/*
 * Turns a workout's raw unit scores into the numbers and texts of its play log.
 * ComputeWorkoutScores comes first; its result and the PlayLogInputs go to one of the two log
 * makers, which share CommonLog and differ in play time, completion and exercise amount. Beside
 * these stand the number and time formatting and the mirroring of the scoring model. No state is
 * kept between calls.
 */
#include "training/workout/WorkoutFigures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <utility>

#include <nlohmann/json.hpp>

namespace {

float Mean(const std::vector<float>& values) {
    if (values.empty()) return 0;
    return std::accumulate(values.begin(), values.end(), 0.0f) / static_cast<float>(values.size());
}

// Drops the fraction, so 76.7 becomes 76; NaN and infinity give 0, because converting them to int
// is undefined.
int Truncate(float value) { return std::isfinite(value) ? static_cast<int>(value) : 0; }

backend::TMorvexaUserVideoPlayLog CommonLog(const PlayLogInputs& in, const WorkoutScores& scores) {
    backend::TMorvexaUserVideoPlayLog log;
    log.courseUuid = in.courseUuid;
    log.videoUuid = in.videoUuid;
    log.playStyle = "1";
    log.deviceCode = "deviceCode";
    log.calorieScore = Truncate(in.calories);
    log.difficultyScore = Truncate(in.replayAccuracy);
    log.accuracyScore = Truncate(scores.AngleScore);
    log.calorieVideo = log.calorieScore;
    log.calorieDevice = log.calorieScore;
    log.totalScore = Truncate(scores.Total);
    log.accuracyMap = AccuracyMapJson(in.accuracyMap);
    return log;
}

}  // namespace

// Offsets 0.5 and 0.7 give P = 60, angles 80 and 60 give A = 70, so T = (60 + 70 + 100) / 3 =
// 76.67, which the log stores as 76.
WorkoutScores ComputeWorkoutScores(const std::vector<float>& offsetScores, const std::vector<float>& angleScores) {
    WorkoutScores s;
    s.OffsetPercentage = std::clamp(Mean(offsetScores) * 100.0f, 0.0f, 100.0f);
    s.AngleScore = std::clamp(Mean(angleScores), 0.0f, 100.0f);
    s.Total = std::clamp((s.OffsetPercentage + s.AngleScore + 100.0f) / 3.0f, 0.0f, 100.0f);
    return s;
}

backend::TMorvexaUserVideoPlayLog MakeFinishedPlayLog(const PlayLogInputs& in, const WorkoutScores& scores,
                                                      int videoSeconds) {
    auto log = CommonLog(in, scores);
    log.playTime = videoSeconds;
    log.isComplete = "1";
    // Written here as a fraction: a P of 85 gives "0.85", where the partial log writes the whole
    // percentage "85".
    log.amountExercise = FormatUpToTwoDecimals(scores.OffsetPercentage / 100.0f);
    return log;
}

backend::TMorvexaUserVideoPlayLog MakePartialPlayLog(const PlayLogInputs& in, const WorkoutScores& scores,
                                                     float playerTime, float playerLength) {
    auto log = CommonLog(in, scores);
    log.playTime = Truncate(playerTime);
    // The played share to one decimal: 150 of 200 seconds is 0.75 and gives "0.8". A zero length
    // gives "0" instead of a division by zero.
    log.isComplete = playerLength > 0 ? FormatFixed(playerTime / playerLength, 1) : "0";
    log.amountExercise = std::to_string(Truncate(scores.OffsetPercentage));
    return log;
}

float DurationTextSeconds(const std::string& text) {
    float total = 0;
    std::size_t start = 0;
    // Each part shifts the total by a factor of 60: "01:02:03" runs 1, 62, 3723. The last part
    // ends at the text's size, which puts start past it and ends the loop; an empty text makes one
    // pass and gives 0.
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(':', start), text.size());
        total = total * 60 + static_cast<float>(std::atof(text.substr(start, end - start).c_str()));
        start = end + 1;
    }
    return std::trunc(total);
}

std::string FormatFixed(float value, int decimals) {
    if (!std::isfinite(value)) value = 0;
    const double scale = std::pow(10.0, decimals);
    // Away from zero at the half, as the app's number formatting does.
    const double rounded = std::round(static_cast<double>(value) * scale) / scale;
    char buffer[64];
    // A small negative such as -0.04 at one decimal rounds to negative zero, which would print as
    // "-0.0" without this test.
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, rounded == 0 ? 0.0 : rounded);
    return buffer;
}

std::string FormatUpToTwoDecimals(float value) {
    // Stripping stops at the point, so "100.00" becomes "100" and keeps its own zeros.
    std::string text = FormatFixed(value, 2);
    if (text.find('.') != std::string::npos) {
        while (text.back() == '0') text.pop_back();
        if (text.back() == '.') text.pop_back();
    }
    return text;
}

std::string HoursMinutesSeconds(float seconds) {
    // Negative and non-finite times show as 00:00:00; 3725 seconds show as 01:02:05.
    const int total = std::max(0, Truncate(seconds));
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", total / 3600, total / 60 % 60, total % 60);
    return buffer;
}

float ShownUnitScore(float angleScore) { return angleScore < 10.0f ? 0.0f : angleScore; }

void AddAccuracyOnce(std::map<std::string, std::string>& map, const std::string& key, float accuracy) {
    map.try_emplace(key, FormatFixed(accuracy, 0));
}

std::string AccuracyMapJson(const std::map<std::string, std::string>& map) {
    // Starts as an object, so an empty map gives "{}" and not "null".
    nlohmann::json object = nlohmann::json::object();
    for (const auto& [key, value] : map) object[key] = value;
    return object.dump();
}

void MirrorScoringModel(Morvexa::DetectRedis& model) {
    static constexpr std::array<std::pair<int, int>, 8> kSwaps{
        {{14, 15}, {16, 17}, {2, 5}, {3, 6}, {4, 7}, {8, 11}, {9, 12}, {10, 13}}};
    for (auto& block : model.detectBlockRediss)
        for (auto& unit : block.replays)
            for (auto& [key, frame] : unit.ssiModel) {
                frame.angle.reset();
                for (auto& point : frame.keypoints) point[0] = 640.0f - point[0];
                // After the flip a left point lies on the right side, so each pair also trades
                // places. Pairs beyond a shorter frame are skipped. A second call would turn the
                // points back, so a model must be mirrored only once.
                for (auto [a, b] : kSwaps)
                    if (static_cast<size_t>(std::max(a, b)) < frame.keypoints.size())
                        std::swap(frame.keypoints[static_cast<size_t>(a)], frame.keypoints[static_cast<size_t>(b)]);
            }
}
