#include "engine/render/WindowFit.h"

#include <algorithm>
#include <cmath>

namespace engine {

WindowSize FitToArea(WindowSize area, float aspect, float fraction) {
    // 0.9f is a little below 0.9: round the fraction so 90% of 1040 is 936.
    double f = std::round(static_cast<double>(std::clamp(fraction, 0.0f, 1.0f)) * 1e6) / 1e6;
    double w = std::max(area.width, 1) * f;
    double h = std::max(area.height, 1) * f;
    double a = std::isfinite(aspect) && aspect > 0 ? aspect : std::max(area.width, 1) / double(std::max(area.height, 1));
    // Whichever side is the limit, the other follows the aspect, rounded
    // down (with a thousandth of slack: 16.0f / 9 is not quite 16/9).
    double width = w, height = w / a;
    if (height > h) {
        height = h;
        width = h * a;
    }
    return {std::max(1, static_cast<int>(std::floor(width + 1e-3))), std::max(1, static_cast<int>(std::floor(height + 1e-3)))};
}

WindowRect Letterbox(WindowSize window, float aspect) {
    WindowSize inside = FitToArea(window, aspect, 1.0f);
    int w = std::max(window.width, 1), h = std::max(window.height, 1);
    inside.width = std::min(inside.width, w);
    inside.height = std::min(inside.height, h);
    return {(w - inside.width) / 2, (h - inside.height) / 2, inside.width, inside.height};
}

}  // namespace engine
