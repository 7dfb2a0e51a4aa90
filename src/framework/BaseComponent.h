#pragma once

#include "framework/FrameworkComponent.h"

namespace fw {

enum class ShutdownType { None, Restart, Quit };

// Frame rate, game speed, the editor resource mode flag, and shutdown.
class BaseComponent : public FrameworkComponent {
public:
    int FrameRate() const { return frameRate_; }
    void SetFrameRate(int fps) { frameRate_ = fps; }
    float GameSpeed() const;
    void SetGameSpeed(float speed);
    bool EditorResourceMode() const { return editorResourceMode_; }
    void SetEditorResourceMode(bool on) { editorResourceMode_ = on; }

    // Shuts the framework down: procedures leave (as shut down) and stop,
    // every form closes, queued events and web requests are dropped,
    // settings are saved, and the framework's objects are deactivated at once
    // and destroyed at the end of the frame. Objects kept across scene loads
    // (the singletons) and their routines are not touched. Quit also quits
    // the application.
    void Shutdown(ShutdownType type = ShutdownType::None);
    bool IsShutDown() const { return shutDown_; }

private:
    int frameRate_ = 60;
    bool editorResourceMode_ = false;
    bool shutDown_ = false;
};

}  // namespace fw
