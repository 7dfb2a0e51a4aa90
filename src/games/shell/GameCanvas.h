#pragma once

#include <string>

#include "engine/core/GameObject.h"
#include "games/shell/GamePose.h"

// A landscape canvas of a game scene, above the pages' canvases (sorting
// order 500, 1920 x 1080 reference matched half by width, half by height).
engine::GameObject& MakeGameCanvas(const std::string& name);

// The end screen's hands-free controls under `parent`: the replay pose
// (on `parent` itself), the back pose, the pose hint and the two buttons
// "Replay" and "BackToGames" placed `buttonsY` below the centre.
GamePoseControl* AddEndControls(engine::GameObject& parent, float buttonsY);
