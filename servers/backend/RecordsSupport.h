#pragma once

// Helpers shared by the records, message and battle modules of the stand-in
// backend: dates in the server's local time, ids, strict parameter parsing,
// paging, and the display name of a user.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace servers {

struct BackendCall;
class Database;

namespace records {

// Seconds of the wall clock, or of the test's own clock when one is given.
int64_t NowSeconds(const std::function<int64_t()>& clock);

// "yyyy-MM-dd HH:mm:ss" and "yyyy-MM-dd" of an epoch second, local time.
std::string DateTimeText(int64_t seconds);
std::string DateText(int64_t seconds);

// A calendar day read from the front of a "yyyy-MM-dd..." text.
std::optional<std::chrono::year_month_day> DayOf(std::string_view text);
std::string DayText(std::chrono::year_month_day day);
// True for a text exactly "yyyy-MM-dd HH:mm:ss" with a valid date and time.
bool IsDateTimeText(std::string_view text);
// True for a text exactly "yyyy-MM-dd" with a valid date.
bool IsDateText(std::string_view text);

// Year-week of a day as the week helpers of the app read it: the four-digit
// year, then the two-digit week, where week 1 starts on the Monday on or
// before 1 January and a late-December day already in the next year's week 1
// belongs to that one.
std::string YearWeekText(std::chrono::year_month_day day);
// The Monday that starts the week of `day`.
std::chrono::sys_days WeekStart(std::chrono::year_month_day day);

// A random version-4 uuid text.
std::string NewUuid();

// Whole decimal number (optional "-"), within int32; none otherwise.
std::optional<int> ParseInt(std::string_view text);

// Reads an int parameter; on a missing or bad value answers the call with
// code 400 and returns none. `fallback` is used when the field is absent.
std::optional<int> IntParam(BackendCall& c, const std::string& name, std::optional<int> fallback = std::nullopt);
// pageNum (default 1, at least 1) and pageSize (default `defaultSize`,
// 1..100); none after answering 400.
struct Paging {
    int pageNum = 1;
    int pageSize = 10;
    int64_t Offset() const { return (static_cast<int64_t>(pageNum) - 1) * pageSize; }
};
std::optional<Paging> PagingParams(BackendCall& c, int defaultSize);

// Whether the database holds a table of that name (another module's table
// that a lookup may use when that module is registered too).
bool TableExists(Database& db, const std::string& table);

// Name and head picture of a user for rankings: the reviewed name and
// picture of the user's profile record when the profile module keeps one,
// else a name made from the uuid and no picture.
struct UserDisplay {
    std::string name;
    std::string headUrl;
};
UserDisplay DisplayOf(Database& db, const std::string& userUuid);

// Codes of refusals answered with HTTP 200 (the app treats HTTP 401 and 403
// as a forced logout, so a refusal never uses them).
inline constexpr int kBadRequest = 400;
inline constexpr int kNotFound = 404;
inline constexpr int kConflict = 409;
inline constexpr int kGone = 410;
inline constexpr int kNotAllowed = 4003;
inline constexpr int kServerError = 500;

}  // namespace records
}  // namespace servers
