#pragma once

#include <nlohmann/json_fwd.hpp>

#include "pose/core/Vector2.h"

namespace Morvexa {

// One body point of a pose. x, y are normalised to the camera picture (0..1,
// origin top-left, y down); z is always 0. Reliability is the detector's
// presence value (camera pose) or the track point's third value (coach).
struct KeyPoint {
    Vector3 Position;
    float Reliability = 0;

    constexpr KeyPoint() = default;
    constexpr KeyPoint(Vector3 position, float reliability) : Position(position), Reliability(reliability) {}
    constexpr bool operator==(const KeyPoint&) const = default;
};

// JSON form of saved poses: {"Position": {"x", "y", "z"}, "Reliability"}.
void to_json(nlohmann::json& j, const KeyPoint& value);
void from_json(const nlohmann::json& j, KeyPoint& value);

}  // namespace Morvexa
