#pragma once

#include <memory>

#include "engine/animator/Animator.h"

// The scene "Mole": the board of six holes, the hand effect, the three
// panels and the end screen, drawn in code over the pages.
void BuildMoleScene();

// The state machine of every hole object: "Idle" (down) -> "Showing" on
// "Show" (notifies BeginShowing as it comes up) -> "Hiding" on "Hide", or
// "Hit", "Wrong" or "Get" on their triggers and then "Hiding" -> "Idle"
// (notifies BeginHiding once down).
std::shared_ptr<const engine::AnimatorController> HoleObjController();

// Registers the floating score template "MoleScorePromptText".
void RegisterMoleTemplates();
