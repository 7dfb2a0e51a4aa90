#pragma once

// Reading and writing the small texts of the user record: the sex code and
// the birthday (each possibly carrying the "not set" marker), the option
// index lists of the sports settings, and the age from the birthday.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace profile_text {

// The marker inside a stored sex or birthday text that says the user never
// set it (the value beside it is a default).
inline constexpr std::string_view kFakeStr = "#false#";

// The birthday assumed when none is set or the stored one is no date.
inline constexpr std::chrono::year_month_day kDefaultBirthday{std::chrono::year{1991}, std::chrono::January,
                                                              std::chrono::day{1}};

// A whole decimal integer, surrounding white space and a sign allowed;
// none for anything else or outside the int range.
std::optional<int> TryParseInt(std::string_view text);

// `text` with every occurrence of the marker removed; `found` tells whether
// there was one.
std::string RemoveFakeStr(std::string_view text, bool& found);

// (sex, set): empty gives (0, false); the marker gives set = false; a text
// that is no number gives sex 0.
std::pair<int, bool> ParseSex(std::string_view text);

// A date written year first: "2000-05-06", "2000/5/6", "2000.05.06", with
// an optional time after a space or "T" (ignored). None otherwise.
std::optional<std::chrono::year_month_day> ParseDate(std::string_view text);

// (date, set): empty or no date gives (1991-01-01, false); the marker gives
// set = false.
std::pair<std::chrono::year_month_day, bool> ParseBirthday(std::string_view text);

// "yyyy-MM-dd"
std::string FormatDate(std::chrono::year_month_day date);

// Whole years of 365 days (as a fraction of days, truncated toward zero)
// from the birthday's midnight to `now`; leap days are not treated specially.
int AgeInYears(std::chrono::year_month_day birthday, std::chrono::local_seconds now);

// The indices of a sports-setting value "0|2|": every part between bars
// that reads as an integer, in order; other parts are skipped.
std::vector<int> ParseIndexList(std::string_view setValue);

// Each index followed by "|", in the order given; an empty list gives "".
std::string JoinIndexList(const std::vector<int>& indices);

}  // namespace profile_text
