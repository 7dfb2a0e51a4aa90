#pragma once

#include "engine/canvas/Button.h"
#include "engine/canvas/Toggle.h"
#include "engine/canvas/UiEvent.h"
#include "engine/core/GameObject.h"

// Parts the course pages share.
namespace details_kit {

// Makes `root` a full-width list row `height` high whose body is the radio
// toggle "Toggle" (surface, with an accent ring while on); the row's parts
// go under the returned toggle's object.
engine::Toggle* MakeSelectableRow(engine::GameObject& root, float height);

// Binds `play` to resuming the course video and `pause` to pausing it;
// the ids are what to remove again (0 for a missing button).
void BindPlayPause(engine::Button* play, engine::Button* pause, engine::ListenerId& playId,
                   engine::ListenerId& pauseId);

}  // namespace details_kit
