#pragma once

#include <filesystem>
#include <string>

#include "engine/core/Routine.h"
#include "engine/media/Texture.h"

// Player icons: a head picture cut from the front camera a few seconds
// into a game, kept as one PNG per player name under the data folder's
// "playericons"; and the last screenshot of a game for its summary panel.
class IconManager {
public:
    static std::filesystem::path IconDir();
    // The file of a name: characters that separate or are not allowed in
    // file names, and leading dots, become underscores, so every name names
    // a file inside the icon folder.
    static std::filesystem::path IconFile(const std::string& playerName);
    static std::string SafeName(const std::string& playerName);

    static inline engine::TexturePtr LastScreen;

    // The stored icon of a name, or null (logged).
    static engine::TexturePtr GetIcon(const std::string& playerName);
    static void SaveIcon(const std::string& playerName, const engine::TexturePtr& picture);
    // After 5 s, the head cut from the camera picture, saved under the name
    // (a routine on the app-wide host, so it outlives the page or scene).
    static void SaveIcon(const std::string& playerName);
    // The whole camera picture after `delay` seconds.
    static void DelaySaveIcon(const std::string& playerName, float delay);
    static void CapScreen();
    static void CapScreen(float delay);

    // The head capture itself, now: false when nothing was saved.
    static bool CaptureHead(const std::string& playerName);
    static constexpr float HeadDelay = 5;

private:
    static engine::Routine SaveIconLater(std::string playerName, float delay);
    static engine::Routine DelaySaveIconRoutine(std::string playerName, float delay);
    static engine::Routine CapScreenLater(float delay);
};
