#include "account/settings/HealthUnits.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace health_units {

namespace {

int RoundToInt(double value) {
    if (!std::isfinite(value)) return 0;
    const double r = std::round(value);
    if (r >= std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (r <= std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(r);
}

}  // namespace

// The picker's value is a float on a 0.1 ruler; its shortest decimal text is
// what the user saw, so that is the value converted.
int CentimetresToMillimetres(float cm) { return RoundToInt(static_cast<double>(cm) * 10.0); }
int KilogramsToGrams(float kg) { return RoundToInt(static_cast<double>(kg) * 1000.0); }

std::string ShortestText(double value) {
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (ec != std::errc()) return "0";
    return std::string(buffer, end);
}

std::string PickedText(float value) {
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (ec != std::errc()) return "0";
    return std::string(buffer, end);
}

std::string HeightText(int millimetres) { return ShortestText(millimetres / 10.0) + "cm"; }
std::string WeightText(int grams) { return ShortestText(grams / 1000.0) + "kg"; }

}  // namespace health_units
