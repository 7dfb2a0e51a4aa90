#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace platform {

// The detector's contract: per picture, either no person, or the body's 33
// landmarks (the body-pose landmark model's numbering: 0 nose, 11/12 left and
// right shoulder, 23/24 hips, 31/32 foot tips, ...; left and right are the
// person's own sides) with x and y normalised to the picture (0..1, origin
// top-left, y down) and a presence probability each.
constexpr int kPoseLandmarkCount = 33;

struct NormalizedLandmark {
    float x = 0;
    float y = 0;
    float z = 0;           // depth relative to the hips; 0 when unknown
    float visibility = 0;  // probability of being visible in the picture
    float presence = 0;    // probability of being present in the picture

    bool operator==(const NormalizedLandmark&) const = default;
};

using NormalizedLandmarkList = std::vector<NormalizedLandmark>;

// The person's box as the detector first found it.
struct PoseDetectionBox {
    float score = 0;
    float xmin = 0;
    float ymin = 0;
    float width = 0;
    float height = 0;
};

// The region the landmarks were searched in (normalised, rotation in radians).
struct NormalizedRect {
    float xCenter = 0;
    float yCenter = 0;
    float width = 0;
    float height = 0;
    float rotation = 0;
};

// What a detector returns for one picture. No landmarks means nobody seen.
struct PoseDetectorOutput {
    std::optional<PoseDetectionBox> detection;
    std::optional<NormalizedLandmarkList> landmarks;
    std::optional<NormalizedLandmarkList> worldLandmarks;
    std::optional<NormalizedRect> roi;
};

// One picture handed to a detector: RGBA8 rows, top first. `pixels` stays
// valid while `keepAlive` is held; dropping the last copy gives the buffer
// back to whoever lent it (the capture's frame pool).
struct ImageFrame {
    const std::uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;
    double timestamp = 0;  // the source's own time of the picture, seconds
    // The time the asking page wanted the pose for (its video time), seconds;
    // negative when the picture was sent without a request.
    double requestTime = -1;
    std::int64_t id = 0;   // the sender's tag, echoed in the result
    std::shared_ptr<const void> keepAlive;
};

}  // namespace platform
