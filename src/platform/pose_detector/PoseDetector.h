#pragma once

#include <string>
#include <vector>

#include "platform/pose_detector/PoseLandmarks.h"

namespace platform {

// Settings a detector is started with.
struct PoseDetectorOptions {
    int modelComplexity = 1;  // 0 lite, 1 full, 2 heavy
    bool smoothLandmarks = true;
    bool enableSegmentation = true;
    bool smoothSegmentation = true;
    float minDetectionConfidence = 0.5f;
    float minTrackingConfidence = 0.5f;
    // How the picture must be turned before detection (degrees, flips).
    int inputRotation = 0;
    bool inputHorizontallyFlipped = false;
    bool inputVerticallyFlipped = false;
    // Model files found for the chosen complexity (empty for detectors that
    // need none).
    std::vector<std::string> modelFiles;
};

// A body-pose landmark detector: one picture in, its landmarks (or nobody)
// out. Detect runs on the detector thread of a PoseDetectorGraph, one picture
// at a time, so implementations need no locking of their own state.
class PoseDetector {
public:
    virtual ~PoseDetector() = default;

    // False with a reason when the detector cannot run with these options.
    virtual bool Initialize(const PoseDetectorOptions& options, std::string* error) {
        (void)options;
        (void)error;
        return true;
    }
    virtual PoseDetectorOutput Detect(const ImageFrame& frame) = 0;
    // Model files the detector needs for a complexity; none by default.
    virtual std::vector<std::string> RequiredModelFiles(int modelComplexity) const {
        (void)modelComplexity;
        return {};
    }
};

}  // namespace platform
