#pragma once

#include <filesystem>
#include <string>

#include "pose/capture/PoseControlComponent.h"
#include "pose/capture/PoseTrackingGraph.h"
#include "pose/capture/RunningMode.h"

namespace Morvexa {

// What the pose tracking template is built with: the running mode, the
// detector, and the graph settings.
struct PoseTrackingSetup {
    RunningMode runningMode = RunningMode::Async;
    PoseTrackingGraph::DetectorFactory detector;
    std::filesystem::path modelFolder;
    int timeoutMillisec = 1000;
    ModelComplexity modelComplexity = ModelComplexity::Full;
};

// Registers the template PoseControlComponent instantiates: one object with
// the camera source, the graph runner and the solution, and a child
// "Bootstrap".
void RegisterPoseTrackingTemplate(PoseTrackingSetup setup,
                                  const std::string& assetPath = PoseControlComponent::DefaultSolutionTemplate);

// A detector factory that replays a recorded landmark track file; each
// detector made reads the file afresh (none, logged, when it cannot).
PoseTrackingGraph::DetectorFactory ReplayDetectorFactory(std::filesystem::path trackFile);

}  // namespace Morvexa
