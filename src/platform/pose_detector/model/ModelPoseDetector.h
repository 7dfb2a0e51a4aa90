#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/pose_detector/PoseDetector.h"
#include "platform/pose_detector/model/LandmarkFilter.h"
#include "platform/pose_detector/model/PersonDetection.h"
#include "platform/pose_detector/model/PictureWarp.h"
#include "platform/pose_detector/tflite/ModelRunner.h"

namespace platform {

// The model files of the detector, as the model folder names them.
struct PoseModelFileNames {
    static constexpr const char* Detection = "pose_detection.bytes";
    static constexpr const char* Lite = "pose_landmark_lite.bytes";
    static constexpr const char* Full = "pose_landmark_full.bytes";
    static constexpr const char* Heavy = "pose_landmark_heavy.bytes";
    // The landmark model of a complexity (0 lite, 1 full, 2 heavy); null for
    // any other.
    static const char* Landmark(int modelComplexity);
};

// The real body-pose detector, in two stages: a person detector on the whole
// picture finds the body and its region, then the landmark model reads the 33
// body points (and the points that place the next region) from a crop of that
// region. While the landmark model stays sure there is a person, the next
// picture's region comes from this picture's points and the person detector
// rests; when it loses the person, the detector runs again on the same
// picture. Points are smoothed over the pictures' time stamps when asked to.
// The options' input rotation turns the picture clockwise, then its flips
// apply, before the models see it; the landmarks come back in the
// coordinates of the picture as it was handed in, with the person's own
// sides (a mirrored front-camera picture marked as flipped keeps its left
// and right). World landmarks are metres around the hips, upright.
class ModelPoseDetector : public PoseDetector {
public:
    // `threads`: the inference threads (capped to the machine's cores).
    explicit ModelPoseDetector(int threads = 4);
    ~ModelPoseDetector() override;

    std::vector<std::string> RequiredModelFiles(int modelComplexity) const override;
    // Loads the two models of options.modelFiles (detector first), unless
    // the same ones are loaded already.
    bool Initialize(const PoseDetectorOptions& options, std::string* error) override;
    PoseDetectorOutput Detect(const ImageFrame& frame) override;

    // Forgets the tracked person: the next picture runs the person detector.
    void ResetTracking();

    // How the pictures so far were handled: with the person detector, or
    // from the region tracked from the picture before.
    std::int64_t DetectorRuns() const { return detectorRuns_; }
    std::int64_t TrackedFrames() const { return trackedFrames_; }
    int Threads() const { return threads_; }

    // The size of the square the landmark model reads.
    static constexpr int kLandmarkInput = 256;
    static constexpr int kDetectorInput = 224;

private:
    // A square region in the upright picture's pixels.
    struct Region {
        float xCenter = 0, yCenter = 0, size = 0, rotation = 0;
    };
    bool DetectPerson(const posemodel::PictureView& picture, const posemodel::Affine& uprightToPicture, int uprightWidth,
                      int uprightHeight, Region& region, PoseDetectionBox& box);
    static Region RegionFromPoints(float x0, float y0, float x1, float y1);

    int threads_;
    PoseDetectorOptions options_;
    std::vector<std::string> loadedFiles_;
    std::unique_ptr<tflite::ModelRunner> detector_;
    std::unique_ptr<tflite::ModelRunner> landmarks_;
    std::vector<posemodel::Anchor> anchors_;
    std::vector<posemodel::PersonDetection> candidates_;
    std::vector<posemodel::LandmarkSmoother::Point> points_;
    posemodel::LandmarkSmoother smoother_;
    std::optional<Region> tracked_;
    std::atomic<std::int64_t> detectorRuns_{0};
    std::atomic<std::int64_t> trackedFrames_{0};
};

}  // namespace platform
