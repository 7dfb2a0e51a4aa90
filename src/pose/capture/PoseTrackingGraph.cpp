/*
 * Drives the pose detector graph from settings to results. Initialize validates the settings,
 * makes the detector, checks its model files and stores the options; StartRun adds the source's
 * orientation and picks polling or listener delivery. Pictures then enter through
 * AddTextureFrameToInputStream, and results leave through Dispatch in listener mode or TryGetNext
 * in polling mode. The running mode saved by Initialize decides which, so Initialize must finish
 * before StartRun.
 */
#include "pose/capture/PoseTrackingGraph.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "pose/capture/ImageSource.h"
#include "pose/capture/TextureFramePool.h"

namespace Morvexa {
namespace {

// NaN would pass through std::clamp unchanged, so any non-finite value, infinity included, becomes
// the default 0.5. Finite values are cut to the range: 1.7 gives 1.
float Clamp01(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.5f; }

// After a quarter turn the picture's width and height trade places, so a horizontal flip acts as a
// vertical one.
bool SwapsSides(RotationAngle r) { return r == RotationAngle::Rotation90 || r == RotationAngle::Rotation270; }

}  // namespace

void PoseTrackingGraph::set_minDetectionConfidence(float value) { minDetectionConfidence_ = Clamp01(value); }
void PoseTrackingGraph::set_minTrackingConfidence(float value) { minTrackingConfidence_ = Clamp01(value); }

std::vector<std::string> PoseTrackingGraph::RequestDependentAssets(std::string* error) const {
    const char* landmarkModel = nullptr;
    switch (modelComplexity) {
        case ModelComplexity::Lite: landmarkModel = "pose_landmark_lite.bytes"; break;
        case ModelComplexity::Full: landmarkModel = "pose_landmark_full.bytes"; break;
        case ModelComplexity::Heavy: landmarkModel = "pose_landmark_heavy.bytes"; break;
    }
    // Still null only when the enum holds a number outside its three names, for example from a
    // cast.
    if (!landmarkModel) {
        if (error) *error = "Invalid model complexity: " + std::to_string(static_cast<int>(modelComplexity));
        return {};
    }
    return {"pose_detection.bytes", landmarkModel};
}

// Checks before it writes, so a refused config is unchanged. It leaves modelFiles alone, which
// Initialize has already filled by then.
bool PoseTrackingGraph::ConfigureCalculatorGraph(platform::PoseDetectorOptions& config, std::string* error) const {
    const int complexity = static_cast<int>(modelComplexity);
    if (complexity < 0 || complexity > 2) {
        if (error) *error = "Invalid model complexity: " + std::to_string(complexity);
        return false;
    }
    config.modelComplexity = complexity;
    config.smoothLandmarks = smoothLandmarks;
    config.enableSegmentation = enableSegmentation;
    config.smoothSegmentation = smoothSegmentation;
    config.minDetectionConfidence = minDetectionConfidence_;
    config.minTrackingConfidence = minTrackingConfidence_;
    return true;
}

// Contains no co_await, so once running it goes through to Done or Failed without suspending. A
// failure returns before graph_ is replaced; an earlier graph then stays in place, but StartRun
// refuses it because the state is not Done.
engine::Routine PoseTrackingGraph::Initialize(RunningMode runningMode) {
    runningMode_ = runningMode;
    initState_ = InitState::Running;
    initError_.clear();
    auto fail = [this](std::string why) {
        initError_ = std::move(why);
        initState_ = InitState::Failed;
        engine::Log::Error("pose detector: " + initError_, "pose");
    };

    std::string error;
    // Serves here as the check of the complexity; the files that must exist come from the detector
    // itself below.
    auto assets = RequestDependentAssets(&error);
    if (assets.empty()) {
        fail(error);
        co_return;
    }
    std::shared_ptr<platform::PoseDetector> detector = detectorFactory ? detectorFactory() : nullptr;
    if (!detector) {
        fail("no pose detector is configured");
        co_return;
    }
    platform::PoseDetectorOptions options;
    // Only the files this detector really reads must be there; a replayed
    // track needs none.
    for (const auto& name : detector->RequiredModelFiles(static_cast<int>(modelComplexity))) {
        const auto path = modelFolder / name;
        // With an error code the check does not throw; a path that cannot be read counts as
        // missing.
        std::error_code ec;
        if (!std::filesystem::is_regular_file(path, ec)) {
            fail("missing model file " + path.string());
            co_return;
        }
        options.modelFiles.push_back(path.string());
    }
    if (!ConfigureCalculatorGraph(options, &error)) {
        fail(error);
        co_return;
    }
    // The old graph is stopped before the assignment below destroys it.
    if (graph_) graph_->Stop();
    graph_ = std::make_unique<platform::PoseDetectorGraph>(std::move(detector));
    options_ = options;
    initState_ = InitState::Done;
}

// Describes the picture's orientation for input and the matching one for output. A null source
// counts as upright and unflipped.
SidePacket PoseTrackingGraph::BuildSidePacket(ImageSource* imageSource) const {
    SidePacket packet;
    const RotationAngle rotation = imageSource ? imageSource->rotation() : RotationAngle::Rotation0;
    const bool hFlip = imageSource && imageSource->isHorizontallyFlipped();
    const bool vFlip = imageSource && imageSource->isVerticallyFlipped();
    // How the picture must be turned to stand upright for the detector; our
    // pictures come with the top row first, so nothing beyond the source's own.
    packet["input_rotation"] = static_cast<int>(rotation);
    packet["input_horizontally_flipped"] = hFlip;
    packet["input_vertically_flipped"] = vFlip;

    // The landmarks are turned back to the source's orientation.
    const bool swaps = SwapsSides(rotation);
    int outRotation = static_cast<int>(rotation);
    bool outH = !swaps && hFlip;
    // The source's vertical flip counts only in Async mode. With a 90 degree turn and a horizontal
    // flip only, outH is false and outV is true.
    bool outV = (runningMode_ == RunningMode::Async && vFlip) ^ (swaps && hFlip);
    // Flipping both ways equals a half turn, so the pair is folded into the rotation. Upright with
    // both flips in Async mode becomes 180 with no flips; 180 with a horizontal flip becomes 0
    // with a vertical flip.
    if ((outH && outV) || rotation == RotationAngle::Rotation180) {
        outRotation = (outRotation + 180) % 360;
        outH = !outH;
        outV = !outV;
    }
    packet["output_rotation"] = outRotation;
    packet["output_horizontally_flipped"] = outH;
    packet["output_vertically_flipped"] = outV;
    packet["model_complexity"] = static_cast<int>(modelComplexity);
    packet["smooth_landmarks"] = smoothLandmarks;
    packet["enable_segmentation"] = enableSegmentation;
    packet["smooth_segmentation"] = smoothSegmentation;
    return packet;
}

// Can follow Stop without a new Initialize, since Stop keeps both the state and the graph that are
// checked here.
bool PoseTrackingGraph::StartRun(ImageSource* imageSource) {
    if (!isInitialized() || !graph_) {
        engine::Log::Error("pose detector: started before it was initialised", "pose");
        return false;
    }
    const SidePacket packet = BuildSidePacket(imageSource);
    // Works on a copy, so the orientation of one run does not stay in options_ and is read afresh
    // from the source at the next start.
    platform::PoseDetectorOptions options = options_;
    // std::get throws if the entry holds another type, so the types stored by BuildSidePacket must
    // match these reads.
    options.inputRotation = std::get<int>(packet.at("input_rotation"));
    options.inputHorizontallyFlipped = std::get<bool>(packet.at("input_horizontally_flipped"));
    options.inputVerticallyFlipped = std::get<bool>(packet.at("input_vertically_flipped"));
    std::string error;
    if (!graph_->Initialize(options, &error)) {
        engine::Log::Error("pose detector: " + error, "pose");
        return false;
    }
    const bool polling = IsSynchronous(runningMode_);
    const bool started = polling ? graph_->StartRun(platform::PoseDetectorGraph::Delivery::Poll)
                                 : graph_->StartRun(platform::PoseDetectorGraph::Delivery::Listener,
                                                    [this](const platform::PoseGraphResult& r) { Dispatch(r); });
    if (!started) engine::Log::Error("pose detector: the graph did not start", "pose");
    return started;
}

// Splits one result into up to four calls, in this fixed order and on the detector thread. All
// four carry the same time stamp and frame id, so a receiver can match them up. Values are passed
// on unchecked, so listeners must cope with an empty one.
void PoseTrackingGraph::Dispatch(const platform::PoseGraphResult& result) {
    if (detectionListener_) detectionListener_({result.output.detection, result.timestamp, result.frameId});
    if (landmarksListener_) landmarksListener_({result.output.landmarks, result.timestamp, result.frameId});
    if (worldListener_) worldListener_({result.output.worldLandmarks, result.timestamp, result.frameId});
    if (roiListener_) roiListener_({result.output.roi, result.timestamp, result.frameId});
}

void PoseTrackingGraph::Stop() {
    if (graph_) graph_->Stop();
}

bool PoseTrackingGraph::AddTextureFrameToInputStream(std::shared_ptr<TextureFrame> frame, std::int64_t frameId,
                                                     double requestTime) {
    if (!frame || !graph_) return false;
    platform::ImageFrame image;
    // A raw pointer into the frame's own pixels, valid only while the frame lives; keepAlive below
    // holds it for that long.
    image.pixels = frame->pixels().data();
    image.width = frame->width();
    image.height = frame->height();
    // Bytes per row: four per RGBA pixel without padding, so 640 pixels give 2560.
    image.stride = frame->width() * 4;
    image.timestamp = frame->info().timestamp;
    image.id = frameId;
    image.requestTime = requestTime;
    // Moved last, because frame is null afterwards and the lines above still read from it.
    image.keepAlive = std::move(frame);
    return graph_->AddFrame(std::move(image));
}

bool PoseTrackingGraph::TryGetNext(std::optional<platform::PoseDetectionBox>& poseDetection,
                                   std::optional<platform::NormalizedLandmarkList>& poseLandmarks,
                                   std::optional<platform::NormalizedLandmarkList>& poseWorldLandmarks,
                                   std::optional<platform::NormalizedRect>& roiFromLandmarks, bool allowBlock,
                                   std::int64_t* frameId) {
    if (!graph_) return false;
    platform::PoseGraphResult result;
    // A negative timeout counts as zero. On false the caller's outputs keep their old values, so
    // the return value must be checked before they are used.
    if (!graph_->TryGetNext(result, allowBlock, std::chrono::milliseconds(std::max(0, timeoutMillisec)))) return false;
    poseDetection = std::move(result.output.detection);
    poseLandmarks = std::move(result.output.landmarks);
    poseWorldLandmarks = std::move(result.output.worldLandmarks);
    roiFromLandmarks = std::move(result.output.roi);
    if (frameId) *frameId = result.frameId;
    return true;
}

// One picture in flight plus two unread results gives 3; without a graph it is 0.
size_t PoseTrackingGraph::PendingWork() const {
    return graph_ ? graph_->InFlight() + graph_->PendingResults() : 0;
}

}  // namespace Morvexa
