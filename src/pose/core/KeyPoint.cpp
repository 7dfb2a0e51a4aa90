/*
 * Converts a keypoint to and from its saved JSON form through the lenient PoseJson helpers, so
 * damaged input leaves defaults behind instead of raising an exception.
 */
#include "pose/core/KeyPoint.h"

#include "pose/core/PoseJson.h"

namespace Morvexa {

using PoseJson::FloatValue;
using PoseJson::Json;
using PoseJson::Read;

void to_json(Json& j, const KeyPoint& value) {
    j = Json::object();
    j["Position"] = {{"x", FloatValue(value.Position.x)},
                     {"y", FloatValue(value.Position.y)},
                     {"z", FloatValue(value.Position.z)}};
    j["Reliability"] = FloatValue(value.Reliability);
}

void from_json(const Json& j, KeyPoint& value) {
    // Reset first, because Read leaves its target alone when a member is absent.
    value = KeyPoint{};
    if (const Json* position = PoseJson::Member(j, "Position")) {
        Read(*position, "x", value.Position.x);
        Read(*position, "y", value.Position.y);
        Read(*position, "z", value.Position.z);
    }
    Read(j, "Reliability", value.Reliability);
}

}  // namespace Morvexa
