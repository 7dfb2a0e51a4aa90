/*
 * Maps a progress value to an eased one by choosing a formula per curve. Evaluate clamps the input
 * and fills in default shape values first, so the formulas can rely on 0..1. Bounce, elastic and
 * flash have helpers; the "out" forms of elastic and the "in" form of bounce are obtained by
 * mirroring the helper, and the two-way forms join two half-size copies at 0.5.
 */
#include "engine/anim/Ease.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace engine {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kHalfPi = kPi / 2;

// Four parabolas that meet at 1. Since n equals d squared, the first reaches 1 at t = 1 / d, about
// 0.364. The later arcs dip to 0.75, 0.9375 and 0.984375, each a quarter as deep as the one
// before.
float OutBounce(float t) {
    constexpr float n = 7.5625f;
    constexpr float d = 2.75f;
    if (t < 1 / d) return n * t * t;
    if (t < 2 / d) {
        t -= 1.5f / d;
        return n * t * t + 0.75f;
    }
    if (t < 2.5f / d) {
        t -= 2.25f / d;
        return n * t * t + 0.9375f;
    }
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}

// Elastic "in" on 0..1 with the given amplitude and period (share of the
// whole curve). An amplitude below 1 cannot reach the end points, so it is
// raised to 1.
float InElastic(float t, float amplitude, float period) {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    float a = std::max(amplitude, 1.0f);
    // Shifts the sine so that it equals 1 / a at u = 0, which makes the curve arrive at exactly 1.
    // The amplitude must be at least 1 here, or asin would get an argument above 1 and return NaN.
    float s = period / (2 * kPi) * std::asin(1 / a);
    float u = t - 1;
    return -(a * std::pow(2.0f, 10 * u) * std::sin((u - s) * (2 * kPi) / period));
}

// Goes up and down in equal linear slices. The slice count is odd, so the last one rises and the
// curve ends at 1. Three flashes make 5 slices: at t = 0.25, x is 1.25, so slice 1 is falling and
// gives 0.75. Counts below 1 are treated as 1, a plain line.
float Flash(float t, float flashes) {
    int n = std::max(1, static_cast<int>(std::lround(flashes)));
    int slices = 2 * n - 1;
    float x = t * static_cast<float>(slices);
    int slice = std::min(static_cast<int>(x), slices - 1);
    float local = x - static_cast<float>(slice);
    return (slice % 2 == 0) ? local : 1 - local;
}

}  // namespace

// Relies on Flash being the highest value; a curve added after it is rejected until this bound
// moves.
bool IsKnownEase(int value) { return value >= 0 && value <= static_cast<int>(Ease::Flash); }

