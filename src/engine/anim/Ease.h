#pragma once

namespace engine {

// Easing curves of the value tweens. The numbers are stored in page data
// (a toggle switch keeps its curve as 32 = Flash), so keep them.
enum class Ease : int {
    Unset = 0,  // the tween takes Tweens::defaultEase
    Linear = 1,
    InSine = 2,
    OutSine = 3,
    InOutSine = 4,
    InQuad = 5,
    OutQuad = 6,
    InOutQuad = 7,
    InCubic = 8,
    OutCubic = 9,
    InOutCubic = 10,
    InQuart = 11,
    OutQuart = 12,
    InOutQuart = 13,
    InQuint = 14,
    OutQuint = 15,
    InOutQuint = 16,
    InExpo = 17,
    OutExpo = 18,
    InOutExpo = 19,
    InCirc = 20,
    OutCirc = 21,
    InOutCirc = 22,
    InElastic = 23,
    OutElastic = 24,
    InOutElastic = 25,
    InBack = 26,
    OutBack = 27,
    InOutBack = 28,
    InBounce = 29,
    OutBounce = 30,
    InOutBounce = 31,
    // Flash: the value blinks between the start and the end value on its
    // way and settles on the end. With n flashes (the curve's parameter,
    // rounded, at least 1; default 2) the time is cut into 2n - 1 equal
    // slices and the value runs linearly start -> end in the first slice,
    // end -> start in the second, start -> end in the third, and so on: n
    // rises and n - 1 falls, ending on the end value. n = 1 is Linear.
    Flash = 32,
};

// Default parameters of the curves that take one.
inline constexpr float kDefaultOvershoot = 1.70158f;  // Back curves: overshoot
inline constexpr float kDefaultAmplitude = 1.0f;      // Elastic curves: amplitude (>= 1)
inline constexpr float kDefaultPeriod = 0.3f;         // Elastic curves: period, as a share of the duration
inline constexpr float kDefaultFlashes = 2.0f;        // Flash: number of rises

// The eased progress for linear progress `t` (clamped to 0..1). Ends at
// 0 and 1; Back and Elastic leave 0..1 on the way. `parameter` is the
// overshoot (Back), the amplitude (Elastic) or the number of flashes
// (Flash), and `period` the period of the Elastic curves; a value below 0
// takes the curve's default. Unset is treated as Linear here.
float Evaluate(Ease ease, float t, float parameter = -1, float period = -1);

// True for the values the enumeration defines (outside data may hold others).
bool IsKnownEase(int value);

}  // namespace engine
