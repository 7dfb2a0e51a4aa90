/*
 * Gathers small static helpers that build asset paths and pass calls on to the engine, the asset
 * loader or the clipboard. The state they touch is the last copied text and the clipboard
 * function, both shared by the whole program.
 */
#include "shell/helpers/MorvexaTools.h"

#include "backend/cache/GlobalCoroutine.h"
#include "engine/canvas/Screen.h"
#include "engine/core/Camera.h"
#include "engine/core/GameObject.h"

namespace Morvexa {

const std::vector<std::pair<int, int>>& Tools::DrawLinePoint() {
    // Built once on the first call and then shared, so the returned reference stays valid until
    // the program ends.
    static const std::vector<std::pair<int, int>> table{
        {0, 1}, {1, 2}, {2, 3}, {3, 4}, {1, 5}, {5, 6}, {6, 7}, {1, 14}, {8, 9}, {9, 10}, {11, 12}, {12, 13}, {8, 11},
    };
    return table;
}

void Tools::LoadAssest(const std::string& fullname, Brakmoor::Tool::LoadAssetAction action) {
    Brakmoor::Tool::LoadAssest(fullname, std::move(action));
}

std::string Tools::GetWallComingAudioAsset(const std::string& assetName) {
    return "Assets/Morvexa/WallComing/SheetMusicData/Music/" + assetName + ".ogg";
}

std::string Tools::GetWallComingNoteAsset(const std::string& assetName) {
    return "Assets/Morvexa/WallComing/SheetMusicData/Notes/" + assetName + ".json";
}

std::string Tools::GetWallComingWallAsset(const std::string& assetName) {
    return "Assets/Morvexa/WallComing/SheetMusicData/Walls/" + assetName + ".prefab";
}

bool Tools::ChangeMainCameraDepth(int depth) {
    auto* object = engine::GameObject::Find("Main Camera");
    // A missing object and an object without a camera both end up as a null camera and give false.
    auto* camera = object ? object->GetComponent<engine::Camera>() : nullptr;
    if (!camera) return false;
    camera->depth = static_cast<float>(depth);
    return true;
}

void Tools::ChangeResolution(float multiple) {
    const auto& start = GlobalCoroutine::Resolution;
    // Scales from the stored start size, not the current one, so repeated calls do not add up: 0.5
    // twice is still half. A width of 1365 times 0.5 is cut to 682.
    ChangeResolution(static_cast<int>(static_cast<float>(start.width) * multiple),
                     static_cast<int>(static_cast<float>(start.height) * multiple));
}

void Tools::ChangeResolution(int xResolution, int yResolution) { engine::Screen::SetResolution(xResolution, yResolution); }

void Tools::CopyText(const std::string& str) {
    // Stored first, so the text is kept even when no writer is set.
    LastCopiedText = str;
    if (ClipboardWriter) ClipboardWriter(str);
}

}  // namespace Morvexa
