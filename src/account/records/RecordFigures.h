#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The figures the record pages derive from server texts. Server numbers are
// read defensively: a text that does not read as a number counts as 0.
namespace record_figures {

// The leading number of a text ("12.5" -> 12.5); 0 for an empty or
// unreadable text, and for a value that is not finite.
double Number(const std::string& text);
// A whole number, truncated toward zero; 0 when unreadable or out of range.
int Integer(const std::string& text);

// Whole seconds as "hh:mm:ss" of the day part: whole days are not shown
// (90000 s, 25 hours, reads 01:00:00). Negative seconds read 00:00:00.
std::string Duration(int64_t seconds);

// A ring as (value, maximum).
using Ring = std::pair<double, double>;
// Completion: (min(isComplete, 1), 1).
Ring CompletionRing(const std::string& isComplete);
// Amount of exercise: a share up to 1 is a fraction (x 100), more is a
// percentage already; capped at 100.
Ring AmountRing(const std::string& amountExercise);
// Accuracy: (min(accuracyScore, 100), 100).
Ring AccuracyRing(const std::string& accuracyScore);

// A heart-zone value: 0.01 for anything at or below 0.01 (so the zone keeps
// a sliver of a bar), else the value.
double ZoneValue(const std::string& stage);

// The share picture's key of a play style; empty for an empty style.
std::string ShareKey(const std::string& playStyle);

// The maximum and average heart rate against the age maximum (or the
// workout's maximum when that is higher).
struct HeartPercentages {
    double max = 0, avg = 0, top = 0;
    std::string maxText, avgText;      // the rates
    std::string maxPercent, avgPercent;  // "NN%" of `top`
};
HeartPercentages HeartPercentage(const std::string& exerciseMax, const std::string& exerciseAverage, double ageMax);

// The texts joined as they stand, with one blank where two words of Latin
// letters or digits would otherwise run together ("Equals" + "9" + "Hams";
// Chinese texts stay joined).
std::string JoinWords(const std::vector<std::string>& parts);

// A number in the shortest default form ("180", "72.5").
std::string NumberText(double value);

// The members of a JSON object text, in the order of the text, as (key,
// value read as a number). A null, empty or unreadable text, or anything
// but an object, has no members.
std::vector<std::pair<std::string, double>> NumberMap(const std::string& json);

}  // namespace record_figures
