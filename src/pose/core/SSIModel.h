#pragma once

#include <array>
#include <optional>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace Morvexa {

// A coach track point [x pixels, y pixels, reliability] of a 640 x 480 frame;
// EngineUtils::LandmarkX, LandmarkY and LandmarkPresence name the positions.
using TrackPoint = std::array<float, 3>;
// A coach angle row [angle in degrees, reliability, x, y].
using TrackAngle = std::array<float, 4>;

// One coach frame of a replay unit.
struct SSIModel {
    std::array<float, 2> gravity{};   // the coach's centre of gravity
    std::vector<TrackPoint> keypoints;  // 20 points in keypoint order
    // 10 rows in bone order; none when the track carries no angles, and then
    // the angles are computed from `keypoints`.
    std::optional<std::vector<TrackAngle>> angle;
};

// Rows shorter than their array read the missing values as 0, longer rows keep
// their first values, and non-numbers read as 0.
void to_json(nlohmann::json& j, const SSIModel& value);
void from_json(const nlohmann::json& j, SSIModel& value);

}  // namespace Morvexa
