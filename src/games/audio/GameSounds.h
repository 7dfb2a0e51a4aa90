#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/audio/AudioClip.h"

// The games' built-in sounds: "Sounds/打地鼠/击中" is the file
// resources/Sounds/打地鼠/击中.ogg of the asset folder, decoded whole to the
// mixer's format on first use and kept for the rest of the run.
class GameSounds {
public:
    // The clip of a built-in resource path (without extension); null, with
    // a warning, when there is no such sound.
    static std::shared_ptr<engine::AudioClip> Load(const std::string& resourcePath);
    // Tests put their own clips in place of the files.
    static inline std::function<std::shared_ptr<engine::AudioClip>(const std::string& resourcePath)> Override;
    static void ClearCache();
};
