#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/pose_detector/LandmarkTrack.h"
#include "platform/pose_detector/PoseDetector.h"

namespace platform {

// A detector that plays back a recorded landmark track in step with the
// page that asks: each picture is answered with the track's frame for the
// request's time (the page's video time, wrapped over the track's length), so
// a camera-less run moves in step with the coach video whatever the camera
// shows. A picture sent without a request time falls back to its own time
// stamp. A picture with no track frame near its time finds nobody.
class ReplayPoseDetector : public PoseDetector {
public:
    explicit ReplayPoseDetector(LandmarkTrack track, double tolerance = -1);

    // Null with a reason when the file is not a readable track.
    static std::shared_ptr<ReplayPoseDetector> Load(const std::filesystem::path& file, std::string* error = nullptr);

    PoseDetectorOutput Detect(const ImageFrame& frame) override;

    // Seconds added to every picture's time before looking it up.
    void SetTimeOffset(double seconds) { offset_ = seconds; }
    const LandmarkTrack& Track() const { return track_; }

private:
    LandmarkTrack track_;
    double tolerance_;
    double offset_ = 0;
};

}  // namespace platform
