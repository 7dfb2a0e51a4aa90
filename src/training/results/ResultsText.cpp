/*
 * Turns workout figures into texts, and into the heart data that goes out with a play log. The
 * functions are free and share no state, so they can be called in any order. Float inputs that are
 * not finite are treated as zero throughout. The heart-rate points combine the clock and
 * plain-number formatters, and the upload record is built on top of them.
 */
#include "training/results/ResultsText.h"

#include <cmath>
#include <cstdio>

#include "engine/core/Log.h"
#include "pose/core/EngineUtils.h"

namespace results_text {

namespace {
constexpr const char* kChannel = "results";

// Takes an optional sign and at most 18 digits, which a long long can hold, so std::stoll cannot
// throw. A lone sign or any other character gives none.
std::optional<long long> WholeNumber(const std::string& text) {
    if (text.empty()) return std::nullopt;
    size_t i = text[0] == '-' || text[0] == '+' ? 1 : 0;
    if (i == text.size() || text.size() - i > 18) return std::nullopt;
    for (size_t k = i; k < text.size(); ++k)
        if (text[k] < '0' || text[k] > '9') return std::nullopt;
    return std::stoll(text);
}
}  // namespace

std::optional<std::string> RankText(const std::string& rank, const std::string& noRanking) {
    if (rank.empty()) return std::nullopt;
    const auto n = WholeNumber(rank);
    if (!n) {
        engine::Log::Warning("rank is not a whole number: " + rank, kChannel);
        return std::nullopt;
    }
    engine::Log::Info("rank " + std::to_string(*n), kChannel);
    if (*n == 0 || *n > 100) return noRanking;
    return rank;
}

std::string Hms(float seconds) {
    // Checked before the cast, because converting NaN or infinity to an integer is undefined.
    // Fractions are cut off: 3725.9 gives "01:02:05".
    const long long total = std::isfinite(seconds) && seconds > 0 ? static_cast<long long>(seconds) : 0;
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%02lld:%02lld:%02lld", total / 3600, total / 60 % 60, total % 60);
    return buffer;
}

std::string Fixed(double value, int decimals) {
    if (!std::isfinite(value)) value = 0;
    const double scale = std::pow(10.0, decimals);
    // Rounding here keeps ties away from zero: 1.25 to one place goes through 12.5 and 13 to 1.3,
    // where printf alone would typically give "1.2".
    double rounded = std::round(value * scale) / scale;
    if (rounded == 0) rounded = 0;  // no "-0"
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, rounded);
    return buffer;
}

std::string Percent(float fraction) { return Fixed(static_cast<double>(fraction) * 100.0, 0) + "%"; }

std::string PlainNumber(float value) {
    if (!std::isfinite(value)) return "0";
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(value));
    return buffer;
}

std::map<std::string, std::string> HeartPointMap(const std::vector<float>& curve) {
    std::map<std::string, std::string> points;
    // Samples count as 10 s apart. Zero-padded keys keep the map's text order equal to time order
    // up to 99 hours.
    for (size_t i = 0; i < curve.size(); ++i) points[Hms(static_cast<float>(i * 10))] = PlainNumber(curve[i]);
    return points;
}

PlayLogHeart MakePlayLogHeart(const D06_HeartData& heart, int calorieVideo) {
    PlayLogHeart out;
    out.points = HeartPointMap(heart.ExerciseHeartRateCurve);
    auto truncated = [](float v) { return std::isfinite(v) ? static_cast<int>(v) : 0; };
    out.average = truncated(heart.AvgHeartRate);
    out.max = truncated(heart.MaxHeartRate);
    out.calories = calorieVideo;
    out.stages = {PlainNumber(heart.ExerciseIntensityInterval1), PlainNumber(heart.ExerciseIntensityInterval2),
                  PlainNumber(heart.ExerciseIntensityInterval3), PlainNumber(heart.ExerciseIntensityInterval4),
                  PlainNumber(heart.ExerciseIntensityInterval5)};
    return out;
}

std::string TimeSpanText(const std::string& key) {
    const Morvexa::TimeSpan span = Morvexa::EngineUtils::CvtTime2TimeSpan(key);
    const long long ticks = span.count() < 0 ? 0 : span.count();
    const long long second = 10'000'000;
    // A tick is 100 ns: 123,000,000 ticks split into 12 whole seconds and 3,000,000 left over,
    // printed as seven digits.
    const long long whole = ticks / second, fraction = ticks % second;
    char buffer[48];
    if (fraction == 0)
        std::snprintf(buffer, sizeof buffer, "%02lld:%02lld:%02lld", whole / 3600, whole / 60 % 60, whole % 60);
    else
        std::snprintf(buffer, sizeof buffer, "%02lld:%02lld:%02lld.%07lld", whole / 3600, whole / 60 % 60, whole % 60,
                      fraction);
    return buffer;
}

}  // namespace results_text
