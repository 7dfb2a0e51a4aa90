#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "pose/capture/DetectorChoice.h"

namespace engine {
class App;
}

// What a start of the app may choose; the app sets it from its command
// line, the end-to-end test as a user's command line would.
struct AppStartupOptions {
    Morvexa::DetectorKind detector = Morvexa::DetectorKind::Auto;
    int poseThreads = 4;
    // The recorded user the replay detector answers with.
    std::filesystem::path replayTrack;
    // Start in the games menu instead of the start screen.
    bool gameMenu = false;
    // Analytics events as JSON lines in the data folder (a test may have
    // set its own recording sink first).
    bool analytics = true;
    // The own voice in a battle room from the desktop's microphone.
    bool microphone = false;
    // The first scene by name (a developer scene); empty: the start screen
    // or, with gameMenu, the games menu.
    std::string firstScene;
    // Runs after the app's scenes are registered, before the first loads
    // (developer scenes and panels).
    std::function<void(engine::App&)> beforeFirstScene;
};

// The app's composition, shared by the app and the end-to-end test so the
// test boots the app a user runs: analytics, the camera and pose detector
// choice with the pose template, the keys the pose tools poll, the scenes,
// then the first scene. Returns the detector choice's log line. The desktop
// link socket, the window and the sound output stay with the caller: they
// belong to the process, not to the composition.
std::string ComposeApp(engine::App& app, const AppStartupOptions& options);
