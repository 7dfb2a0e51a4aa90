#pragma once

#include <cstdint>

#include "engine/core/Math.h"

namespace engine {

enum class ScreenOrientation { Portrait, PortraitUpsideDown, LandscapeLeft, LandscapeRight, AutoRotation };

// How long the idle screen stays on: a number of seconds, or one of these.
struct SleepTimeout {
    static constexpr int NeverSleep = -1;     // kept awake (a course is playing)
    static constexpr int SystemSetting = -2;  // the system's own screen saver
};

// The display the canvases are laid out for: its size in pixels, its
// orientation and the safe area (the part not covered by notches or system
// bars). A desktop window or an off-screen target stands in for the phone
// screen; turning the orientation swaps width and height when they no longer
// match it, as a phone does when it rotates. Canvas scalers read it.
class Screen {
public:
    static int width();
    static int height();
    // Sizes below 1 are raised to 1. The safe area becomes the whole screen.
    static void SetResolution(int width, int height);

    static ScreenOrientation orientation();
    static void set_orientation(ScreenOrientation orientation);
    static bool isLandscape();

    // In pixels, origin at the bottom left.
    static Rect safeArea();
    static void set_safeArea(Rect area);

    static float dpi();
    static void set_dpi(float dpi);

    // SleepTimeout::SystemSetting at start; the window keeps the desktop's
    // screen saver off while it is NeverSleep.
    static int sleepTimeout();
    static void set_sleepTimeout(int timeout);

    // Grows on every change, so canvases can tell they must lay out again.
    static std::uint64_t revision();

    // Back to 1280 x 720 landscape, full safe area, 96 dpi, the system's
    // sleep setting (for tests).
    static void Reset();
};

}  // namespace engine
