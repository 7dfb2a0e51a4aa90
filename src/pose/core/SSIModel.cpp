/*
 * Turns one coach frame into a JSON object and back. PoseJson's helpers handle single rows, while
 * the code here decides which keys are written and what a missing or wrongly typed key becomes.
 */
#include "pose/core/SSIModel.h"

#include "pose/core/PoseJson.h"

namespace Morvexa {

using PoseJson::FloatValue;
using PoseJson::Json;

namespace {

template <std::size_t N>
std::vector<std::array<float, N>> ReadRows(const Json& rows) {
    std::vector<std::array<float, N>> values;
    values.reserve(rows.size());
    for (const Json& row : rows) values.push_back(PoseJson::ReadRow<N>(row));
    return values;
}

}  // namespace

void to_json(Json& j, const SSIModel& value) {
    j = Json::object();
    j["gravity"] = PoseJson::WriteRow(value.gravity);
    Json keypoints = Json::array();
    for (const TrackPoint& point : value.keypoints) keypoints.push_back(PoseJson::WriteRow(point));
    j["keypoints"] = std::move(keypoints);
    // An unset angle list writes no key, so it reads back as unset; a set but empty list is
    // written as [] and stays distinct.
    if (value.angle) {
        Json angle = Json::array();
        for (const TrackAngle& row : *value.angle) angle.push_back(PoseJson::WriteRow(row));
        j["angle"] = std::move(angle);
    }
}

void from_json(const Json& j, SSIModel& value) {
    // Reset first, so that a reused frame keeps nothing of its old values when a key is missing or
    // j is not an object.
    value = SSIModel{};
    if (!j.is_object()) return;
    if (const Json* gravity = PoseJson::Member(j, "gravity")) value.gravity = PoseJson::ReadRow<2>(*gravity);
    if (const Json* keypoints = PoseJson::Member(j, "keypoints"); keypoints != nullptr && keypoints->is_array()) {
        value.keypoints = ReadRows<3>(*keypoints);
    }
    if (const Json* angle = PoseJson::Member(j, "angle"); angle != nullptr && angle->is_array()) {
        value.angle = ReadRows<4>(*angle);
    }
}

}  // namespace Morvexa
