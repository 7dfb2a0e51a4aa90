#pragma once

#include <nlohmann/json_fwd.hpp>

#include "pose/core/Vector2.h"

namespace Morvexa {

// One bone of a pose: the mid-point of its two ends, its direction in degrees
// (0..360; 0 stands for a missing angle) and the mean of its ends' reliabilities.
struct BoneAngle {
    Vector2 BonePosition;
    float Angle = 0;
    float Reliability = 0;

    constexpr BoneAngle() = default;
    constexpr BoneAngle(Vector2 bonePosition, float angle, float reliability)
        : BonePosition(bonePosition), Angle(angle), Reliability(reliability) {}
    constexpr bool operator==(const BoneAngle&) const = default;
};

// JSON form of saved poses: {"BonePosition": {"x", "y"}, "Angle", "Reliability"}.
void to_json(nlohmann::json& j, const BoneAngle& value);
void from_json(const nlohmann::json& j, BoneAngle& value);

}  // namespace Morvexa
