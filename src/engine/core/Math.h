/*
 * Small value types for vectors, colours and rectangles, plus scalar helpers for clamping,
 * blending and comparing floats. Arithmetic works per component and returns new values, except the
 * compound assignments, which change their left side. Interpolation factors are not clamped,
 * divisors are not checked, and == compares floats exactly; Approximately is the tolerant
 * comparison.
 */
#pragma once

#include <cmath>

namespace engine {

struct Vec2 {
    float x = 0;
    float y = 0;

    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
    constexpr Vec2 operator-() const { return {-x, -y}; }
    constexpr Vec2& operator+=(Vec2 o) { x += o.x; y += o.y; return *this; }
    constexpr Vec2& operator-=(Vec2 o) { x -= o.x; y -= o.y; return *this; }
    constexpr bool operator==(const Vec2&) const = default;
    float Length() const { return std::sqrt(x * x + y * y); }
    // Multiplies component by component: (2, 3) and (4, 5) give (8, 15), not a dot product.
    static constexpr Vec2 Scale(Vec2 a, Vec2 b) { return {a.x * b.x, a.y * b.y}; }
    static float Distance(Vec2 a, Vec2 b) { return (a - b).Length(); }
    // A t outside 0..1 extrapolates: from (0, 0) to (10, 0), t = 1.5 gives (15, 0). Pass t through
    // Clamp01 where the result has to stay between the ends.
    static constexpr Vec2 Lerp(Vec2 a, Vec2 b, float t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }
};

struct Vec3 {
    float x = 0;
    float y = 0;
    float z = 0;

    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
    // Lets a Vec2 be passed where a Vec3 is taken, with z = 0; the way back is an explicit xy(),
    // which drops z.
    constexpr Vec3(Vec2 v) : x(v.x), y(v.y), z(0) {}  // NOLINT: implicit as in the engine
    constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
    constexpr Vec3 operator-() const { return {-x, -y, -z}; }
    constexpr Vec3& operator+=(Vec3 o) { x += o.x; y += o.y; z += o.z; return *this; }
    constexpr bool operator==(const Vec3&) const = default;
    constexpr Vec2 xy() const { return {x, y}; }
    float Length() const { return std::sqrt(x * x + y * y + z * z); }
    static constexpr Vec3 Scale(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    static float Distance(Vec3 a, Vec3 b) { return (a - b).Length(); }
    static constexpr Vec3 Lerp(Vec3 a, Vec3 b, float t) {
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
    }
    static constexpr Vec3 One() { return {1, 1, 1}; }
};

// Colour with float channels 0..1.
struct Color {
    float r = 1;
    float g = 1;
    float b = 1;
    float a = 1;

    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
    // Maps 0..255 onto 0..1, so 51 becomes 0.2. Values outside that range are not clamped, and
    // alpha defaults to opaque.
    static constexpr Color FromBytes(int r, int g, int b, int a = 255) {
        return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
    }
    constexpr bool operator==(const Color&) const = default;
    static constexpr Color Lerp(Color x, Color y, float t) {
        return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
    }
    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    static constexpr Color Clear() { return {0, 0, 0, 0}; }
};

// Axis-aligned rectangle: position is the minimum corner.
struct Rect {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;

    constexpr Rect() = default;
    constexpr Rect(float x_, float y_, float w, float h) : x(x_), y(y_), width(w), height(h) {}
    constexpr float xMin() const { return x; }
    constexpr float yMin() const { return y; }
    constexpr float xMax() const { return x + width; }
    constexpr float yMax() const { return y + height; }
    constexpr Vec2 center() const { return {x + width / 2, y + height / 2}; }
    constexpr Vec2 size() const { return {width, height}; }
    // All four edges count as inside, so a rect of zero size still contains its own corner.
    constexpr bool Contains(Vec2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
    // Comparisons are strict, so touching is not overlapping: x ranges 0..10 and 10..20 give
    // false, although Contains accepts x = 10 in both.
    constexpr bool Overlaps(const Rect& o) const {
        return o.xMax() > x && o.x < xMax() && o.yMax() > y && o.y < yMax();
    }
    constexpr bool operator==(const Rect&) const = default;
};

inline float Clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
// Expects lo <= hi. The low bound is tested first, so Clamp(3, 5, 1) gives 5.
inline float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline float Lerp(float a, float b, float t) { return a + (b - a) * t; }
// The tolerance is 1e-5 for magnitudes up to 1 and grows with the larger value beyond that: near
// 1000 it is about 0.01, so 1000 and 1000.005 match while 0 and 0.005 do not.
inline bool Approximately(float a, float b) { return std::fabs(a - b) < 1e-5f * std::fmax(1.0f, std::fmax(std::fabs(a), std::fabs(b))); }

}  // namespace engine
