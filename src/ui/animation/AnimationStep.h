#pragma once

#include <cmath>
#include <limits>

namespace ui_animation_detail {

// Progress made by one frame at `speed` segments per second. A duration of
// 0 (or below) means "jump to the end of the segment": an infinite step,
// whatever the frame's delta, so a zero time scale cannot turn it into
// 0 x infinity = NaN.
inline float StepSize(float speed, float duration, float deltaTime) {
    if (!(duration > 0) || !std::isfinite(speed)) return std::numeric_limits<float>::infinity();
    float step = speed * deltaTime;
    if (std::isnan(step) || step < 0) return 0;
    return step;
}

// Clamp to 0..1 that maps NaN to 0.
inline float Clamp01Safe(float v) { return v >= 0 ? (v <= 1 ? v : 1) : 0; }

}  // namespace ui_animation_detail
