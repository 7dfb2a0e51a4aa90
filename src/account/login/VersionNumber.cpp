/*
 * Splits the text at its dots and turns the pieces into numbers, giving up on the whole text at
 * the first piece that does not fit.
 */
#include "account/login/VersionNumber.h"

std::optional<VersionNumber> VersionNumber::Parse(std::string_view text) {
    VersionNumber version;
    size_t start = 0;
    for (;;) {
        const size_t dot = text.find('.', start);
        const std::string_view part = text.substr(start, dot == std::string_view::npos ? text.npos : dot - start);
        // Nine digits reach 999999999, which fits a 32-bit long. "1..2" and "1." fail here through
        // their empty part.
        if (part.empty() || part.size() > 9) return std::nullopt;
        long value = 0;
        for (char c : part) {
            if (c < '0' || c > '9') return std::nullopt;
            value = value * 10 + (c - '0');
        }
        version.parts.push_back(value);
        if (version.parts.size() > 4) return std::nullopt;
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    if (version.parts.size() < 2) return std::nullopt;
    return version;
}
