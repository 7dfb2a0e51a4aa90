/*
 * Converts points, positions, scale and z rotation between local and world space by recursing up
 * the parent chain on each call. Nothing is cached, so a change to a parent shows in the next read
 * of its children.
 */
#include "engine/core/Transform.h"

#include <cmath>
#include <numbers>

#include "engine/core/GameObject.h"

namespace engine {
namespace {
Vec3 RotateZ(Vec3 v, float degrees) {
    if (degrees == 0) return v;
    float r = degrees * std::numbers::pi_v<float> / 180.0f;
    float c = std::cos(r), s = std::sin(r);
    return {v.x * c - v.y * s, v.x * s + v.y * c, v.z};
}
}  // namespace

Transform* Transform::parent() const {
    GameObject* go = gameObject();
    return go && go->parent() ? go->parent()->transform() : nullptr;
}

Vec3 Transform::TransformPoint(Vec3 local) const {
    // Scale, then rotate, then move: with scale 2, rotation 90 and position (10, 0), the point (1,
    // 0) becomes (2, 0), then (0, 2), then (10, 2).
    Vec3 p = RotateZ(Vec3::Scale(local, localScale), localEulerAngles.z) + localPosition;
    if (Transform* t = parent()) return t->TransformPoint(p);
    return p;
}

Vec3 Transform::InverseTransformPoint(Vec3 world) const {
    Vec3 p = world;
    // Parents are undone first, from the outermost inward, the reverse of TransformPoint.
    if (Transform* t = parent()) p = t->InverseTransformPoint(world);
    p = RotateZ(p - localPosition, -localEulerAngles.z);
    // A zero scale can't be undone, so that axis is divided by 1 instead of giving infinity or
    // NaN.
    auto safe = [](float v) { return v == 0 ? 1.0f : v; };
    return {p.x / safe(localScale.x), p.y / safe(localScale.y), p.z / safe(localScale.z)};
}

Vec3 Transform::position() const {
    if (Transform* t = parent()) return t->TransformPoint(localPosition);
    return localPosition;
}

void Transform::set_position(Vec3 world) {
    if (Transform* t = parent()) localPosition = t->InverseTransformPoint(world);
    else localPosition = world;
}

Vec3 Transform::lossyScale() const {
    Vec3 s = localScale;
    if (Transform* t = parent()) s = Vec3::Scale(s, t->lossyScale());
    return s;
}

float Transform::worldRotationZ() const {
    float z = localEulerAngles.z;
    // Angles add up without wrapping: 270 under a parent at 180 gives 450.
    if (Transform* t = parent()) z += t->worldRotationZ();
    return z;
}

std::unique_ptr<Component> Transform::Clone() const {
    auto t = std::make_unique<Transform>();
    t->CopyFrom(*this);
    return t;
}

void Transform::CopyFrom(const Transform& other) {
    localPosition = other.localPosition;
    localEulerAngles = other.localEulerAngles;
    localScale = other.localScale;
}

}  // namespace engine
