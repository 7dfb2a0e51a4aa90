/*
 * Turns clock seconds, calendar days, request fields and stored profile JSON into the checked
 * values that route handlers work with. Date checks all go through DayOf, which reads digits by
 * hand and then asks the calendar whether the day exists, and week numbers are counted from a
 * Monday anchor. Parameter readers answer the call themselves on bad input, so a caller that gets
 * an empty optional just returns. The random generator is the one piece of state kept between
 * calls, one per thread.
 */
#include "servers/backend/RecordsSupport.h"

#include <charconv>
#include <cstdio>
#include <ctime>
#include <limits>
#include <nlohmann/json.hpp>
#include <random>

#include "servers/backend/BackendServer.h"
#include "servers/backend/Database.h"

namespace servers::records {

using namespace std::chrono;

int64_t NowSeconds(const std::function<int64_t()>& clock) {
    // Calling an empty std::function would throw, so an unset clock falls back to system time.
    return clock ? clock() : static_cast<int64_t>(std::time(nullptr));
}

namespace {

std::string FormatLocal(int64_t seconds, const char* format) {
    const auto t = static_cast<std::time_t>(seconds);
    std::tm local{};
    localtime_r(&t, &local);
    char buf[32];
    std::strftime(buf, sizeof buf, format, &local);
    return buf;
}

// Writes out only when every character is a digit, so a failed read leaves the caller's value
// alone. Signs and spaces are refused.
bool Digits(std::string_view text, size_t from, size_t count, int& out) {
    if (from + count > text.size()) return false;
    int v = 0;
    for (size_t i = from; i < from + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        v = v * 10 + (text[i] - '0');
    }
    out = v;
    return true;
}

sys_days MondayOfFirstWeek(year y) {
    const sys_days jan1{y / January / 1};
    const unsigned dow = weekday{jan1}.c_encoding();  // Sunday = 0
    // Sunday is 0 and must go back six days, not forward one: 1 January 2023 is a Sunday, so its
    // week 1 starts on 2022-12-26.
    return jan1 - days{dow == 0 ? 6 : static_cast<int>(dow) - 1};
}

}  // namespace

std::string DateTimeText(int64_t seconds) { return FormatLocal(seconds, "%Y-%m-%d %H:%M:%S"); }
std::string DateText(int64_t seconds) { return FormatLocal(seconds, "%Y-%m-%d"); }

std::optional<year_month_day> DayOf(std::string_view text) {
    int y = 0, m = 0, d = 0;
    // The length test comes first because the dash checks index the text directly. Anything after
    // the tenth character is ignored.
    if (text.size() < 10 || !Digits(text, 0, 4, y) || text[4] != '-' || !Digits(text, 5, 2, m) || text[7] != '-' ||
        !Digits(text, 8, 2, d))
        return std::nullopt;
    year_month_day ymd{year{y}, month{static_cast<unsigned>(m)}, day{static_cast<unsigned>(d)}};
    // Digits alone would let 2023-02-29 through; ok() knows month lengths and leap years.
    if (!ymd.ok()) return std::nullopt;
    return ymd;
}

std::string DayText(year_month_day day) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(day.year()), static_cast<unsigned>(day.month()),
                  static_cast<unsigned>(day.day()));
    return buf;
}

bool IsDateText(std::string_view text) { return text.size() == 10 && DayOf(text).has_value(); }

bool IsDateTimeText(std::string_view text) {
    int hh = 0, mi = 0, ss = 0;
    return text.size() == 19 && DayOf(text) && text[10] == ' ' && Digits(text, 11, 2, hh) && text[13] == ':' &&
           Digits(text, 14, 2, mi) && text[16] == ':' && Digits(text, 17, 2, ss) && hh <= 23 && mi <= 59 && ss <= 59;
}

sys_days WeekStart(year_month_day day) {
    const sys_days d{day};
    const unsigned dow = weekday{d}.c_encoding();
    return d - days{dow == 0 ? 6 : static_cast<int>(dow) - 1};
}

