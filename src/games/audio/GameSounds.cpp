/*
 * Loads sound clips by resource path and shares them through a cache guarded by a mutex.
 */
#include "games/audio/GameSounds.h"

#include <map>
#include <mutex>

#include "engine/audio/AudioOutput.h"
#include "engine/core/Log.h"
#include "engine/io/Resources.h"

namespace {
std::mutex& CacheMutex() {
    static std::mutex m;
    return m;
}
std::map<std::string, std::shared_ptr<engine::AudioClip>>& Cache() {
    static std::map<std::string, std::shared_ptr<engine::AudioClip>> c;
    return c;
}
}  // namespace

std::shared_ptr<engine::AudioClip> GameSounds::Load(const std::string& resourcePath) {
    // An override answers before the cache, so its clips are never stored there.
    if (Override) return Override(resourcePath);
    {
        // The lock is released before the file is decoded, so a slow load does not block other
        // lookups. Two threads may decode the same path, and the later store wins.
        std::lock_guard lock(CacheMutex());
        if (auto it = Cache().find(resourcePath); it != Cache().end()) return it->second;
    }
    engine::Resources assets;
    auto file = assets.Resolve("resources/" + resourcePath + ".ogg");
    std::string error;
    std::shared_ptr<engine::AudioClip> clip;
    if (file.Ok()) clip = engine::AudioClip::Load(file.Value().string(), engine::Audio::mixer().format(), &error);
    else error = file.Error();
    if (!clip) {
        // Failures are not cached, so the next call tries the file and warns again.
        engine::Log::Warning("no sound \"" + resourcePath + "\": " + error);
        return nullptr;
    }
    std::lock_guard lock(CacheMutex());
    Cache()[resourcePath] = clip;
    return clip;
}

void GameSounds::ClearCache() {
    std::lock_guard lock(CacheMutex());
    // Clips still held through a shared pointer elsewhere stay alive.
    Cache().clear();
}
