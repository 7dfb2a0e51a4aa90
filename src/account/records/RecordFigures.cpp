/*
 * Turns server texts into the figures that pages show: ring fills, clock texts, heart-rate shares,
 * picture keys and number maps. Number reads the texts behind the rings, zones, heart rates and
 * quoted map values, so its fallback to 0 carries into each of them. The functions keep no state
 * between calls.
 */
#include "account/records/RecordFigures.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <nlohmann/json.hpp>

namespace record_figures {

double Number(const std::string& text) {
    if (text.empty()) return 0;
    const char* begin = text.c_str();
    char* end = nullptr;
    const double v = std::strtod(begin, &end);
    // strtod leaves end at begin when it reads nothing, and it accepts "inf" and "nan", hence both
    // tests.
    if (end == begin || !std::isfinite(v)) return 0;
    return v;
}

int Integer(const std::string& text) {
    const double v = Number(text);
    // Tested before the cast, since casting a double outside int's range is undefined. The limits
    // themselves also give 0.
    if (v >= static_cast<double>(std::numeric_limits<int>::max()) ||
        v <= static_cast<double>(std::numeric_limits<int>::min()))
        return 0;
    return static_cast<int>(std::trunc(v));
}

std::string Duration(int64_t seconds) {
    if (seconds < 0) seconds = 0;
    const int64_t ofDay = seconds % 86400;
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", static_cast<int>(ofDay / 3600),
                  static_cast<int>(ofDay / 60 % 60), static_cast<int>(ofDay % 60));
    return buffer;
}

Ring CompletionRing(const std::string& isComplete) { return {std::min(Number(isComplete), 1.0), 1.0}; }

Ring AmountRing(const std::string& amountExercise) {
    const double a = Number(amountExercise);
    // "0.75" gives 75 and "1" gives 100, while "1.5" is taken as 1.5 percent.
    const double value = a <= 1 ? a * 100 : a;
    return {std::min(value, 100.0), 100.0};
}

Ring AccuracyRing(const std::string& accuracyScore) { return {std::min(Number(accuracyScore), 100.0), 100.0}; }

double ZoneValue(const std::string& stage) {
    const double v = Number(stage.empty() ? std::string("0") : stage);
    return v <= 0.01 ? 0.01 : v;
}

std::string ShareKey(const std::string& playStyle) {
    if (playStyle.empty()) return {};
    if (playStyle == "0") return "share_mormal_model";
    if (playStyle == "1") return "share_Intelligent_model";
    if (playStyle == "2") return "share_ar_model";
    // Any other non-empty style lands here, "3" included.
    return "share_pk_model";
}

std::string JoinWords(const std::vector<std::string>& parts) {
    std::string out;
    // The cast matters: isalnum is undefined for negative values, which the bytes of Chinese text
    // can be where char is signed.
    auto word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; };
    for (const auto& p : parts) {
        if (p.empty()) continue;
        if (!out.empty() && word(out.back()) && word(p.front())) out += ' ';
        out += p;
    }
    return out;
}

std::string NumberText(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return buffer;
}

HeartPercentages HeartPercentage(const std::string& exerciseMax, const std::string& exerciseAverage, double ageMax) {
    HeartPercentages h;
    h.max = Number(exerciseMax);
    h.avg = Number(exerciseAverage);
    // With a maximum of 190, an average of 95 and an age maximum of 180, top is 190 and the shares
    // are 100% and 50%.
    h.top = h.max >= ageMax ? h.max : ageMax;
    h.maxText = NumberText(h.max);
    h.avgText = NumberText(h.avg);
    auto percent = [&](double v) {
        const double p = h.top > 0 ? v / h.top * 100 : 0;
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.0f%%", p);
        return std::string(buffer);
    };
    h.maxPercent = percent(h.max);
    h.avgPercent = percent(h.avg);
    return h;
}

std::vector<std::pair<std::string, double>> NumberMap(const std::string& json) {
    std::vector<std::pair<std::string, double>> out;
    if (json.empty()) return out;
    // With exceptions off, a bad text yields a discarded value, which fails the object test below.
    auto doc = nlohmann::ordered_json::parse(json, nullptr, false);
    if (!doc.is_object()) return out;
    for (const auto& [key, value] : doc.items()) {
        // Members such as null, true or nested objects keep their key with the value 0.
        double v = 0;
        if (value.is_number()) v = value.get<double>();
        else if (value.is_string()) v = Number(value.get<std::string>());
        if (!std::isfinite(v)) v = 0;
        out.emplace_back(key, v);
    }
    return out;
}

}  // namespace record_figures
