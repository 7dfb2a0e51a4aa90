#pragma once

#include "engine/canvas/EventInterfaces.h"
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
    // True during the frame in which the button went down (the same frame
    // rule as GetKeyDown): a press held over several frames counts once.
    static bool GetMouseButtonDown(int button);
    // Pointers held down now.
    static int touchCount();
    // True during the frame in which the key went down: a key that arrives
    // while a frame runs counts for that frame, one sent between frames (a
    // test's UiDriver) for the next. Held keys do not repeat.
    static bool GetKeyDown(KeyCode key);
    // The key for a letter or digit ('q' and 'Q' give KeyCode::Q), None
    // for any other character.
    static KeyCode KeyForChar(char c);

    // Internal: the window and UiDriver report a key that went down.
    static void RecordKeyDown(KeyCode key);

    // Internal: the event system reports pointer changes.
    static void SetPointerPosition(Vec2 position);
    static void SetButton(int pointerId, int button, bool down);
    static void Reset();
};

}  // namespace engine
