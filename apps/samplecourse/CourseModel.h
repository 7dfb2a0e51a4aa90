#pragma once

#include "CoachFigure.h"
#include "platform/pose_detector/LandmarkTrack.h"
#include "pose/core/DetectRedis.h"

namespace samplecourse {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kFrameRate = 30;

// The coach's landmarks at a time, as the course video shows them.
platform::NormalizedLandmarkList CoachLandmarks(const CoachRoutine& routine, double seconds);

// The scoring model of the course as the server sends it: one block per
// move, feedback units of a second, and one replay unit per block carrying
// the coach's frames every 100 ms (keypoints in pixels of 640 x 480).
Morvexa::DetectRedis BuildScoringModel(const CoachRoutine& routine);

// What the front camera would see of a user copying the coach: the
// coach's moves mirrored, a little late, a little smaller in reach, with a
// slightly different build and some jitter. Nobody in the picture for the
// first 0.2 s (the user steps in).
platform::LandmarkTrack BuildUserTrack(const CoachRoutine& routine);

}  // namespace samplecourse
