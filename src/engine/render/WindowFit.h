#pragma once

namespace engine {

struct WindowSize {
    int width = 0;
    int height = 0;
    bool operator==(const WindowSize&) const = default;
};

struct WindowRect {
    int x = 0;  // from the left
    int y = 0;  // from the top
    int width = 0;
    int height = 0;
    bool operator==(const WindowRect&) const = default;
};

// How a window fits the display and how the screen fits the window. Pure
// arithmetic, so it is tested without a display.

// The largest size of `aspect` (width / height) within `fraction` of `area`
// in both directions (a window opened on a display's usable area). Never
// below 1 x 1; an aspect that is not a positive number takes the area's own.
WindowSize FitToArea(WindowSize area, float aspect, float fraction = 0.9f);

// The largest rectangle of `aspect` inside `window`, centred: where the
// screen is drawn when the window's own shape differs (bars fill the rest).
WindowRect Letterbox(WindowSize window, float aspect);

}  // namespace engine
