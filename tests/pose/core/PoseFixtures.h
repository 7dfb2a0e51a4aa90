#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pose/core/KeyPoint.h"
#include "pose/core/SSIModel.h"

namespace Morvexa::test {

inline std::string ReadFixture(const std::string& name) {
    std::ifstream in(std::string(MORVEXA_SOURCE_DIR) + "/tests/pose/core/fixtures/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The coach frame of the fixture track (pixels of 640 x 480): standing, arms
// out to the sides with the forearms raised, legs straight down.
inline std::vector<TrackPoint> CoachTrackPoints() {
    const float px[20][2] = {{320, 60},  {320, 120}, {280, 120}, {220, 120}, {160, 100}, {360, 120}, {420, 120},
                             {480, 100}, {300, 260}, {300, 360}, {300, 460}, {340, 260}, {340, 360}, {340, 460},
                             {310, 50},  {330, 50},  {300, 55},  {340, 55},  {290, 470}, {350, 470}};
    std::vector<TrackPoint> points;
    for (const auto& p : px) points.push_back({p[0], p[1], 0.9f});
    return points;
}

// Their bone directions: head up, body down, left arm right then up 24
// degrees, right arm left then up, legs down.
inline const float CoachAngles[10] = {90, 270, 360, 24, 180, 156, 270, 270, 270, 270};

}  // namespace Morvexa::test
