#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/pose_detector/PoseDetector.h"

namespace platform {

// A detector for tests: answers from a script, one entry per picture, then
// from a fallback (nobody, unless set). It notes every picture it saw and
// the thread it ran on. Thread-safe.
class ScriptedPoseDetector : public PoseDetector {
public:
    using Handler = std::function<PoseDetectorOutput(const ImageFrame&)>;

    // The next picture is answered with these landmarks (none: nobody seen).
    void Push(std::optional<NormalizedLandmarkList> landmarks);
    void PushOutput(PoseDetectorOutput output);
    // Answers pictures when the script is empty.
    void SetFallback(Handler handler);
    // Makes Initialize fail with `error` (empty: succeed).
    void SetInitializeError(std::string error);

    bool Initialize(const PoseDetectorOptions& options, std::string* error) override;
    PoseDetectorOutput Detect(const ImageFrame& frame) override;

    struct Seen {
        double timestamp = 0;
        std::int64_t id = 0;
        int width = 0;
        int height = 0;
        std::thread::id thread;
    };
    std::vector<Seen> Frames() const;
    size_t FrameCount() const;
    PoseDetectorOptions LastOptions() const;

    // A standing person facing the camera: 33 landmarks, all present.
    static NormalizedLandmarkList StandingPose(float presence = 0.95f);

private:
    mutable std::mutex mutex_;
    std::deque<PoseDetectorOutput> script_;
    Handler fallback_;
    std::string initializeError_;
    PoseDetectorOptions options_;
    std::vector<Seen> frames_;
};

}  // namespace platform
