#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "services/playlog/PlayLogOutbox.h"
#include "training/handover/WorkoutHandOver.h"

// The figures and texts of the results pages, apart from any page so they
// can be checked on their own.
namespace results_text {

// The rank line of the summary: a whole number from 1 to 100 shows as
// received; 0 (the records' "no rank") or above 100 shows `noRanking`. An
// empty rank, or one that is not a whole number, gives none (the text stays
// as laid out; the latter is logged).
std::optional<std::string> RankText(const std::string& rank, const std::string& noRanking);

// Seconds as "hh:mm:ss" (negative counts as 0).
std::string Hms(float seconds);
// A number rounded to `decimals` places ("F0", "F1"); halves away from zero.
std::string Fixed(double value, int decimals);
// A fraction 0..1 as a whole percentage: 0.85 gives "85%".
std::string Percent(float fraction);

// One point per curve value: "00:00:00", "00:00:10", ... to the rate as plain
// number text.
std::map<std::string, std::string> HeartPointMap(const std::vector<float>& curve);
// A plain number text: no trailing zeros ("1.5", "0", "120").
std::string PlainNumber(float value);
// What the outbox posts after a stored log: points, truncated rates, the
// log's video calories and the zone minutes.
PlayLogHeart MakePlayLogHeart(const D06_HeartData& heart, int calorieVideo);

// "hh:mm:ss:fff" read back and written as a time span: "00:00:12.3000000",
// "00:00:12" for a whole second.
std::string TimeSpanText(const std::string& key);

}  // namespace results_text
