/*
 * Reads JSON leniently and writes floats compactly for the pose records. The Read overloads look a
 * member up through Member, check its type and range, and assign only when the value fits, so a
 * caller sets the defaults before calling.
 */
#include "pose/core/PoseJson.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace Morvexa::PoseJson {

const Json* Member(const Json& obj, const char* key) {
    if (!obj.is_object()) return nullptr;
    auto it = obj.find(key);
    // A member holding JSON null is still returned as a pointer; the type checks of the callers
    // reject it.
    return it == obj.end() ? nullptr : &*it;
}

float ToFloat(const Json& value, float fallback) {
    if (!value.is_number()) return fallback;
    const double d = value.get<double>();
    // Converting a double outside the float range is undefined behaviour.
    if (!std::isfinite(d) || std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max())) return fallback;
    return static_cast<float>(d);
}

bool ToInt64(const Json& value, std::int64_t& out) {
    // The library also reports unsigned numbers as integers, so they are excluded here and get
    // their own range check below.
    if (value.is_number_integer() && !value.is_number_unsigned()) {
        out = value.get<std::int64_t>();
        return true;
    }
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return false;
        out = static_cast<std::int64_t>(u);
        return true;
    }
    if (value.is_number_float()) {
        // Accepts 3.0 and rejects 3.5. The lower bound is inclusive because -2^63 itself fits in
        // an int64.
        const double d = value.get<double>();
        // 2^63 is exactly representable; anything at or above it is out of range.
        if (!std::isfinite(d) || d != std::trunc(d) || d >= 9223372036854775808.0 || d < -9223372036854775808.0) {
            return false;
        }
        out = static_cast<std::int64_t>(d);
        return true;
    }
    return false;
}

void Read(const Json& obj, const char* key, float& out) {
    const Json* member = Member(obj, key);
    // The current value serves as the fallback, so an unusable number changes nothing.
    if (member != nullptr) out = ToFloat(*member, out);
}

void Read(const Json& obj, const char* key, int& out) {
    const Json* member = Member(obj, key);
    std::int64_t value = 0;
    // Goes through int64 so that a number such as 3000000000 is rejected instead of being
    // narrowed.
    if (member != nullptr && ToInt64(*member, value) && value >= std::numeric_limits<int>::min() &&
        value <= std::numeric_limits<int>::max()) {
        out = static_cast<int>(value);
    }
}

void Read(const Json& obj, const char* key, std::int64_t& out) {
    const Json* member = Member(obj, key);
    std::int64_t value = 0;
    if (member != nullptr && ToInt64(*member, value)) out = value;
}

void Read(const Json& obj, const char* key, std::string& out) {
    const Json* member = Member(obj, key);
    if (member != nullptr && member->is_string()) out = member->get_ref<const std::string&>();
}

void Read(const Json& obj, const char* key, std::vector<float>& out) {
    const Json* member = Member(obj, key);
    if (member == nullptr || !member->is_array()) return;
    out.clear();
    out.reserve(member->size());
    // Bad elements become 0 and are not dropped, which keeps positions: [1, "x", 2] reads as 1, 0,
    // 2.
    for (const Json& element : *member) out.push_back(ToFloat(element));
}

Json FloatValue(float value) {
    if (!std::isfinite(value)) return nullptr;
    char buffer[32];
    // to_chars yields the shortest text that reads back as the same float. Parsing that text as a
    // double gives the double nearest to 0.1 for 0.1f, which the JSON writer then prints as 0.1; a
    // plain cast would carry the float's rounding error along.
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
    double shortest = static_cast<double>(value);
    std::from_chars(buffer, written.ptr, shortest);
    return shortest;
}

Json FloatArray(const std::vector<float>& values) {
    Json array = Json::array();
    for (float v : values) array.push_back(FloatValue(v));
    return array;
}

}  // namespace Morvexa::PoseJson
