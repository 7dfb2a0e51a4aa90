/*
 * Converts the short texts of the user record to values and back without keeping any state. Sex
 * and birthday take the same path: the marker is cut out and remembered, the rest is parsed, and a
 * default stands in when parsing fails. Index lists are split at the bars and each part goes
 * through the same strict integer parser, so one bad part does not spoil the others.
 */
#include "services/userdata/ProfileText.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace profile_text {
namespace {

std::string_view Trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// 1..maxDigits digits at `pos`.
std::optional<int> ReadDigits(std::string_view s, size_t& pos, size_t maxDigits) {
    // Reading stops at maxDigits even if more digits follow: with a limit of 2, "123" gives 12 and
    // leaves `pos` on the "3". The caller has to check what comes next. The callers' limit of 4
    // also keeps `v` far from overflow.
    size_t start = pos;
    int v = 0;
    while (pos < s.size() && pos - start < maxDigits && std::isdigit(static_cast<unsigned char>(s[pos]))) {
        v = v * 10 + (s[pos] - '0');
        ++pos;
    }
    if (pos == start) return std::nullopt;
    return v;
}

}  // namespace

std::optional<int> TryParseInt(std::string_view text) {
    text = Trim(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // from_chars accepts a minus sign itself, so without this check "+-5" would be read as -5.
    if (text.empty() || !std::isdigit(static_cast<unsigned char>(text.front()))) return std::nullopt;
    // The wider type holds the digits before the sign is applied: 2147483648 does not fit an int,
    // but "-2147483648" is valid and must pass the range check below.
    long long value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Comparing `end` with the end of the text refuses trailing characters, as in "12a"; `ec`
    // covers numbers too long even for long long.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    if (negative) value = -value;
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) return std::nullopt;
    return static_cast<int>(value);
}

std::string RemoveFakeStr(std::string_view text, bool& found) {
    found = false;
    std::string out;
    out.reserve(text.size());
    size_t pos = 0;
    // `pos` may equal the size when the text ends with the marker. "5#false#" has its hit at 1,
    // moves `pos` to 8, finds nothing more and appends an empty rest, giving "5".
    while (pos <= text.size()) {
        size_t hit = text.find(kFakeStr, pos);
        if (hit == std::string_view::npos) {
            out.append(text.substr(pos));
            break;
        }
        found = true;
        out.append(text.substr(pos, hit - pos));
        pos = hit + kFakeStr.size();
    }
    return out;
}

std::pair<int, bool> ParseSex(std::string_view text) {
    if (text.empty()) return {0, false};
    bool marked = false;
    std::string rest = RemoveFakeStr(text, marked);
    // The number beside the marker is kept: "1#false#" gives (1, false).
    return {TryParseInt(rest).value_or(0), !marked};
}

std::optional<std::chrono::year_month_day> ParseDate(std::string_view text) {
    text = Trim(text);
    size_t pos = 0;
    auto y = ReadDigits(text, pos, 4);
    // ReadDigits also accepts fewer digits, so `pos != 4` is what demands a full four-digit year
    // and refuses "99-1-1".
    if (!y || pos != 4 || pos >= text.size()) return std::nullopt;
    const char sep = text[pos];
    if (sep != '-' && sep != '/' && sep != '.') return std::nullopt;
    ++pos;
    auto m = ReadDigits(text, pos, 2);
    // Both separators must be the same, so "2000-5/6" is no date.
    if (!m || pos >= text.size() || text[pos] != sep) return std::nullopt;
    ++pos;
    auto d = ReadDigits(text, pos, 2);
    if (!d) return std::nullopt;
    if (pos < text.size()) {
        // A time of day may follow; it must at least look like one.
        if (text[pos] != ' ' && text[pos] != 'T') return std::nullopt;
        ++pos;
        // A separate position is enough because only the hour and its colon are checked; nothing
        // after them is read.
        size_t tpos = pos;
        if (!ReadDigits(text, tpos, 2) || tpos >= text.size() || text[tpos] != ':') return std::nullopt;
    }
    std::chrono::year_month_day date{std::chrono::year{*y}, std::chrono::month{static_cast<unsigned>(*m)},
                                     std::chrono::day{static_cast<unsigned>(*d)}};
    // The digits alone can still name an impossible day, such as month 13 or 2001-02-29.
    if (!date.ok()) return std::nullopt;
    return date;
}

std::pair<std::chrono::year_month_day, bool> ParseBirthday(std::string_view text) {
    if (text.empty()) return {kDefaultBirthday, false};
    bool marked = false;
    std::string rest = RemoveFakeStr(text, marked);
    auto date = ParseDate(rest);
    // An unreadable date counts as not set even when the marker is absent.
    if (!date) return {kDefaultBirthday, false};
    return {*date, !marked};
}

std::string FormatDate(std::chrono::year_month_day date) {
    char buf[16];
    // The zero padding and the dashes give a form that ParseDate reads back to the same date for
    // years 0 to 9999.
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    return buf;
}

int AgeInYears(std::chrono::year_month_day birthday, std::chrono::local_seconds now) {
    const auto from = std::chrono::local_days{birthday};
    const double days = std::chrono::duration<double, std::ratio<86400>>(now - from).count();
    // From 2000-01-01 to 2024-01-01 are 8766 days, and 8766 / 365 is about 24.02, so 24. The step
    // to 24 comes at day 8760, six days before that birthday.
    return static_cast<int>(std::trunc(days / 365.0));
}

std::vector<int> ParseIndexList(std::string_view setValue) {
    std::vector<int> out;
    size_t pos = 0;
    // "0|2|" is split into "0", "2" and an empty last part; the last does not parse and is
    // dropped, so the trailing bar written by JoinIndexList adds no index.
    while (pos <= setValue.size()) {
        size_t bar = setValue.find('|', pos);
        std::string_view part = setValue.substr(pos, bar == std::string_view::npos ? std::string_view::npos : bar - pos);
        if (auto v = TryParseInt(part)) out.push_back(*v);
        if (bar == std::string_view::npos) break;
        pos = bar + 1;
    }
    return out;
}

std::string JoinIndexList(const std::vector<int>& indices) {
    std::string out;
    for (int i : indices) out += std::to_string(i) + "|";
    return out;
}

}  // namespace profile_text
