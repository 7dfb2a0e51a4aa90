/*
 * Builds, chains and inverts 2D affine maps, returning each result as a new value.
 */
#include "engine/canvas/Affine2D.h"

#include <cmath>
#include <numbers>

namespace engine {

Affine2D Affine2D::TRS(Vec2 translation, float degrees, Vec2 scale) {
    Affine2D m;
    float cs = 1, sn = 0;
    // Without rotation cos and sin stay exactly 1 and 0, so b and c are zero and IsAxisAligned
    // holds.
    if (degrees != 0) {
        float r = degrees * std::numbers::pi_v<float> / 180.0f;
        cs = std::cos(r);
        sn = std::sin(r);
    }
    m.a = cs * scale.x;
    m.b = sn * scale.x;
    m.c = -sn * scale.y;
    m.d = cs * scale.y;
    m.tx = translation.x;
    m.ty = translation.y;
    return m;
}

Affine2D Affine2D::operator*(const Affine2D& o) const {
    Affine2D m;
    m.a = a * o.a + c * o.b;
    m.b = b * o.a + d * o.b;
    m.c = a * o.c + c * o.d;
    m.d = b * o.c + d * o.d;
    m.tx = a * o.tx + c * o.ty + tx;
    m.ty = b * o.tx + d * o.ty + ty;
    return m;
}

Affine2D Affine2D::Inverse() const {
    float det = Determinant();
    if (det == 0 || !std::isfinite(det)) return {};
    float inv = 1.0f / det;
    Affine2D m;
    m.a = d * inv;
    m.b = -b * inv;
    m.c = -c * inv;
    m.d = a * inv;
    // Undoes the translation through the inverted 2x2 part, already in `m`: with scale 2 and tx
    // 10, m.a is 0.5 and m.tx is -5.
    m.tx = -(m.a * tx + m.c * ty);
    m.ty = -(m.b * tx + m.d * ty);
    return m;
}

}  // namespace engine
