#pragma once

#include <atomic>
#include <cstdint>
#include <optional>

#include "engine/core/MainThreadQueue.h"
#include "platform/pose_detector/PoseLandmarks.h"
#include "pose/capture/ImageSourceSolution.h"
#include "pose/capture/PoseTrackingGraph.h"
#include "pose/core/Landmark.h"

class OnCatchPoseEvent;

namespace Morvexa {

// The pose detector's solution: sends each requested picture to the graph
// and turns the graph's landmarks into OnCatchPoseEvent for the pending
// request's time key.
class PoseTrackingSolution : public ImageSourceSolution<PoseTrackingGraph> {
public:
    std::string TAG() const override { return "PoseTrackingSolution"; }

    // Settings forwarded to the graph runner (confidences clamped to 0..1).
    ModelComplexity modelComplexity() const;
    void set_modelComplexity(ModelComplexity value);
    bool smoothLandmarks() const;
    void set_smoothLandmarks(bool value);
    bool enableSegmentation() const;
    void set_enableSegmentation(bool value);
    bool smoothSegmentation() const;
    void set_smoothSegmentation(bool value);
    float minDetectionConfidence() const;
    void set_minDetectionConfidence(float value);
    float minTrackingConfidence() const;
    void set_minTrackingConfidence(float value);

    void SetupScreen(ImageSource* imageSource) override;

    // Output handlers (called on the detector thread in Async mode).
    void OnPoseDetectionOutput(const void* stream, const OutputEventArgs<platform::PoseDetectionBox>& args);
    void OnPoseLandmarksOutput(const void* stream, const OutputEventArgs<platform::NormalizedLandmarkList>& args);
    void OnPoseWorldLandmarksOutput(const void* stream, const OutputEventArgs<platform::NormalizedLandmarkList>& args);
    void OnRoiFromLandmarksOutput(const void* stream, const OutputEventArgs<platform::NormalizedRect>& args);

    // Answers the oldest pending request with these landmarks (none: nobody
    // seen). Safe on any thread; the event reaches subscribers on the main
    // thread.
    void FirePose(std::optional<LandmarkList> landmarks);

    // Drops the pending request, and every answer still on its way for
    // pictures sent before now (the camera is closing).
    void ClearPoseQueue();

    // Pictures sent to the detector since the solution started.
    std::int64_t FramesSent() const { return framesSent_; }

    static std::optional<LandmarkList> ToLandmarks(const std::optional<platform::NormalizedLandmarkList>& list);

protected:
    void OnStartRun() override;
    void AddTextureFrameToInputStream(std::shared_ptr<TextureFrame> textureFrame) override;
    engine::Routine WaitForNextValue() override;

private:
    // The request generation a picture was sent in; answers from an older
    // generation are dropped.
    bool IsCurrent(std::int64_t frameId) const;
    void Deliver(OnCatchPoseEvent* event);

    std::atomic<std::int64_t> generation_{0};
    std::atomic<std::int64_t> framesSent_{0};
    std::int64_t lastSentId_ = -1;
    engine::MainThreadQueue* mainQueue_ = nullptr;
};

}  // namespace Morvexa
