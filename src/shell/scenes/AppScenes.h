#pragma once

namespace engine {
class App;
}

// The app's three main scenes, built in code: the start scene "Start",
// "Login" and "Main". Each has its application root (GameEntry), the
// framework with the app's UI component, and the components its procedures
// use. Also wires the shell's seams to the areas that fill them.
void RegisterAppScenes(engine::App& app);

// The scene the app starts in.
inline constexpr const char* kStartSceneName = "Start";
// The start of the stand-alone games path (the app's `--game-menu`): the
// framework and the pose, then the scene "Menu" on top.
inline constexpr const char* kGameMenuSceneName = "GameMenu";
