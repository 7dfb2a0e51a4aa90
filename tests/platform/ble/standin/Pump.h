#pragma once

#include <functional>

#include "engine/core/App.h"

namespace bluez_standin {

// Steps `app` (virtual clock, `dt` a frame) until `done` holds or `seconds`
// of wall time pass. The D-Bus answers come from other threads, so it
// yields briefly between frames instead of racing through virtual time.
bool PumpUntil(engine::App& app, const std::function<bool()>& done, double seconds = 10, float dt = 0.05f);

}  // namespace bluez_standin
