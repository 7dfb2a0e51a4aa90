/*
 * Converts the block list of a course video to and from JSON. The inner struct maps to an object
 * with one key per field, and the wrapper around the list maps to a bare array, so the name Data
 * never appears in the JSON. Reading a list goes through the inner from_json once per element.
 */
#include "pose/core/BreakPointData.h"

#include "pose/core/PoseJson.h"

namespace Morvexa {

using PoseJson::FloatValue;
using PoseJson::Json;
using PoseJson::Read;

void to_json(Json& j, const BreakpointInternalData& value) {
    j = Json::object();
    j["blockId"] = value.blockId;
    j["blockMode"] = value.blockMode;
    j["blockStatus"] = value.blockStatus;
    j["endTime"] = FloatValue(value.endTime);
    j["errMsg"] = value.errMsg;
    j["feedbackSequence"] = FloatValue(value.feedbackSequence);
    j["frameSequence"] = FloatValue(value.frameSequence);
    j["keyPosition"] = value.keyPosition;
    j["replayUnitInterval"] = FloatValue(value.replayUnitInterval);
    j["replayUnitLength"] = FloatValue(value.replayUnitLength);
    j["startTime"] = FloatValue(value.startTime);
    j["tipsInterval"] = FloatValue(value.tipsInterval);
    j["videoId"] = value.videoId;
}

void from_json(const Json& j, BreakpointInternalData& value) {
    // Resets first, so a reused object does not mix old fields with new ones.
    value = BreakpointInternalData{};
    Read(j, "blockId", value.blockId);
    Read(j, "blockMode", value.blockMode);
    Read(j, "blockStatus", value.blockStatus);
    Read(j, "endTime", value.endTime);
    Read(j, "errMsg", value.errMsg);
    Read(j, "feedbackSequence", value.feedbackSequence);
    Read(j, "frameSequence", value.frameSequence);
    Read(j, "keyPosition", value.keyPosition);
    Read(j, "replayUnitInterval", value.replayUnitInterval);
    Read(j, "replayUnitLength", value.replayUnitLength);
    Read(j, "startTime", value.startTime);
    Read(j, "tipsInterval", value.tipsInterval);
    Read(j, "videoId", value.videoId);
}

// Assigning the vector builds the array, calling the to_json above for each block.
void to_json(Json& j, const BreakPointData& value) { j = value.Data; }

void from_json(const Json& j, BreakPointData& value) {
    value = BreakPointData{};
    // Anything but an array gives an empty list, not an error.
    if (!j.is_array()) return;
    for (const Json& element : j) {
        BreakpointInternalData item;
        from_json(element, item);
        // Elements are not filtered, so a block's index here equals its index in the array.
        value.Data.push_back(std::move(item));
    }
}

}  // namespace Morvexa