float Evaluate(Ease ease, float t, float parameter, float period) {
    t = std::clamp(t, 0.0f, 1.0f);
    // One parameter serves as overshoot, amplitude or flash count, depending on the curve.
    // Negative means the default, while 0 is a real value: an overshoot of 0 turns InBack into a
    // plain cubic. For the period, 0 also means the default.
    const float overshoot = parameter < 0 ? kDefaultOvershoot : parameter;
    const float amplitude = parameter < 0 ? kDefaultAmplitude : parameter;
    const float per = period <= 0 ? kDefaultPeriod : period;
    switch (ease) {
        case Ease::Unset:
        case Ease::Linear: return t;
        case Ease::InSine: return 1 - std::cos(t * kHalfPi);
        case Ease::OutSine: return std::sin(t * kHalfPi);
        case Ease::InOutSine: return -0.5f * (std::cos(kPi * t) - 1);
        case Ease::InQuad: return t * t;
        case Ease::OutQuad: return -t * (t - 2);
        case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : -1 + (4 - 2 * t) * t;
        case Ease::InCubic: return t * t * t;
        case Ease::OutCubic: {
            float u = t - 1;
            return u * u * u + 1;
        }
        case Ease::InOutCubic: {
            if (t < 0.5f) return 4 * t * t * t;
            float u = 2 * t - 2;
            return 0.5f * u * u * u + 1;
        }
        case Ease::InQuart: return t * t * t * t;
        case Ease::OutQuart: {
            float u = t - 1;
            return 1 - u * u * u * u;
        }
        case Ease::InOutQuart: {
            // The factor 8 makes the halves meet: 8 * 0.0625 is 0.5 at the middle from either
            // side. The quintic needs 16 for the same reason.
            if (t < 0.5f) return 8 * t * t * t * t;
            float u = t - 1;
            return 1 - 8 * u * u * u * u;
        }
        case Ease::InQuint: return t * t * t * t * t;
        case Ease::OutQuint: {
            float u = t - 1;
            return 1 + u * u * u * u * u;
        }
        case Ease::InOutQuint: {
            if (t < 0.5f) return 16 * t * t * t * t * t;
            float u = t - 1;
            return 1 + 16 * u * u * u * u * u;
        }
        // The exponential curves are pinned to exact end points (the plain
        // formula misses 0 or 1 by about 0.001).
        case Ease::InExpo: return t <= 0 ? 0 : std::pow(2.0f, 10 * (t - 1));
        case Ease::OutExpo: return t >= 1 ? 1 : 1 - std::pow(2.0f, -10 * t);
        case Ease::InOutExpo:
            if (t <= 0) return 0;
            if (t >= 1) return 1;
            if (t < 0.5f) return 0.5f * std::pow(2.0f, 20 * t - 10);
            return 1 - 0.5f * std::pow(2.0f, -20 * t + 10);
        // Depends on the clamp above: a t beyond 1 would take the root of a negative number.
        case Ease::InCirc: return 1 - std::sqrt(1 - t * t);
        case Ease::OutCirc: {
            float u = t - 1;
            return std::sqrt(1 - u * u);
        }
        case Ease::InOutCirc: {
            if (t < 0.5f) return 0.5f * (1 - std::sqrt(1 - 4 * t * t));
            float u = 2 * t - 2;
            return 0.5f * (std::sqrt(1 - u * u) + 1);
        }
        case Ease::InElastic: return InElastic(t, amplitude, per);
        case Ease::OutElastic: return 1 - InElastic(1 - t, amplitude, per);
        case Ease::InOutElastic:
            // Two elastic halves, each squeezed into half the time; a longer
            // period keeps the swings about as wide apart as in the one-way curves.
            if (t < 0.5f) return 0.5f * InElastic(2 * t, amplitude, per * 1.5f);
            return 0.5f + 0.5f * (1 - InElastic(2 - 2 * t, amplitude, per * 1.5f));
        // Leaves the 0..1 range on purpose, so callers must accept that: with an overshoot of 2, t
        // = 0.5 gives -0.125.
        case Ease::InBack: return t * t * ((overshoot + 1) * t - overshoot);
        case Ease::OutBack: {
            float u = t - 1;
            return u * u * ((overshoot + 1) * u + overshoot) + 1;
        }
        case Ease::InOutBack: {
            // Each half is scaled to half height, which would make the dip shallower; the larger
            // overshoot offsets that.
            float s = overshoot * 1.525f;
            float u = 2 * t;
            if (u < 1) return 0.5f * (u * u * ((s + 1) * u - s));
            u -= 2;
            return 0.5f * (u * u * ((s + 1) * u + s) + 2);
        }
        case Ease::InBounce: return 1 - OutBounce(1 - t);
        case Ease::OutBounce: return OutBounce(t);
        case Ease::InOutBounce:
            if (t < 0.5f) return 0.5f * (1 - OutBounce(1 - 2 * t));
            return 0.5f * OutBounce(2 * t - 1) + 0.5f;
        case Ease::Flash: return Flash(t, parameter < 0 ? kDefaultFlashes : parameter);
    }
    // A value that matches no case falls back to linear.
    return t;
}

}  // namespace engine
