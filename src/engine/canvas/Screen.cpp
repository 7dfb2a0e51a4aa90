/*
 * Keeps the screen's values in one static record, built on first use and reached through State().
 * The setters that affect layout raise the revision even when the value stays the same, so a
 * reader detects a change by comparing revisions. Size and orientation are tied one way only:
 * turning the orientation may swap the size, but setting the size leaves the orientation alone.
 */
#include "engine/canvas/Screen.h"

#include <utility>

namespace engine {
namespace {

struct ScreenState {
    int width = 1280;
    int height = 720;
    ScreenOrientation orientation = ScreenOrientation::LandscapeLeft;
    Rect safeArea{0, 0, 1280, 720};
    float dpi = 96;
    int sleepTimeout = SleepTimeout::SystemSetting;
    std::uint64_t revision = 1;
};

ScreenState& State() {
    static ScreenState state;
    return state;
}

bool IsLandscapeOrientation(ScreenOrientation o) {
    return o == ScreenOrientation::LandscapeLeft || o == ScreenOrientation::LandscapeRight;
}

}  // namespace

int Screen::width() { return State().width; }
int Screen::height() { return State().height; }

void Screen::SetResolution(int width, int height) {
    auto& s = State();
    s.width = width < 1 ? 1 : width;
    s.height = height < 1 ? 1 : height;
    s.safeArea = Rect(0, 0, static_cast<float>(s.width), static_cast<float>(s.height));
    ++s.revision;
}

ScreenOrientation Screen::orientation() { return State().orientation; }

void Screen::set_orientation(ScreenOrientation orientation) {
    auto& s = State();
    s.orientation = orientation;
    if (orientation != ScreenOrientation::AutoRotation) {
        bool wantLandscape = IsLandscapeOrientation(orientation);
        // 1280 x 720 turned to Portrait becomes 720 x 1280; a square screen has nothing to swap. A
        // custom safe area is kept unless the sides swap.
        if (wantLandscape != (s.width > s.height) && s.width != s.height) {
            std::swap(s.width, s.height);
            s.safeArea = Rect(0, 0, static_cast<float>(s.width), static_cast<float>(s.height));
        }
    }
    ++s.revision;
}

bool Screen::isLandscape() { return State().width > State().height; }

Rect Screen::safeArea() { return State().safeArea; }

void Screen::set_safeArea(Rect area) {
    State().safeArea = area;
    ++State().revision;
}

float Screen::dpi() { return State().dpi; }

void Screen::set_dpi(float dpi) {
    State().dpi = dpi > 0 ? dpi : 96;
    ++State().revision;
}

int Screen::sleepTimeout() { return State().sleepTimeout; }

// Not a layout change: the revision stays.
void Screen::set_sleepTimeout(int timeout) { State().sleepTimeout = timeout; }

std::uint64_t Screen::revision() { return State().revision; }

void Screen::Reset() {
    // The count is carried over the reset, since restarting at 1 could match a revision a canvas
    // has already seen.
    auto revision = State().revision;
    State() = ScreenState{};
    State().revision = revision + 1;
}

}  // namespace engine
