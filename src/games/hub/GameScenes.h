#pragma once

#include <string>
#include <vector>

#include "engine/core/App.h"
#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "framework/Procedure.h"
#include "pose/pointer/ProgressButton.h"

// The stand-alone path to the scene games, without the app's pages: the
// procedure loads "Menu" on top; its hover buttons load a game through
// "Loading".
class IntoGameMenuProcedure : public fw::ProcedureBase {
public:
    void OnEnter(fw::ProcedureOwner& owner) override;
};

// The scene "Menu": one hover button per game, named after its scene.
class Menu : public engine::Component {
public:
    static inline std::string LoadGameName;
    std::vector<engine::Weak<ProgressButton>> gameBtns;
    void Start() override;
};

// The scene "Loading": loads the chosen game in place of the loaded scenes.
class LoadingScene : public engine::Component {
public:
    void Start() override;

private:
    engine::Routine Load();
};

// Two frames after it starts, "Menu" replaces the loaded scenes.
class MediapipeLaunching : public engine::Component {
public:
    void Start() override;

private:
    engine::Routine Launch();
};

// The scenes "Menu", "Loading", the games "Mole" and "Torch" and, until the
// other games come, stand-ins of "ReactionFlow" (the pose setting and the end screen) and
// "WallComing" (the calibration), drawn over the pages; and "GameMenu", the
// app start for `--game-menu`.
void RegisterGameScenes(engine::App& app);
