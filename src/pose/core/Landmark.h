#pragma once

#include <vector>

namespace Morvexa {

// One landmark of the body-pose detector's 33-landmark model: x, y normalised
// to the camera picture, z relative depth, and the detector's visibility and
// presence probabilities. The detector glue fills these from its own output.
struct Landmark {
    float x = 0;
    float y = 0;
    float z = 0;
    float visibility = 0;
    float presence = 0;
};

using LandmarkList = std::vector<Landmark>;

}  // namespace Morvexa
