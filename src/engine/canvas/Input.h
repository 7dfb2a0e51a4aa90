#pragma once

#include "engine/core/Math.h"

namespace engine {

// Pointer state for code that polls it ("is a finger on the screen?"),
// kept up to date by the event system from the input it processes.
class Input {
public:
    // Screen pixels, origin bottom left.
    static Vec2 mousePosition();
    // 0 left (the primary pointer), 1 right, 2 middle: held down now.
    static bool GetMouseButton(int button);
    // Pointers held down now.
    static int touchCount();

    // Internal: the event system reports pointer changes.
    static void SetPointerPosition(Vec2 position);
    static void SetButton(int pointerId, int button, bool down);
    static void Reset();
};

}  // namespace engine
