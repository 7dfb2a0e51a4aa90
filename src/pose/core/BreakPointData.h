#pragma once

#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace Morvexa {

// One block of a course video in the simpler format.
struct BreakpointInternalData {
    int blockId = 0;
    int blockMode = 0;
    int blockStatus = 0;
    float endTime = 0;
    std::string errMsg;
    float feedbackSequence = 0;
    float frameSequence = 0;
    int keyPosition = 0;
    float replayUnitInterval = 0;
    float replayUnitLength = 0;
    float startTime = 0;
    float tipsInterval = 0;
    int videoId = 0;

    // A moving block (its part weights favour the bones the coach moves most).
    bool IsMotion() const { return blockMode == 1; }
};

// The block list of a course video (JSON: an array of block objects).
struct BreakPointData {
    std::vector<BreakpointInternalData> Data;
};

void to_json(nlohmann::json& j, const BreakpointInternalData& value);
void from_json(const nlohmann::json& j, BreakpointInternalData& value);
void to_json(nlohmann::json& j, const BreakPointData& value);
void from_json(const nlohmann::json& j, BreakPointData& value);

}  // namespace Morvexa
