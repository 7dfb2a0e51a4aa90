#pragma once

#include <array>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "pose/core/BoneAngle.h"
#include "pose/core/KeyPoint.h"
#include "pose/core/SSIModel.h"
#include "pose/core/Vector2.h"

namespace Morvexa {

// One frame of the simpler pose-track format, as records.
struct SSIInternalData {
    std::vector<BoneAngle> angle;
    Vector2 gravity;
    std::string humanid;
    std::vector<KeyPoint> keypoints;
};

// One frame as written in the file: angle rows [angle, reliability, x, y],
// gravity [x, y], keypoint rows [x, y, reliability].
struct SSISerializablelData {
    std::vector<TrackAngle> angle;
    std::array<float, 2> gravity{};
    std::string humanid;
    std::vector<TrackPoint> keypoints;
};

// The simpler pose-track format: one frame per time key. Values are copied as
// they stand (no division by a frame size).
struct SSIData {
    std::map<std::string, SSIInternalData, std::less<>> Data;

    // Text that does not parse as a JSON object gives an empty track.
    static SSIData CreateSSIData(std::string_view json);
    // The time-key object in the serialisable form; the empty string on failure.
    static std::string Serialize(const SSIData& data);
    // The frame map of the text; empty when it does not parse.
    static std::map<std::string, SSISerializablelData, std::less<>> Deserialize(std::string_view json);

    static SSIInternalData CvtSerializablelDataToInternalData(const SSISerializablelData& data);
    static SSISerializablelData CvtInternalDataToSerializablelData(const SSIInternalData& internalData);
};

}  // namespace Morvexa
