/*
 * Stamps outgoing pictures with an id made of a request generation and a running count, and turns
 * landmark results into events for pending time keys. In Async mode the results come in through
 * the callbacks that OnStartRun registers; in the other modes WaitForNextValue pulls them from the
 * graph runner. Both paths end in FirePose, which takes a key off PoseQueue and passes the event
 * to Deliver for the main thread. ClearPoseQueue raises the generation, so late answers fail
 * IsCurrent.
 */
#include "pose/capture/PoseTrackingSolution.h"

#include "engine/core/App.h"
#include "framework/EventComponent.h"
#include "pose/capture/PoseControlComponent.h"
#include "pose/core/EngineUtils.h"
#include "shell/OnCatchPoseEvent.h"

namespace Morvexa {
namespace {

// A frame id carries the request generation in its high half.
constexpr int kGenerationShift = 40;

// Shifting drops the low 40 count bits: an id built as (3 << 40) | 5 gives generation 3.
std::int64_t GenerationOf(std::int64_t frameId) { return frameId >> kGenerationShift; }

}  // namespace

// Without a graph runner the getters report fixed fallbacks and the setters drop the value, so
// settings stick only once graphRunner is set.
ModelComplexity PoseTrackingSolution::modelComplexity() const { return graphRunner ? graphRunner->modelComplexity : ModelComplexity::Full; }
void PoseTrackingSolution::set_modelComplexity(ModelComplexity value) {
    if (graphRunner) graphRunner->modelComplexity = value;
}
bool PoseTrackingSolution::smoothLandmarks() const { return graphRunner && graphRunner->smoothLandmarks; }
void PoseTrackingSolution::set_smoothLandmarks(bool value) {
    if (graphRunner) graphRunner->smoothLandmarks = value;
}
bool PoseTrackingSolution::enableSegmentation() const { return graphRunner && graphRunner->enableSegmentation; }
void PoseTrackingSolution::set_enableSegmentation(bool value) {
    if (graphRunner) graphRunner->enableSegmentation = value;
}
bool PoseTrackingSolution::smoothSegmentation() const { return graphRunner && graphRunner->smoothSegmentation; }
void PoseTrackingSolution::set_smoothSegmentation(bool value) {
    if (graphRunner) graphRunner->smoothSegmentation = value;
}
float PoseTrackingSolution::minDetectionConfidence() const { return graphRunner ? graphRunner->minDetectionConfidence() : 0.5f; }
void PoseTrackingSolution::set_minDetectionConfidence(float value) {
    if (graphRunner) graphRunner->set_minDetectionConfidence(value);
}
float PoseTrackingSolution::minTrackingConfidence() const { return graphRunner ? graphRunner->minTrackingConfidence() : 0.5f; }
void PoseTrackingSolution::set_minTrackingConfidence(float value) {
    if (graphRunner) graphRunner->set_minTrackingConfidence(value);
}

void PoseTrackingSolution::SetupScreen(ImageSource* /*imageSource*/) {}

void PoseTrackingSolution::OnStartRun() {
    // Without an App the queue pointer stays null, and Deliver then fires on whichever thread
    // calls it.
    if (auto* app = engine::App::Current()) mainQueue_ = &app->Queue();
    if (runningMode != RunningMode::Async) return;
    // These callbacks hold a bare this, so the solution must still exist whenever the graph calls
    // them.
    graphRunner->OnPoseDetectionOutput([this](const auto& args) { OnPoseDetectionOutput(graphRunner, args); });
    graphRunner->OnPoseLandmarksOutput([this](const auto& args) { OnPoseLandmarksOutput(graphRunner, args); });
    graphRunner->OnPoseWorldLandmarksOutput([this](const auto& args) { OnPoseWorldLandmarksOutput(graphRunner, args); });
    graphRunner->OnRoiFromLandmarksOutput([this](const auto& args) { OnRoiFromLandmarksOutput(graphRunner, args); });
}

void PoseTrackingSolution::AddTextureFrameToInputStream(std::shared_ptr<TextureFrame> textureFrame) {
    // The mask keeps the count inside the low 40 bits, so it cannot spill into the generation.
    // With generation 2 and framesSent_ at 7 the id is (2 << 40) | 7, and framesSent_ moves on to
    // 8.
    const std::int64_t id = (generation_.load() << kGenerationShift) | (framesSent_++ & ((std::int64_t{1} << kGenerationShift) - 1));
    lastSentId_ = id;
    // The pending request's time key travels beside the picture, so a
    // detector that replays a recording answers for the time the page asked.
    double requestTime = -1;
    // The key is only peeked at, since FirePose must still find it in the queue; -1 means that no
    // request is pending.
    if (auto key = PoseQueue.TryPeek()) requestTime = EngineUtils::CvtTime2Float(*key);
    graphRunner->AddTextureFrameToInputStream(std::move(textureFrame), id, requestTime);
}

bool PoseTrackingSolution::IsCurrent(std::int64_t frameId) const { return GenerationOf(frameId) == generation_.load(); }

engine::Routine PoseTrackingSolution::WaitForNextValue() {
    std::optional<platform::PoseDetectionBox> detection;
    std::optional<platform::NormalizedLandmarkList> landmarks;
    std::optional<platform::NormalizedLandmarkList> world;
    std::optional<platform::NormalizedRect> roi;
    std::int64_t frameId = 0;
    if (runningMode == RunningMode::NonBlockingSync) {
        while (true) {
            // A stale answer loops straight back here without waiting a frame, so several of them
            // can be drained in one go.
            if (graphRunner->TryGetNext(detection, landmarks, world, roi, false, &frameId)) {
                if (IsCurrent(frameId)) break;
                continue;  // an answer for a picture sent before the camera closed
            }
            // Nothing in flight any more (the graph stopped): the request
            // stays pending and the loop sends a fresh picture.
            if (!graphRunner->isRunning() || graphRunner->PendingWork() == 0) co_return;
            co_await engine::WaitFrame();
        }
        FirePose(ToLandmarks(landmarks));
    } else if (runningMode == RunningMode::Sync) {
        // With the last sent id at count 8, an answer for count 7 is read and overwritten while
        // work is still pending. If no answer comes at all, the request is answered with no
        // landmarks rather than left waiting; an answer from an older generation fires nothing.
        bool got = graphRunner->TryGetNext(detection, landmarks, world, roi, true, &frameId);
        // Answers of pictures the loop gave up on (a time-out) come first.
        while (got && frameId != lastSentId_ && graphRunner->PendingWork() > 0)
            got = graphRunner->TryGetNext(detection, landmarks, world, roi, true, &frameId);
        if (got && !IsCurrent(frameId)) co_return;
        FirePose(got ? ToLandmarks(landmarks) : std::nullopt);
    }
}

// No list stays none, while an empty list becomes an empty but present one; FirePose tells the two
// apart. The fields are filled by position, so their order must match the landmark type.
std::optional<LandmarkList> PoseTrackingSolution::ToLandmarks(const std::optional<platform::NormalizedLandmarkList>& list) {
    if (!list) return std::nullopt;
    LandmarkList out;
    out.reserve(list->size());
    for (const auto& p : *list) out.push_back({p.x, p.y, p.z, p.visibility, p.presence});
    return out;
}

void PoseTrackingSolution::OnPoseDetectionOutput(const void*, const OutputEventArgs<platform::PoseDetectionBox>&) {}

void PoseTrackingSolution::OnPoseLandmarksOutput(const void*, const OutputEventArgs<platform::NormalizedLandmarkList>& args) {
    if (!IsCurrent(args.frameId)) return;  // sent before the camera closed
    // A result without landmarks goes on as well, so the request is answered even when nobody was
    // seen.
    FirePose(ToLandmarks(args.value));
}

void PoseTrackingSolution::OnPoseWorldLandmarksOutput(const void*, const OutputEventArgs<platform::NormalizedLandmarkList>&) {}

void PoseTrackingSolution::OnRoiFromLandmarksOutput(const void*, const OutputEventArgs<platform::NormalizedRect>&) {}

void PoseTrackingSolution::ClearPoseQueue() {
    // The generation goes up before the queue is emptied. In the other order, an answer checked
    // between the two steps would still pass as current.
    ++generation_;
    PoseQueue.Clear();
}

void PoseTrackingSolution::FirePose(std::optional<LandmarkList> landmarks) {
    std::string key;
    // Taking the key claims the request. If two pictures were sent for one key, the first answer
    // fires the event and the second ends here with a log line, whose suffix reads True when the
    // landmarks are missing.
    if (!PoseQueue.TryDequeue(key)) {
        // Routine in Async mode: pictures sent while the first answer was on
        // its way are answered too, after the request was taken.
        engine::Log::Debug(std::string("FirePose PoseQueue is null------------------>") + (landmarks ? "False" : "True"), "pose");
        return;
    }
    std::vector<KeyPoint> keypoints;
    if (landmarks)
        keypoints = EngineUtils::CvtNativePointToMarkPoints(*landmarks, PoseControlComponent::KeyPointFlipX,
                                                            PoseControlComponent::KeyPointFlipY);
    // The landmarks are moved only now, after the key point conversion has read them. With nobody
    // seen, the event carries no key points and no landmarks.
    Deliver(OnCatchPoseEvent::Create(std::move(keypoints), std::move(key), std::move(landmarks)));
}

void PoseTrackingSolution::Deliver(OnCatchPoseEvent* event) {
    const void* sender = this;
    // Copies the pointer rather than capturing this, because a posted call runs later and needs it
    // merely to name the sender.
    auto fire = [sender](OnCatchPoseEvent* e) {
        if (auto* bus = fw::Registry::Get<fw::EventComponent>()) {
            bus->Fire(sender, e);
        } else {
            engine::Log::Error("pose answer dropped: no event bus", "pose");
            fw::ReferencePool::Release(e);
        }
    };
    if (!mainQueue_ || mainQueue_->IsMainThread()) {
        fire(event);
        return;
    }
    // The component registry belongs to the main thread: hand the event over
    // there. The holder gives the event back to its pool should the queue be
    // dropped before it runs.
    struct Holder {
        OnCatchPoseEvent* event = nullptr;
        ~Holder() {
            if (event) fw::ReferencePool::Release(event);
        }
    };
    // Shared, so copies of the posted callable refer to one holder and its destructor releases the
    // event at most once.
    auto holder = std::make_shared<Holder>();
    holder->event = event;
    mainQueue_->Post([holder, fire] {
        OnCatchPoseEvent* e = holder->event;
        // Emptied before firing; otherwise the holder would release an event that fire has already
        // handed on.
        holder->event = nullptr;
        fire(e);
    });
}

}  // namespace Morvexa
