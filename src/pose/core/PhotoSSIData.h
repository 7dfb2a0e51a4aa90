#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "pose/core/BoneAngle.h"
#include "pose/core/KeyPoint.h"
#include "pose/core/Vector2.h"

namespace Morvexa {

// One captured (or saved) pose at one instant of a course video. Poses are
// handed on by shared pointer: a receiver that keeps one keeps the same object.
struct PhotoSSIData {
    std::string strmp;             // time key "hh:mm:ss:fff"
    std::vector<BoneAngle> angle;  // 10 bones in FullBodyBones order
    Vector2 gravity;               // weighted centre of gravity
    std::vector<KeyPoint> keypoints;  // 20 keypoints in keypoint order

    // Seconds of `strmp` (0 when it is no time key).
    float GetTime() const;

    // {"strmp", "angle": [...], "gravity": {"x", "y"}, "keypoints": [...]}.
    std::string ToJsonString() const;
    // Reads a saved pose; null (and `error` set when given) when the text is
    // not a JSON object. Missing or mistyped members keep their defaults.
    static std::shared_ptr<PhotoSSIData> Parse(std::string_view text, std::string* error = nullptr);
};

using PhotoSSIDataPtr = std::shared_ptr<PhotoSSIData>;

void to_json(nlohmann::json& j, const PhotoSSIData& value);
void from_json(const nlohmann::json& j, PhotoSSIData& value);

}  // namespace Morvexa
