#pragma once

namespace Morvexa {

// Plain single-precision vectors of the pose records. The pose core keeps its
// own small types so that it depends on nothing but logging.
struct Vector2 {
    float x = 0;
    float y = 0;

    constexpr Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}
    constexpr bool operator==(const Vector2&) const = default;
};

struct Vector3 {
    float x = 0;
    float y = 0;
    float z = 0;

    constexpr Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
    constexpr bool operator==(const Vector3&) const = default;
};

}  // namespace Morvexa
