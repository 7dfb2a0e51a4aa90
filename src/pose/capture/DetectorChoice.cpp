/*
 * Decides which pose detector a run uses and stores a factory for it in the setup. Auto is first
 * resolved to models or replay from the listed capture devices. The model path loads the detector
 * right away, and if that fails, control drops through to the replay at the end.
 */
#include "pose/capture/DetectorChoice.h"

#include <cstdlib>

#include "engine/camera/WebCamDevice.h"
#include "engine/core/Log.h"
#include "platform/pose_detector/model/ModelPoseDetector.h"

namespace Morvexa {

// Matching is exact and case-sensitive; on false `kind` keeps its value.
bool ParseDetectorKind(const std::string& text, DetectorKind& kind) {
    if (text == "auto") kind = DetectorKind::Auto;
    else if (text == "model") kind = DetectorKind::Model;
    else if (text == "replay") kind = DetectorKind::Replay;
    else return false;
    return true;
}

std::filesystem::path DefaultPoseModelFolder() {
    // A variable that is set but empty counts as unset.
    if (const char* folder = std::getenv("MORVEXA_POSE_MODELS"); folder && *folder) return folder;
    return std::filesystem::path(MORVEXA_SOURCE_DIR) / "build/pose_models";
}

std::string ChooseDetector(PoseTrackingSetup& setup, DetectorKind kind, const std::filesystem::path& trackFile, int threads) {
    if (kind == DetectorKind::Auto) {
        // A machine without a capture device shows a synthetic camera, which
        // no model can find a person in; the recorded track stands in.
        bool realCamera = false;
        // One device of either kind is enough, wherever it stands in the list.
        for (const auto& device : engine::WebCamDevices::devices()) realCamera = realCamera || device.kind == "v4l2" || device.kind == "file";
        kind = realCamera ? DetectorKind::Model : DetectorKind::Replay;
    }
    if (kind == DetectorKind::Model) {
        // A folder already in the setup wins over the default and the environment variable.
        if (setup.modelFolder.empty()) setup.modelFolder = DefaultPoseModelFolder();
        auto detector = std::make_shared<platform::ModelPoseDetector>(threads);
        platform::PoseDetectorOptions options;
        const int complexity = static_cast<int>(setup.modelComplexity);
        for (const auto& name : detector->RequiredModelFiles(complexity)) options.modelFiles.push_back((setup.modelFolder / name).string());
        options.modelComplexity = complexity;
        std::string error;
        if (!options.modelFiles.empty() && detector->Initialize(options, &error)) {
            // The graph initialises it again with the same files, which
            // keeps the loaded models.
            setup.detector = [detector] { return detector; };
            return "pose detector: models from " + setup.modelFolder.string() + " on " + std::to_string(detector->Threads()) + " threads";
        }
        // The text is still empty when no files were listed, because Initialize was then not
        // called.
        if (error.empty()) error = "no models for complexity " + std::to_string(complexity);
        engine::Log::Warning("pose detector: the models cannot be used (" + error + "); replaying recorded landmarks instead", "pose");
    }
    // Reached when replay was chosen and when the models failed.
    setup.detector = ReplayDetectorFactory(trackFile);
    return "pose detector: replaying " + trackFile.string();
}

}  // namespace Morvexa
