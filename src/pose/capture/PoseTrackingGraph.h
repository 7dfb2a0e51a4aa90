#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "platform/pose_detector/PoseDetectorGraph.h"
#include "pose/capture/RunningMode.h"

namespace Morvexa {

class ImageSource;
class TextureFrame;

enum class ModelComplexity { Lite = 0, Full = 1, Heavy = 2 };

// Named values the graph is started with.
using SidePacket = std::map<std::string, std::variant<int, bool, float>>;

// One value of an output stream with the time stamp and tag of its picture.
template <class V>
struct OutputEventArgs {
    std::optional<V> value;
    double timestamp = 0;
    std::int64_t frameId = 0;
};

// Configures and runs the body-pose detector: settings, the model files it
// needs, the side packets that tell it how the camera picture is turned, and
// its four outputs (detection, landmarks, world landmarks, region of
// interest), delivered to listeners or polled.
class PoseTrackingGraph : public engine::Component {
public:
    using DetectorFactory = std::function<std::shared_ptr<platform::PoseDetector>()>;
    template <class V>
    using Listener = std::function<void(const OutputEventArgs<V>&)>;

    // Output stream names.
    static constexpr const char* InputStreamName = "input_video";
    static constexpr const char* PoseDetectionStreamName = "pose_detection";
    static constexpr const char* PoseLandmarksStreamName = "pose_landmarks";
    static constexpr const char* PoseWorldLandmarksStreamName = "pose_world_landmarks";
    static constexpr const char* RoiFromLandmarksStreamName = "roi_from_landmarks";

    ModelComplexity modelComplexity = ModelComplexity::Full;
    bool smoothLandmarks = true;
    bool enableSegmentation = true;
    bool smoothSegmentation = true;
    float minDetectionConfidence() const { return minDetectionConfidence_; }
    void set_minDetectionConfidence(float value);
    float minTrackingConfidence() const { return minTrackingConfidence_; }
    void set_minTrackingConfidence(float value);
    // How long a blocking read waits for a result.
    int timeoutMillisec = 1000;

    // Makes the detector (set by the template); the folder where model
    // files are looked up.
    DetectorFactory detectorFactory;
    std::filesystem::path modelFolder;

    virtual std::string configType() const { return "CPU"; }

    void Start() override {}
    void OnDestroy() override { Stop(); }

    // Prepares the detector for `runningMode`; ends at once. Afterwards
    // initializationDone() is true and, on failure, initializationError()
    // says why (also logged).
    virtual engine::Routine Initialize(RunningMode runningMode);
    bool initializationDone() const { return initState_ != InitState::None && initState_ != InitState::Running; }
    bool isInitialized() const { return initState_ == InitState::Done; }
    const std::string& initializationError() const { return initError_; }

    // Starts the detector for pictures of `imageSource`: polling in the two
    // synchronous modes, listeners otherwise. False (logged) when it cannot.
    virtual bool StartRun(ImageSource* imageSource);
    virtual void Stop();
    bool isRunning() const { return graph_ && graph_->IsRunning(); }

    SidePacket BuildSidePacket(ImageSource* imageSource) const;
    // Detector options from the settings; false with a reason for settings
    // the detector cannot run with.
    virtual bool ConfigureCalculatorGraph(platform::PoseDetectorOptions& config, std::string* error) const;
    // Model file names for the complexity; empty with "Invalid model
    // complexity: {0}" for an unknown one.
    std::vector<std::string> RequestDependentAssets(std::string* error) const;

    // Sends a picture into "input_video" with the time its request asked for
    // (negative: none); false when the graph does not run.
    bool AddTextureFrameToInputStream(std::shared_ptr<TextureFrame> frame, std::int64_t frameId,
                                      double requestTime = -1);

    // The next result of the four outputs (polling modes). Without
    // `allowBlock` it returns at once; with it, it waits up to timeoutMillisec.
    bool TryGetNext(std::optional<platform::PoseDetectionBox>& poseDetection,
                    std::optional<platform::NormalizedLandmarkList>& poseLandmarks,
                    std::optional<platform::NormalizedLandmarkList>& poseWorldLandmarks,
                    std::optional<platform::NormalizedRect>& roiFromLandmarks, bool allowBlock,
                    std::int64_t* frameId = nullptr);
    // Pictures sent and not yet answered, plus answers not yet read.
    size_t PendingWork() const;

    // Listeners of the outputs (Async mode); called on the detector thread.
    void OnPoseDetectionOutput(Listener<platform::PoseDetectionBox> listener) { detectionListener_ = std::move(listener); }
    void OnPoseLandmarksOutput(Listener<platform::NormalizedLandmarkList> listener) { landmarksListener_ = std::move(listener); }
    void OnPoseWorldLandmarksOutput(Listener<platform::NormalizedLandmarkList> listener) { worldListener_ = std::move(listener); }
    void OnRoiFromLandmarksOutput(Listener<platform::NormalizedRect> listener) { roiListener_ = std::move(listener); }

    RunningMode runningMode() const { return runningMode_; }
    platform::PoseDetectorGraph* graph() const { return graph_.get(); }

private:
    enum class InitState { None, Running, Done, Failed };
    void Dispatch(const platform::PoseGraphResult& result);

    float minDetectionConfidence_ = 0.5f;
    float minTrackingConfidence_ = 0.5f;
    RunningMode runningMode_ = RunningMode::Async;
    InitState initState_ = InitState::None;
    std::string initError_;
    std::unique_ptr<platform::PoseDetectorGraph> graph_;
    platform::PoseDetectorOptions options_;
    Listener<platform::PoseDetectionBox> detectionListener_;
    Listener<platform::NormalizedLandmarkList> landmarksListener_;
    Listener<platform::NormalizedLandmarkList> worldListener_;
    Listener<platform::NormalizedRect> roiListener_;
};

}  // namespace Morvexa
