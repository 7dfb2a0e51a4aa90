#include "platform/pose_detector/ReplayPoseDetector.h"

#include <algorithm>
#include <cmath>

namespace platform {

ReplayPoseDetector::ReplayPoseDetector(LandmarkTrack track, double tolerance)
    : track_(std::move(track)), tolerance_(tolerance) {}

std::shared_ptr<ReplayPoseDetector> ReplayPoseDetector::Load(const std::filesystem::path& file, std::string* error) {
    auto track = LandmarkTrack::Load(file, error);
    if (!track) return nullptr;
    return std::make_shared<ReplayPoseDetector>(std::move(*track));
}

PoseDetectorOutput ReplayPoseDetector::Detect(const ImageFrame& frame) {
    PoseDetectorOutput out;
    double time = frame.timestamp + offset_;
    double length = 0;
    if (frame.requestTime >= 0) {
        time = frame.requestTime + offset_;
        // Videos longer than the recording (or a course played again) keep
        // finding a pose: the track repeats. The track spans from 0 to its
        // last frame plus one frame interval.
        const double interval = track_.frameRate > 0 ? 1.0 / track_.frameRate : 0.0;
        length = track_.Duration() + interval;
        if (length > 0 && std::isfinite(time)) {
            time = std::fmod(time, length);
            if (time < 0) time += length;
        }
    }
    const LandmarkTrack::Frame* recorded = track_.FrameAt(time, tolerance_);
    // Just short of the wrap the nearest frame is the track's first one.
    if (!recorded && length > 0) recorded = track_.FrameAt(time - length, tolerance_);
    if (!recorded || !recorded->landmarks) return out;
    out.landmarks = *recorded->landmarks;
    // The box around the recorded points, as a detector would report it.
    float minX = 1, minY = 1, maxX = 0, maxY = 0;
    for (const auto& p : *recorded->landmarks) {
        minX = std::min(minX, p.x);
        minY = std::min(minY, p.y);
        maxX = std::max(maxX, p.x);
        maxY = std::max(maxY, p.y);
    }
    if (maxX >= minX && maxY >= minY) {
        out.detection = PoseDetectionBox{1.0f, minX, minY, maxX - minX, maxY - minY};
        out.roi = NormalizedRect{(minX + maxX) / 2, (minY + maxY) / 2, maxX - minX, maxY - minY, 0};
    }
    return out;
}

}  // namespace platform
