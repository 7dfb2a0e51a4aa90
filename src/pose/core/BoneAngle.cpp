/*
 * Converts one bone's position, angle and reliability to and from a JSON object, member by member.
 */
#include "pose/core/BoneAngle.h"

#include "pose/core/PoseJson.h"

namespace Morvexa {

using PoseJson::FloatValue;
using PoseJson::Json;
using PoseJson::Read;

void to_json(Json& j, const BoneAngle& value) {
    j = Json::object();
    j["BonePosition"] = {{"x", FloatValue(value.BonePosition.x)}, {"y", FloatValue(value.BonePosition.y)}};
    j["Angle"] = FloatValue(value.Angle);
    j["Reliability"] = FloatValue(value.Reliability);
}

void from_json(const Json& j, BoneAngle& value) {
    // Starting from a fresh value means nothing that the caller's object held before can survive
    // when a member is absent.
    value = BoneAngle{};
    if (const Json* position = PoseJson::Member(j, "BonePosition")) {
        Read(*position, "x", value.BonePosition.x);
        Read(*position, "y", value.BonePosition.y);
    }
    Read(j, "Angle", value.Angle);
    Read(j, "Reliability", value.Reliability);
}

}  // namespace Morvexa
