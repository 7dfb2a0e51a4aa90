#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "shell/BrakmoorTool.h"

namespace Morvexa {

// Small helpers of the pose and game side: asset loading, the wall game's
// asset paths, the main camera's drawing order, the screen resolution, the
// clipboard and the avatar's line table.
class Tools {
public:
    // The 13 lines of the avatar skeleton, as index pairs into its 15 points.
    static const std::vector<std::pair<int, int>>& DrawLinePoint();

    // Asks the framework's resource component for the asset; a failed load
    // calls nothing.
    static void LoadAssest(const std::string& fullname, Brakmoor::Tool::LoadAssetAction action);

    static std::string GetWallComingAudioAsset(const std::string& assetName);
    static std::string GetWallComingNoteAsset(const std::string& assetName);
    static std::string GetWallComingWallAsset(const std::string& assetName);

    // Sets the drawing order of the camera of the scene object "Main
    // Camera"; false when there is no such camera.
    static bool ChangeMainCameraDepth(int depth);
    // The routine host's start-up resolution scaled by `multiple`
    // (truncated), or the given one; full screen.
    static void ChangeResolution(float multiple);
    static void ChangeResolution(int xResolution, int yResolution);

    // Puts the text on the system clipboard (the window layer plugs in the
    // clipboard; without one the text is only kept in LastCopiedText).
    static void CopyText(const std::string& str);
    static inline std::function<void(const std::string&)> ClipboardWriter;
    static inline std::string LastCopiedText;
};

}  // namespace Morvexa
