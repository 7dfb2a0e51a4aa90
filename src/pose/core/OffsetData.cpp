/*
 * Reads and writes the list of scoring offsets as a JSON array. Reading tolerates damage at every
 * level: bad text gives an empty list, and a bad member keeps its default.
 */
#include "pose/core/OffsetData.h"

#include "pose/core/PoseJson.h"

namespace Morvexa {

using PoseJson::Json;

void to_json(Json& j, const OffsetInternalData& value) {
    j = Json::object();
    j["startTime"] = value.startTime;
    j["endTime"] = value.endTime;
    // Non-finite weights are written as null and come back as 0.
    j["ratio"] = PoseJson::FloatArray(value.ratio);
    j["distance_pixel"] = value.distance_pixel;
}

void from_json(const Json& j, OffsetInternalData& value) {
    value = OffsetInternalData{};
    PoseJson::Read(j, "startTime", value.startTime);
    PoseJson::Read(j, "endTime", value.endTime);
    PoseJson::Read(j, "ratio", value.ratio);
    PoseJson::Read(j, "distance_pixel", value.distance_pixel);
}

OffsetData OffsetData::GetOffsetData(std::string_view jsonStr) {
    OffsetData result;
    // With exceptions off, a parse failure yields a discarded value, which is no array and takes
    // the same exit as valid JSON of another type.
    const Json j = Json::parse(jsonStr, nullptr, /*allow_exceptions=*/false);
    if (!j.is_array()) return result;
    result.Data.reserve(j.size());
    for (const Json& element : j) {
        OffsetInternalData item;
        // An element that is no object becomes a default item, so later offsets keep their
        // positions.
        from_json(element, item);
        result.Data.push_back(std::move(item));
    }
    return result;
}

std::string OffsetData::ToJsonString() const {
    try {
        Json j = Data;
        return j.dump();
    } catch (const Json::exception&) {
        // Text that is not UTF-8 cannot be written as JSON.
        return {};
    }
}

}  // namespace Morvexa
