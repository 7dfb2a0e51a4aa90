/*
 * Registers a builder that puts together the camera source, graph runner, solution and Bootstrap
 * child under an asset path, and makes detector factories that replay recorded tracks. The builder
 * keeps its own copy of the setup, so the caller's may go away after registration.
 */
#include "pose/capture/PoseTrackingTemplate.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Templates.h"
#include "platform/pose_detector/ReplayPoseDetector.h"
#include "pose/capture/Bootstrap.h"
#include "pose/capture/PoseTrackingSolution.h"
#include "pose/capture/WebCamSource.h"

namespace Morvexa {

void RegisterPoseTrackingTemplate(PoseTrackingSetup setup, const std::string& assetPath) {
    engine::Templates::Register(assetPath, [setup](engine::GameObject& root) {
        root.AddComponent<WebCamSource>();
        auto* graph = root.AddComponent<PoseTrackingGraph>();
        graph->detectorFactory = setup.detector;
        graph->modelFolder = setup.modelFolder;
        graph->timeoutMillisec = setup.timeoutMillisec;
        graph->modelComplexity = setup.modelComplexity;
        auto* solution = root.AddComponent<PoseTrackingSolution>();
        // Must be set before the run starts, because OnStartRun reads it to decide whether to
        // register the output callbacks.
        solution->runningMode = setup.runningMode;
        engine::GameObject::Create(Bootstrap::ObjectName, &root)->AddComponent<Bootstrap>();
    });
}

PoseTrackingGraph::DetectorFactory ReplayDetectorFactory(std::filesystem::path trackFile) {
    // Nothing is read until the factory is called, so a bad path shows up then, as a logged error
    // and a null detector.
    return [trackFile]() -> std::shared_ptr<platform::PoseDetector> {
        std::string error;
        auto detector = platform::ReplayPoseDetector::Load(trackFile, &error);
        if (!detector) engine::Log::Error("landmark track: " + error, "pose");
        return detector;
    };
}

}  // namespace Morvexa
