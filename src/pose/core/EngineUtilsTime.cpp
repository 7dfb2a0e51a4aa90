// Time keys: the text that names an instant of a course video. Poses match
// coach frames only when their keys are equal as text, so every rounding step
// here is deliberate.
#include <cmath>
#include <cstdio>
#include <limits>

#include "pose/core/EngineUtils.h"

namespace Morvexa {

namespace {

constexpr std::int64_t TicksPerMillisecond = 10'000;
constexpr std::int64_t TicksPerSecond = 10'000'000;
constexpr std::int64_t TicksPerMinute = 60 * TicksPerSecond;
constexpr std::int64_t TicksPerHour = 60 * TicksPerMinute;
// Whole milliseconds that still fit a span, with room left for the 100 ms
// steps of flooring and rounding.
constexpr std::int64_t MaxMilliseconds = std::numeric_limits<std::int64_t>::max() / TicksPerMillisecond - 1000;

TimeSpan Milliseconds(std::int64_t ms) { return TimeSpan(ms * TicksPerMillisecond); }

// The milliseconds component (-999..999, signed like the span).
std::int64_t MillisecondsPart(TimeSpan span) { return (span.count() / TicksPerMillisecond) % 1000; }

bool ReadDigits(std::string_view text, std::size_t at, std::size_t count, int& out) {
    out = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') return false;
        out = out * 10 + (c - '0');
    }
    return true;
}

// "hh:mm:ss:" followed by exactly `fractionDigits` digits.
bool ParseKey(std::string_view key, std::size_t fractionDigits, TimeSpan& out) {
    if (key.size() != 9 + fractionDigits) return false;
    if (key[2] != ':' || key[5] != ':' || key[8] != ':') return false;
    int hours = 0, minutes = 0, seconds = 0, fraction = 0;
    if (!ReadDigits(key, 0, 2, hours) || !ReadDigits(key, 3, 2, minutes) || !ReadDigits(key, 6, 2, seconds) ||
        !ReadDigits(key, 9, fractionDigits, fraction)) {
        return false;
    }
    if (hours > 23 || minutes > 59 || seconds > 59) return false;
    std::int64_t fractionTicks = fraction;
    for (std::size_t i = fractionDigits; i < 7; ++i) fractionTicks *= 10;
    out = TimeSpan(hours * TicksPerHour + minutes * TicksPerMinute + seconds * TicksPerSecond + fractionTicks);
    return true;
}

}  // namespace

TimeSpan EngineUtils::CvtTime2TimeSpan(float seconds) {
    const double value = static_cast<double>(seconds);
    // A NaN or infinite video time would make the integer conversion undefined.
    if (!std::isfinite(value)) return TimeSpan::zero();
    double ms = value * 1000.0 + (value < 0 ? -0.5 : 0.5);
    if (ms >= static_cast<double>(MaxMilliseconds)) return Milliseconds(MaxMilliseconds);
    if (ms <= -static_cast<double>(MaxMilliseconds)) return Milliseconds(-MaxMilliseconds);
    return Milliseconds(static_cast<std::int64_t>(ms));
}

TimeSpan EngineUtils::CvtTime2TimeSpan(std::string_view key) {
    TimeSpan span{};
    if (ParseKey(key, 3, span)) return span;
    // Some tracks were written with four fraction digits; such keys are read
    // as tenths of milliseconds and land 900 ms later, as the tracks expect.
    if (ParseKey(key, 4, span)) return span + Milliseconds(900);
    return TimeSpan::zero();
}

float EngineUtils::CvtTime2Float(std::string_view key) {
    const TimeSpan span = CvtTime2TimeSpan(key);
    return static_cast<float>(static_cast<double>(span.count()) / static_cast<double>(TicksPerSecond));
}

std::string EngineUtils::CvtTime2String(TimeSpan span) {
    // The key carries no sign; a negative span is written by its magnitude.
    std::int64_t ticks = span.count();
    if (ticks == std::numeric_limits<std::int64_t>::min()) ticks = std::numeric_limits<std::int64_t>::max();
    if (ticks < 0) ticks = -ticks;
    const auto hours = static_cast<int>((ticks / TicksPerHour) % 24);
    const auto minutes = static_cast<int>((ticks / TicksPerMinute) % 60);
    const auto seconds = static_cast<int>((ticks / TicksPerSecond) % 60);
    const auto ms = static_cast<int>((ticks / TicksPerMillisecond) % 1000);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d:%03d", hours, minutes, seconds, ms);
    return buffer;
}

std::string EngineUtils::CvtTime2String(float seconds) { return CvtTime2String(CvtTime2TimeSpan(seconds)); }

TimeSpan EngineUtils::FloorTimeSpan(TimeSpan span) { return span - Milliseconds(MillisecondsPart(span) % 100); }

TimeSpan EngineUtils::NormalizeTimeSpan(TimeSpan span) {
    const std::int64_t r = MillisecondsPart(span) % 100;
    return r < 50 ? span - Milliseconds(r) : span + Milliseconds(100 - r);
}

std::string EngineUtils::CvtTime2StringFloor(float seconds) {
    return CvtTime2String(FloorTimeSpan(CvtTime2TimeSpan(seconds)));
}

std::string EngineUtils::CvtTime2StringNormalize(float seconds) {
    return CvtTime2String(NormalizeTimeSpan(CvtTime2TimeSpan(seconds)));
}

}  // namespace Morvexa
