#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pose_detector/PoseLandmarks.h"

namespace platform {

// A recorded landmark track: what the detector saw, picture by picture, by
// the pictures' time. JSON form:
//   {"format": "morvexa-landmark-track", "version": 1, "frameRate": 30,
//    "width": 640, "height": 480,
//    "frames": [{"time": 0.0, "landmarks": [[x, y, presence], ...]},
//               {"time": 0.033, "landmarks": null}, ...]}
// A landmark row is [x, y, presence] or [x, y, z, visibility, presence];
// "landmarks": null (or absent) means nobody was seen at that time.
struct LandmarkTrack {
    struct Frame {
        double time = 0;
        std::optional<NormalizedLandmarkList> landmarks;
    };

    double frameRate = 0;
    int width = 0;
    int height = 0;
    std::vector<Frame> frames;  // by time

    // The frame nearest to `time` when it lies within `tolerance` seconds of
    // it, else null. A negative tolerance means half the track's frame
    // period (or 50 ms when the rate is unknown).
    const Frame* FrameAt(double time, double tolerance = -1) const;
    double Duration() const { return frames.empty() ? 0 : frames.back().time; }

    // Reads a track. Text that is not a track gives none and a reason;
    // frames with an unusable time or landmark row are left out (counted in
    // `skipped`), so one damaged frame does not lose the recording.
    static std::optional<LandmarkTrack> Parse(std::string_view text, std::string* error = nullptr, size_t* skipped = nullptr);
    static std::optional<LandmarkTrack> Load(const std::filesystem::path& file, std::string* error = nullptr);

    // Writes the track, numbers rounded to `decimals`; rows as
    // [x, y, presence] unless `full`.
    std::string Serialize(int decimals = 4, bool full = false) const;
};

}  // namespace platform
