/*
 * Converts numbers and text where a plain library conversion could wrap, drop a fraction or throw.
 * The two readers return false for a value that does not fit, and the header's templates then keep
 * the member's default; ParseObject turns a parse exception into an error text before any record
 * is read.
 */
#include "backend/records/JsonBinding.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace backend::detail {

bool ReadInt64(const nlohmann::json& j, int64_t& out) {
    // Tested first because is_number_integer is also true for unsigned values, and one above the
    // int64_t maximum would wrap.
    if (j.is_number_unsigned()) {
        auto u = j.get<uint64_t>();
        if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return false;
        out = static_cast<int64_t>(u);
        return true;
    }
    if (j.is_number_integer()) {
        out = j.get<int64_t>();
        return true;
    }
    if (j.is_number_float()) {
        // 5.0 is an integer written loosely; 5.5 is not one.
        double d = j.get<double>();
        // The upper bound is exclusive: 2^63 does not fit int64_t, while -2^63 does.
        if (!std::isfinite(d) || d != std::floor(d) || d < -9.2233720368547758e18 || d >= 9.2233720368547758e18)
            return false;
        out = static_cast<int64_t>(d);
        return true;
    }
    return false;
}

bool ReadDouble(const nlohmann::json& j, double& out) {
    if (!j.is_number()) return false;
    out = j.get<double>();
    // `out` is already overwritten when this is false, so use it only on true.
    return std::isfinite(out);
}

nlohmann::ordered_json FloatToJson(float value) {
    // JSON has no NaN or infinity.
    if (!std::isfinite(value)) return 0.0;
    char buf[32];
    // 0.1f becomes the text "0.1", then the double 0.1. to_chars writes no terminator, which
    // strtod needs.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    if (ec != std::errc()) return static_cast<double>(value);
    *end = '\0';
    return std::strtod(buf, nullptr);
}

bool ParseObject(std::string_view text, nlohmann::json& out, std::string& error) {
    try {
        out = nlohmann::json::parse(text.begin(), text.end());
    } catch (const std::exception& e) {
        error = std::string("the text is not valid JSON: ") + e.what();
        return false;
    }
    // Arrays and bare values parse but are refused; `out` still holds them.
    if (!out.is_object()) {
        error = "the text is not a JSON object";
        return false;
    }
    return true;
}

}  // namespace backend::detail
