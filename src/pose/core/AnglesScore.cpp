/*
 * Turns a list of bone scores into a percentage average and into readable text that holds the
 * average followed by the single scores.
 */
#include "pose/core/AnglesScore.h"

#include <charconv>

namespace Morvexa {

namespace {

void AppendFloat(std::string& out, float value) {
    // to_chars writes the shortest text that reads back as the same float, whatever the locale, so
    // 32 characters are enough.
    char buffer[32];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, written.ptr);
}

}  // namespace

float AnglesScore::Avg() const {
    if (scores.empty()) return 0.0f;
    float sum = 0.0f;
    for (const ScoreAndReliability& s : scores) sum += s.Score;
    return sum / static_cast<float>(scores.size()) * 100.0f;
}

std::string AnglesScore::ToString() const {
    std::string text = "AnglesScore---AvgScore:";
    AppendFloat(text, Avg());
    for (const ScoreAndReliability& s : scores) {
        text += '\n';
        AppendFloat(text, s.Score);
    }
    return text;
}

}  // namespace Morvexa
