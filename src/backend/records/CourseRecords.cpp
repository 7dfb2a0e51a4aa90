/*
 * Turns a video's duration text into milliseconds or a short minutes-and-seconds label, and reads
 * its modes from digits in videoType. Both duration paths share one strict parser but fail
 * differently: the label falls back to the original text, the number to zero.
 */
#include "backend/records/CourseRecords.h"

#include <cctype>
#include <cstdio>
#include <optional>
#include <string_view>

namespace backend {
namespace {

// Reads an unsigned decimal number of 1..maxDigits digits at `pos`.
std::optional<int64_t> ReadNumber(std::string_view s, size_t& pos, size_t maxDigits) {
    size_t start = pos;
    int64_t v = 0;
    while (pos < s.size() && std::isdigit(static_cast<unsigned char>(s[pos])) && pos - start < maxDigits) {
        v = v * 10 + (s[pos] - '0');
        ++pos;
    }
    if (pos == start) return std::nullopt;
    // A longer run of digits fails instead of being split: with maxDigits 2, "075" stops after
    // "07" and the "5" rejects it.
    if (pos < s.size() && std::isdigit(static_cast<unsigned char>(s[pos]))) return std::nullopt;
    return v;
}

// A time span written [-][d.]h:m[:s[.fraction]], with hours 0..23, minutes
// and seconds 0..59 and up to seven fraction digits.
std::optional<std::chrono::milliseconds> ParseTimeSpan(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    size_t pos = 0;
    bool negative = false;
    if (pos < text.size() && text[pos] == '-') {
        negative = true;
        ++pos;
    }
    // This number is days or hours; only the next character tells. In "1.02:03" the dot makes 1
    // the days and 02 the hours.
    auto first = ReadNumber(text, pos, 8);
    if (!first) return std::nullopt;
    int64_t days = 0;
    int64_t hours = *first;
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        days = *first;
        auto h = ReadNumber(text, pos, 2);
        if (!h) return std::nullopt;
        hours = *h;
    }
    if (pos >= text.size() || text[pos] != ':') return std::nullopt;
    ++pos;
    auto minutes = ReadNumber(text, pos, 2);
    if (!minutes) return std::nullopt;
    int64_t seconds = 0;
    int64_t millis = 0;
    if (pos < text.size() && text[pos] == ':') {
        ++pos;
        auto s = ReadNumber(text, pos, 2);
        if (!s) return std::nullopt;
        seconds = *s;
        if (pos < text.size() && text[pos] == '.') {
            ++pos;
            size_t start = pos;
            auto f = ReadNumber(text, pos, 7);
            if (!f) return std::nullopt;
            // The digit count is needed because the value loses leading zeros: "5" and "05" both
            // read as 5 but mean 500 and 50 ms. Digits past the third are cut, not rounded, so
            // "1234567" gives 123.
            size_t digits = pos - start;
            int64_t scaled = *f;
            for (size_t i = digits; i < 3; ++i) scaled *= 10;
            for (size_t i = 3; i < digits; ++i) scaled /= 10;
            millis = scaled;
        }
    }
    // Rejects trailing text and out-of-range parts, so "26:00" fails while "1.02:00" passes.
    if (pos != text.size() || hours > 23 || *minutes > 59 || seconds > 59) return std::nullopt;
    // For "1.02:03:04" this makes 26 hours, 1563 minutes, 93784 seconds and so 93784000 ms. Eight
    // digits of days still fit in 64 bits.
    int64_t total = (((days * 24 + hours) * 60 + *minutes) * 60 + seconds) * 1000 + millis;
    return std::chrono::milliseconds(negative ? -total : total);
}

std::string FormatDuration(const std::string& duration) {
    auto span = ParseTimeSpan(duration);
    if (!span) return duration;
    int64_t ms = span->count() < 0 ? -span->count() : span->count();
    int64_t totalSeconds = ms / 1000;
    char buf[32];
    // Hours and sign are not shown: "01:05:09" is 3909 seconds and prints as 05'09''.
    std::snprintf(buf, sizeof buf, "%02lld'%02lld''", static_cast<long long>((totalSeconds / 60) % 60),
                  static_cast<long long>(totalSeconds % 60));
    return buf;
}

// The digit counts wherever it stands, so "0,2" has both mode 0 and mode 2; empty or blank text
// has none.
bool HasMode(const std::string& videoType, char digit) {
    bool blank = true;
    for (char c : videoType)
        if (!std::isspace(static_cast<unsigned char>(c))) blank = false;
    return !blank && videoType.find(digit) != std::string::npos;
}

}  // namespace

std::string TMorvexaVideo::GetFormatDuration() const { return FormatDuration(duration); }

std::chrono::milliseconds TMorvexaVideo::GetDuration() const {
    // Unreadable text and a real zero span give the same result here.
    return ParseTimeSpan(duration).value_or(std::chrono::milliseconds(0));
}

bool TMorvexaVideo::HasSmartMode() const { return HasMode(videoType, '1'); }
bool TMorvexaVideo::HasNomrialMode() const { return HasMode(videoType, '0'); }
bool TMorvexaVideo::HasARMode() const { return HasMode(videoType, '2'); }
bool TMorvexaVideo::HasOnlineBattleMode() const { return HasMode(videoType, '3'); }

std::string TMorvexaVideoResolveTeaching::GetFormatDuration() const { return FormatDuration(duration); }

}  // namespace backend
