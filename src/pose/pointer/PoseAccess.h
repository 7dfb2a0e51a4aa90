#pragma once

#include <functional>

#include "engine/media/Texture.h"
#include "framework/Event.h"

// What the game pose code asks of the pose capture and the event bus. Each
// call goes to the scene's capture component and event component unless a
// replacement is set (tests, tools without a camera).
struct PoseAccess {
    static inline std::function<void(bool arMode)> InitOverride;
    static inline std::function<bool(float seconds)> GetPoseOverride;
    static inline std::function<void()> CloseCameraOverride;
    static inline std::function<engine::TexturePtr()> CameraTextureOverride;
    static inline std::function<bool()> CameraIsPlayingOverride;

    static void Init(bool arMode);
    static bool GetPose(float seconds);
    static void CloseCamera();
    // The live camera picture; none before the camera has played.
    static engine::TexturePtr CameraTexture();
    // A camera source exists and plays (in whatever mode it was started).
    static bool CameraIsPlaying();
    static bool Subscribe(int id, const fw::EventHandler& handler);
    static void Unsubscribe(int id, const fw::EventHandler& handler);
    static void ResetOverrides();
};

// Keys that the developer and game pose tools poll ("went down this
// frame"). The window layer plugs in its keyboard; unset, no key is down.
enum class PoseKey { Return, Space, LeftArrow, RightArrow };

struct PoseKeys {
    static inline std::function<bool(PoseKey)> KeyDownSource;
    static bool GetKeyDown(PoseKey key) { return KeyDownSource && KeyDownSource(key); }
    // Plugs in the engine's key-downs (the window's keyboard, UiDriver).
    static void UseEngineKeys();
};
