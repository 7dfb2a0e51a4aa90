/*
 * Converts a pose to and from JSON text. Parse checks only that the text is an object and leaves
 * the rest to from_json, which falls back to defaults member by member.
 */
#include "pose/core/PhotoSSIData.h"

#include "pose/core/EngineUtils.h"
#include "pose/core/PoseJson.h"

namespace Morvexa {

using PoseJson::FloatValue;
using PoseJson::Json;

float PhotoSSIData::GetTime() const { return EngineUtils::CvtTime2Float(strmp); }

void to_json(Json& j, const PhotoSSIData& value) {
    j = Json::object();
    j["strmp"] = value.strmp;
    j["angle"] = value.angle;
    j["gravity"] = {{"x", FloatValue(value.gravity.x)}, {"y", FloatValue(value.gravity.y)}};
    j["keypoints"] = value.keypoints;
}

void from_json(const Json& j, PhotoSSIData& value) {
    value = PhotoSSIData{};
    PoseJson::Read(j, "strmp", value.strmp);
    // A damaged element becomes a default record, so the bones after it keep their index.
    PoseJson::ReadList(j, "angle", value.angle);
    if (const Json* gravity = PoseJson::Member(j, "gravity")) {
        PoseJson::Read(*gravity, "x", value.gravity.x);
        PoseJson::Read(*gravity, "y", value.gravity.y);
    }
    PoseJson::ReadList(j, "keypoints", value.keypoints);
}

std::string PhotoSSIData::ToJsonString() const {
    Json j = *this;
    // Bytes that are not UTF-8 are written as the replacement character; the default handler would
    // throw.
    return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::shared_ptr<PhotoSSIData> PhotoSSIData::Parse(std::string_view text, std::string* error) {
    Json j = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (!j.is_object()) {
        // A discarded value means the text did not parse; anything else parsed but has the wrong
        // type. On success `error` is left untouched.
        if (error != nullptr) *error = j.is_discarded() ? "pose is not valid JSON" : "pose is not a JSON object";
        return nullptr;
    }
    auto pose = std::make_shared<PhotoSSIData>();
    from_json(j, *pose);
    return pose;
}

}  // namespace Morvexa
