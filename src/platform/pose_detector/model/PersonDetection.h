#pragma once

#include <array>
#include <span>
#include <vector>

namespace platform::posemodel {

// One anchor of the person detector's single-shot grid (normalised centre
// and size on its square input).
struct Anchor {
    float x = 0, y = 0, w = 1, h = 1;
};

// The detector's anchors: 28x28 cells of 2, 14x14 of 2 and 7x7 of 6 anchors
// (strides 8, 16, 32, 32, 32 on 224 pixels), fixed size; 2254 in all.
std::vector<Anchor> PersonDetectorAnchors(int inputSize = 224);

// A person found by the detector, in the detector input's normalised
// coordinates: the box and four key points (hip centre, a point on the circle
// around the whole body, shoulder centre, a point on the circle around the
// upper body).
struct PersonDetection {
    float score = 0;
    float xmin = 0, ymin = 0, width = 0, height = 0;
    std::array<float, 8> keypoints{};  // x0, y0, x1, y1, ...
};

// Decodes the detector's raw outputs (12 values and one score per anchor),
// keeps anchors scoring at least `minScore` (after the sigmoid) and merges
// overlapping ones by weighted non-maximum suppression. The best person
// only, or none. `scratch` keeps its capacity between frames.
bool DecodeBestPerson(std::span<const float> boxes, std::span<const float> scores, std::span<const Anchor> anchors, float minScore,
                      int inputSize, std::vector<PersonDetection>& scratch, PersonDetection& out);

}  // namespace platform::posemodel
