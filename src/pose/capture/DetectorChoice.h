#pragma once

#include <filesystem>
#include <string>

#include "pose/capture/PoseTrackingTemplate.h"

namespace Morvexa {

// Which detector a run uses: the real models, the replayed landmark track,
// or (Auto) the models when a real camera or video file is listed and the
// replay otherwise.
enum class DetectorKind { Auto, Model, Replay };

// "auto", "model" or "replay"; false for anything else.
bool ParseDetectorKind(const std::string& text, DetectorKind& kind);

// The folder ./dev places the models in ($MORVEXA_POSE_MODELS overrides it).
std::filesystem::path DefaultPoseModelFolder();

// Fills setup.detector (and setup.modelFolder) for `kind`. The real
// detector is loaded here once, from setup.modelFolder for
// setup.modelComplexity, with `threads` inference threads; when its models
// are missing or do not load, the replay of `trackFile` takes over with one
// warning. Returns a line saying what was chosen.
std::string ChooseDetector(PoseTrackingSetup& setup, DetectorKind kind, const std::filesystem::path& trackFile, int threads = 4);

}  // namespace Morvexa
