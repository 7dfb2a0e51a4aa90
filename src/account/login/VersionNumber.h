#pragma once

#include <optional>
#include <string_view>
#include <vector>

// A dotted version number of two to four numeric parts ("1.2", "1.2.0.7").
// Versions compare part by part from the left; a part that is missing ranks
// below any part that is present, so "1.2" is lower than "1.2.0".
struct VersionNumber {
    std::vector<long> parts;

    // None for anything else: fewer than two or more than four parts, an
    // empty part, a sign, blanks or a part of more than nine digits.
    static std::optional<VersionNumber> Parse(std::string_view text);

    auto operator<=>(const VersionNumber& other) const { return parts <=> other.parts; }
    bool operator==(const VersionNumber& other) const = default;
};
