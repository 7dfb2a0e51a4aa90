#include "pose/capture/PoseControlComponent.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Templates.h"
#include "pose/capture/PoseTrackingSolution.h"
#include "pose/capture/WebCamSource.h"
#include "pose/core/EngineUtils.h"

namespace Morvexa {
namespace {

// Refusals are routine (pages retry on their next tick), so they stay out of
// the console.
void LogRefusal(std::string_view text) { engine::Log::Debug(text, "pose"); }

}  // namespace

WebCamSource* PoseControlComponent::CameraSource() const {
    auto* solution = solution_.Get();
    return solution ? solution->gameObject()->GetComponentInChildren<WebCamSource>(true) : nullptr;
}

void PoseControlComponent::Init(bool arMode) {
    auto* solution = solution_.Get();
    const bool first = solution == nullptr;
    if (first) {
        engine::GameObject* made = engine::Templates::Instantiate(PoseTrackingSolutionPrefab, gameObject());
        solution = made ? made->GetComponent<Morvexa::PoseTrackingSolution>() : nullptr;
        if (!solution) {
            engine::Log::Error("pose tracking template \"" + PoseTrackingSolutionPrefab + "\" has no PoseTrackingSolution", "pose");
            if (made) engine::GameObject::Destroy(made);
            return;
        }
        solution_.Reset(solution);
    }
    // The mode is set before the camera resumes, so a switch between normal
    // and AR training restarts it at the new size.
    if (auto* camera = CameraSource()) {
        camera->preferableDefaultWidth = arMode ? 1280 : 640;
        camera->RequestResolution(arMode ? ResolutionStruct{1280, 720, 30} : ResolutionStruct{640, 480, 30});
    }
    if (!first) solution->Resume();
}

bool PoseControlComponent::GetPose(float seconds) { return GetPose(EngineUtils::CvtTime2StringFloor(seconds)); }

bool PoseControlComponent::GetPose(const std::string& key) {
    auto* solution = solution_.Get();
    ImageSource* source = camScreenController();
    if (!solution || !source || !source->isPlaying()) {
        LogRefusal("Get pose error! not open camera!");
        return false;
    }
    // Only the main thread adds keys, so testing and adding need no lock.
    if (solution->PoseQueue.IsEmpty()) {
        solution->PoseQueue.Enqueue(key);
        return true;
    }
    LogRefusal("PoseTracking is runing! please wait for the run to finish calling");
    return false;
}

bool PoseControlComponent::CanGetPose() const {
    auto* solution = solution_.Get();
    ImageSource* source = camScreenController();
    return solution && source && source->isPlaying() && solution->PoseQueue.IsEmpty();
}

bool PoseControlComponent::PoseTrackIsRuning() const {
    auto* solution = solution_.Get();
    return solution && !solution->PoseQueue.IsEmpty();
}

void PoseControlComponent::CloseCamera() {
    auto* solution = solution_.Get();
    if (!solution) {
        engine::Log::Error("close camera error: PoseTracking is not inited!", "pose");
        return;
    }
    solution->Pause();
    // A request left pending here would be answered after the next Init,
    // possibly to another page; it goes with the camera.
    solution->ClearPoseQueue();
}

ImageSource* PoseControlComponent::camScreenController() const { return ImageSourceProvider::ImageSource(); }

}  // namespace Morvexa
