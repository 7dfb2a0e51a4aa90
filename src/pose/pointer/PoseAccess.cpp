/*
 * Routes pose and event-bus calls to whichever component is present at that moment. Each capture
 * call tries its override first, then the component held by GameEntry, then the one in the
 * registry. Nothing is cached between calls, so a component that appears later is picked up. With
 * none found, calls do nothing or return false or a null texture. Subscribe and Unsubscribe have
 * no override and go straight to the bus.
 */
#include "pose/pointer/PoseAccess.h"

#include "engine/canvas/Input.h"
#include "framework/EventComponent.h"
#include "framework/FrameworkComponent.h"
#include "pose/capture/ImageSource.h"
#include "pose/capture/PoseControlComponent.h"
#include "shell/GameEntry.h"

namespace {

// May return null, so each caller tests the result.
Morvexa::PoseControlComponent* Capture() {
    if (auto* c = GameEntry::PoseControl.Get()) return c;
    return fw::Registry::Get<Morvexa::PoseControlComponent>();
}

fw::EventComponent* Bus() {
    if (auto* e = GameEntry::Event.Get()) return e;
    return fw::Registry::Get<fw::EventComponent>();
}

}  // namespace

void PoseAccess::Init(bool arMode) {
    if (InitOverride) return InitOverride(arMode);
    if (auto* c = Capture()) c->Init(arMode);
}

bool PoseAccess::GetPose(float seconds) {
    if (GetPoseOverride) return GetPoseOverride(seconds);
    auto* c = Capture();
    return c && c->GetPose(seconds);
}

void PoseAccess::CloseCamera() {
    if (CloseCameraOverride) return CloseCameraOverride();
    if (auto* c = Capture()) c->CloseCamera();
}

engine::TexturePtr PoseAccess::CameraTexture() {
    if (CameraTextureOverride) return CameraTextureOverride();
    auto* c = Capture();
    auto* source = c ? c->camScreenController() : nullptr;
    return source ? source->GetWebCamTexture() : nullptr;
}

bool PoseAccess::CameraIsPlaying() {
    if (CameraIsPlayingOverride) return CameraIsPlayingOverride();
    auto* c = Capture();
    auto* source = c ? c->camScreenController() : nullptr;
    return source && source->isPlaying();
}

// Checking first keeps a handler from being registered twice. True means the handler is on the
// bus, whether added now or earlier; false means there is no bus.
bool PoseAccess::Subscribe(int id, const fw::EventHandler& handler) {
    auto* bus = Bus();
    if (!bus) return false;
    if (!bus->Check(id, handler)) bus->Subscribe(id, handler);
    return true;
}

void PoseAccess::Unsubscribe(int id, const fw::EventHandler& handler) {
    auto* bus = Bus();
    // The check lets a caller unsubscribe a handler that was never added or is already gone.
    if (bus && bus->Check(id, handler)) bus->Unsubscribe(id, handler);
}

// Clears the five capture overrides only; PoseKeys::KeyDownSource stays as set.
void PoseAccess::ResetOverrides() {
    InitOverride = nullptr;
    GetPoseOverride = nullptr;
    CloseCameraOverride = nullptr;
    CameraTextureOverride = nullptr;
    CameraIsPlayingOverride = nullptr;
}

void PoseKeys::UseEngineKeys() {
    // Replaces any source set before.
    KeyDownSource = [](PoseKey key) {
        switch (key) {
            case PoseKey::Return: return engine::Input::GetKeyDown(engine::KeyCode::Return);
            case PoseKey::Space: return engine::Input::GetKeyDown(engine::KeyCode::Space);
            case PoseKey::LeftArrow: return engine::Input::GetKeyDown(engine::KeyCode::Left);
            case PoseKey::RightArrow: return engine::Input::GetKeyDown(engine::KeyCode::Right);
        }
        // Reached only by a value outside the four enumerators, which counts as not down.
        return false;
    };
}