std::string YearWeekText(year_month_day day) {
    const sys_days d{day};
    year y = day.year();
    // Week 1 can begin in December. 2024-12-30 is the Monday of 2025's first week, so it gives
    // "202501", while 2024-12-29 is 363 days after 2024-01-01 and gives "202452". The anchor is
    // never after 1 January, so the day count cannot be negative.
    if (d >= MondayOfFirstWeek(y + years{1})) y += years{1};
    const int week = static_cast<int>((d - MondayOfFirstWeek(y)).count() / 7) + 1;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d%02d", static_cast<int>(y), week);
    return buf;
}

std::string NewUuid() {
    static thread_local std::mt19937_64 rng{std::random_device{}()};
    std::uniform_int_distribution<uint64_t> dist;
    uint64_t hi = dist(rng), lo = dist(rng);
    // Sets the version digit to 4; the next line sets the top two bits of the second half to
    // binary 10, the variant that version-4 ids carry.
    hi = (hi & 0xFFFFFFFFFFFF0FFFull) | 0x0000000000004000ull;
    lo = (lo & 0x3FFFFFFFFFFFFFFFull) | 0x8000000000000000ull;
    char buf[40];
    std::snprintf(buf, sizeof buf, "%08x-%04x-%04x-%04x-%012llx", static_cast<unsigned>(hi >> 32),
                  static_cast<unsigned>((hi >> 16) & 0xFFFF), static_cast<unsigned>(hi & 0xFFFF),
                  static_cast<unsigned>(lo >> 48), static_cast<unsigned long long>(lo & 0xFFFFFFFFFFFFull));
    return buf;
}

std::optional<int> ParseInt(std::string_view text) {
    if (text.empty()) return std::nullopt;
    int v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // Overflow sets ec, and the end check refuses trailing characters such as "12x".
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return v;
}

std::optional<int> IntParam(BackendCall& c, const std::string& name, std::optional<int> fallback) {
    // An empty value counts as absent, so it takes the fallback too. Text that is present but not
    // a number fails even when a fallback exists.
    if (!c.HasParam(name) || c.Param(name).empty()) {
        if (fallback) return fallback;
        c.Fail(kBadRequest, name + " is required");
        return std::nullopt;
    }
    auto v = ParseInt(c.Param(name));
    if (!v) c.Fail(kBadRequest, name + " is not a whole number");
    return v;
}

std::optional<Paging> PagingParams(BackendCall& c, int defaultSize) {
    auto num = IntParam(c, "pageNum", 1);
    // Returning at once keeps a second failure from being reported on the same call.
    if (!num) return std::nullopt;
    auto size = IntParam(c, "pageSize", defaultSize);
    if (!size) return std::nullopt;
    if (*num < 1 || *size < 1 || *size > 100) {
        c.Fail(kBadRequest, "pageNum must be 1 or more and pageSize 1 to 100");
        return std::nullopt;
    }
    return Paging{*num, *size};
}

bool TableExists(Database& db, const std::string& table) {
    auto rows = db.Query("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?", {table});
    // A failed query reads as "no such table", so callers skip the lookup.
    return rows && !rows->empty();
}

UserDisplay DisplayOf(Database& db, const std::string& userUuid) {
    // This default is what every early return below hands back, so a missing table, row or
    // userInfo still yields a name.
    UserDisplay out{"User " + userUuid.substr(0, 6), ""};
    if (!TableExists(db, "user_profiles")) return out;
    auto rows = db.Query("SELECT record FROM user_profiles WHERE user_uuid = ?", {userUuid});
    if (!rows || rows->empty()) return out;
    // With exceptions off, malformed JSON gives a discarded value, which the is_object test turns
    // away.
    auto record = nlohmann::json::parse(Database::Text((*rows)[0][0]), nullptr, false);
    if (!record.is_object()) return out;
    auto info = record.find("userInfo");
    if (info == record.end() || !info->is_object()) return out;
    auto text = [&](const char* key) {
        auto it = info->find(key);
        return it != info->end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    // An empty or non-string checkName falls through to name, and if both are empty the uuid-based
    // name stays.
    if (auto name = text("checkName"); !name.empty()) out.name = name;
    else if (auto plain = text("name"); !plain.empty()) out.name = plain;
    if (auto head = text("checkUserHeadOssPath"); !head.empty()) out.headUrl = head;
    else out.headUrl = text("userHeadOssPath");
    return out;
}

}  // namespace servers::records
