/*
 * Derives five target poses, as JSON texts, from a single recorded arms-up frame. ArmsUpKeypoints
 * loads and converts that frame on first use, and Turned rotates or flips a copy of it and has
 * CatchEngine build the pose. If the recording can't be used, all five texts are empty, so callers
 * must expect that.
 */
#include "training/workout/WorkoutPoses.h"

#include <optional>
#include <vector>

#include "engine/core/Log.h"
#include "engine/io/Resources.h"
#include "platform/pose_detector/LandmarkTrack.h"
#include "pose/capture/PoseControlComponent.h"
#include "pose/capture/PoseTrackingSolution.h"
#include "pose/core/CatchEngine.h"
#include "pose/core/EngineUtils.h"

namespace {

// The arms-up moment of the sample user's recording (the first move peaks at 1 s).
constexpr double kArmsUpSeconds = 1.0;

const std::vector<Morvexa::KeyPoint>& ArmsUpKeypoints() {
    // Runs once per process, and a failure is kept too: the warning is logged once and the list
    // stays empty without another try.
    static const std::vector<Morvexa::KeyPoint> points = [] {
        std::string error;
        const auto file = engine::Resources::DefaultRoot() / "courses/sample/user_landmarks.json";
        auto track = platform::LandmarkTrack::Load(file, &error);
        const platform::LandmarkTrack::Frame* frame = track ? track->FrameAt(kArmsUpSeconds, 0.2) : nullptr;
        if (!frame || !frame->landmarks) {
            engine::Log::Warning("no start pose: " + (error.empty() ? std::string("no arms-up frame") : error),
                                 "training");
            return std::vector<Morvexa::KeyPoint>{};
        }
        auto landmarks = Morvexa::PoseTrackingSolution::ToLandmarks(frame->landmarks);
        return Morvexa::EngineUtils::CvtNativePointToMarkPoints(*landmarks, Morvexa::PoseControlComponent::KeyPointFlipX,
                                                                Morvexa::PoseControlComponent::KeyPointFlipY);
    }();
    return points;
}

// The pose turned by quarter turns about the picture's centre (normalised
// coordinates), optionally mirrored top to bottom first.
std::string Turned(int quarterTurns, bool flipY) {
    // Works on a copy, since the cached points serve the other poses as well.
    std::vector<Morvexa::KeyPoint> points = ArmsUpKeypoints();
    if (points.empty()) return {};
    for (auto& p : points) {
        float x = p.Position.x - 0.5f;
        float y = (flipY ? 1.0f - p.Position.y : p.Position.y) - 0.5f;
        // Each turn maps an offset (x, y) to (-y, x). A point at (0.5, 0.1) has the offset (0,
        // -0.4); one turn puts it at (0.9, 0.5), two at (0.5, 0.9).
        for (int i = 0; i < quarterTurns; ++i) {
            const float t = x;
            x = -y;
            y = t;
        }
        p.Position.x = x + 0.5f;
        p.Position.y = y + 0.5f;
    }
    auto pose = Morvexa::CatchEngine::GetPhotoSSI(std::move(points), "00:00:00:000");
    return pose ? pose->ToJsonString() : std::string();
}

}  // namespace

std::string WorkoutPoses::StartPose() { return Turned(0, false); }
std::string WorkoutPoses::QuitPose() { return Turned(2, false); }
// A flip is not the half turn of QuitPose: a point at (0.3, 0.1) goes to (0.3, 0.9) here but to
// (0.7, 0.9) there, so left and right stay in place.
std::string WorkoutPoses::ContinuePose() { return Turned(0, true); }
std::string WorkoutPoses::LeftPose() { return Turned(1, false); }
std::string WorkoutPoses::RightPose() { return Turned(3, false); }
