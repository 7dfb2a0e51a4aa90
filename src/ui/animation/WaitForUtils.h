#pragma once

#include <map>

#include "engine/core/Routine.h"

// Waits shared by the keyframe animations. The end-of-frame wait is one
// object for everybody, so a frame step of an animation allocates nothing.
class WaitForUtils {
public:
    static const engine::WaitEndOfFrame WaitFrame;
    // Scaled-time waits cached by their exact number of seconds.
    static std::map<float, engine::WaitSeconds> times;

    static const engine::WaitSeconds& WaitForSecond(float seconds);
    // A new real-time wait (unaffected by the time scale) on every call.
    static engine::WaitSecondsRealtime WaitForSecondsRealtime(float seconds);
};
