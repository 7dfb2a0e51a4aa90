#pragma once

#include "engine/core/Math.h"

namespace engine {

// 2D affine map: [a c tx; b d ty]. The canvas only rotates about z, so a
// 2D matrix is all a rect transform's local-to-world needs.
struct Affine2D {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static Affine2D Identity() { return {}; }
    // Scale, then rotate by `degrees` about z, then translate.
    static Affine2D TRS(Vec2 translation, float degrees, Vec2 scale);

    Vec2 Apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    Vec2 ApplyVector(Vec2 v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }
    // this * o: apply o first.
    Affine2D operator*(const Affine2D& o) const;
    // Identity when the map cannot be inverted.
    Affine2D Inverse() const;
    float Determinant() const { return a * d - b * c; }
    bool IsAxisAligned() const { return b == 0 && c == 0; }
};

}  // namespace engine
