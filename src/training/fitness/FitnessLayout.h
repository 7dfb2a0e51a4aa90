#pragma once

#include "engine/canvas/LayoutGroup.h"
#include "engine/core/GameObject.h"

// Shared looks of the fitness pages' templates.
namespace fitness_layout {

// Two columns of `cell`-sized course cards on `go`, centred.
engine::GridLayoutGroup* AddCardGrid(engine::GameObject& go, engine::Vec2 cell);
// A column of full-width children at their preferred heights.
engine::VerticalLayoutGroup* AddColumn(engine::GameObject& go, float spacing);

}  // namespace fitness_layout
