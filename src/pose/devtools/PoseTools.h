#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "engine/canvas/Image.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "pose/capture/PoseControlComponent.h"
#include "pose/core/PhotoSSIData.h"
#include "pose/core/SSIData.h"
#include "pose/overlay/DrawBones.h"

namespace fw {
class GameEventArgs;
}

// Developer tools for preparing target poses and checking pose data; only
// scenes that place them have them.

// Records live poses and, on the space key, writes the current one as the
// JSON of a saved pose to a new file of the persistent data's "PhotoSSI"
// folder. An existing file is never overwritten.
class SavePhotoSSI : public engine::Component {
public:
    std::filesystem::path SaveDirectory;
    Morvexa::PhotoSSIDataPtr PhotoSSIData;
    bool s = false;
    engine::Weak<Morvexa::DrawBones> drawbones;
    engine::Weak<engine::RawImage> RawImage;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;
    void OnCatchPose(const void* sender, fw::GameEventArgs& e);

    // The path written; empty when the save failed (logged).
    std::filesystem::path SavePose2File();
    std::filesystem::path SavePose2File(const std::string& fileName);
    // "PhotoSSI_" + the time as a file-time number (100 ns steps since
    // 1601-01-01) + ".txt".
    static std::string FileNameNow();

private:
    engine::Routine StartRoutine();
};

// Shows saved poses one at a time: the right arrow goes to the next text,
// the left arrow to the previous one (both wrap round).
class ShowFilePhotoSSI : public engine::Component {
public:
    std::vector<std::string> ssifile;  // the texts of the saved pose files
    engine::Weak<Morvexa::DrawBones> drawbones;
    int ShowIndex = 0;

    void Update() override;
};

// Holds a saved pose read from its text on start.
class DrawPhotoSSI : public engine::Component {
public:
    std::string textAsset;  // the file's text; empty for none
    Morvexa::PhotoSSIDataPtr PhotoSSIData;
    engine::Weak<Morvexa::DrawBones> VideoDraw;
    engine::Weak<Morvexa::DrawBones> PhotoDraw;
    engine::Weak<Morvexa::PoseControlComponent> PoseControl;
    engine::Weak<engine::GameObject> RotateTool;

    void Start() override;
};

// Holds the old-format pose track "ssi.data" of the asset folder,
// normalised to the 640 x 480 frame.
class DrawVideoSSI : public engine::Component {
public:
    std::filesystem::path path;
    Morvexa::SSIData SSIData;
    engine::Weak<Morvexa::DrawBones> VideoDraw;
    engine::Weak<Morvexa::DrawBones> PhotoDraw;
    engine::Weak<Morvexa::PoseControlComponent> PoseControl;

    void Awake() override;
    void Start() override;
};

// Placeholders of the developer scenes.
class CatchExample : public engine::Component {
public:
    static inline engine::Weak<CatchExample> Catch1;
    void Awake() override;
    void Update() override;
};

class TestEngine : public engine::Component {};
class EngineTest : public engine::Component {};
