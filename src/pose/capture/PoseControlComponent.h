#pragma once

#include <string>

#include "framework/FrameworkComponent.h"
#include "pose/capture/ImageSource.h"

namespace Morvexa {

class PoseTrackingSolution;
class WebCamSource;

// The app's single door to the camera and the pose detector. A page starts
// it (Init), asks for the pose at a video time (GetPose), and receives the
// answer as OnCatchPoseEvent with the time key it asked for. One request at
// a time; while none is pending the detector gets no pictures at all.
class PoseControlComponent : public fw::FrameworkComponent {
public:
    // Landmarks keep the detector's orientation when they become keypoints.
    static constexpr bool KeyPointFlipX = false;
    static constexpr bool KeyPointFlipY = false;
    // How pages draw live skeletons over the camera picture.
    static constexpr bool DrawFlipX = true;
    static constexpr bool DrawFlipY = true;
    // The user's picture is shown mirrored; the AR-mode course video is not.
    static constexpr bool MirrorUserImage = true;
    static constexpr bool MirrorARVideo = false;

    static constexpr const char* DefaultSolutionTemplate = "Assets/Morvexa/Prefabs/PoseTrackingSolution.prefab";

    // Full body (true) or upper body only; kept across pages.
    bool FullBodyMode = true;
    // The template carrying the camera source, the graph runner and the solution.
    std::string PoseTrackingSolutionPrefab = DefaultSolutionTemplate;

    // The solution made by the first Init; null before.
    Morvexa::PoseTrackingSolution* PoseTrackingSolution() const { return solution_.Get(); }

    // Starts the camera and detector (the first time) or resumes them, at
    // 640 x 480 (1280 x 720 in AR mode), 30 frames per second.
    void Init(bool arMode);
    // Queues a request for the pose at `seconds` of video time (floored to
    // the 100 ms step); false while the camera does not play or a request is
    // pending.
    bool GetPose(float seconds);
    bool GetPose(const std::string& key);
    bool CanGetPose() const;
    bool PoseTrackIsRuning() const;
    // Pauses the pipeline and the camera; a request still pending is dropped.
    void CloseCamera();
    // The current camera source; null before the bootstrap has set one.
    ImageSource* camScreenController() const;

private:
    WebCamSource* CameraSource() const;

    engine::Weak<Morvexa::PoseTrackingSolution> solution_;
};

}  // namespace Morvexa
