/*
 * Builds tweens that read and write one property of a transform through a pair of small functions.
 * Each shortcut turns a null transform into an inactive tween, otherwise makes the tween, hands it
 * to Tweens::Add and sets the transform as its target. The functions hold a plain pointer to the
 * transform, so that target matters: Advance and Kill check its token before they render. World
 * shortcuts go through the position calls or the parent's rotation, while local ones use the
 * fields directly.
 */
#include "engine/anim/TransformTweens.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/core/Transform.h"

namespace engine {

// Returns a real tween rather than null so that callers can go on chaining setters. Its getter and
// setter are empty, which is fine because Kill without completion returns before Startup or any
// render, and it is not handed to the manager.
TweenPtr InactiveTween(const char* what) {
    Log::Warning(std::string(what) + ": nothing to tween", "anim");
    auto t = std::make_shared<ValueTween<float>>(nullptr, nullptr, 0.0f, 0.0f);
    t->Kill();
    return t;
}

namespace {

// T has to be named at the call, since it cannot be deduced from a lambda passed as a
// std::function. The cast picks the SetTarget overload that watches the object's lifetime, not the
// one that stores a bare key.
template <class T>
TweenPtr Make(Transform* target, std::function<T()> get, std::function<void(T)> set, T end, float duration) {
    return Tweens::Add(std::make_shared<ValueTween<T>>(std::move(get), std::move(set), end, duration))
        ->SetTarget(static_cast<const Object*>(target));
}

float ParentWorldZ(const Transform* t) {
    Transform* p = t->parent();
    return p ? p->worldRotationZ() : 0.0f;
}

// Only z is taken through the parents; x and y are the local angles. SetWorldEuler must mirror
// this split, or a tween would not write back what it read.
Vec3 WorldEuler(const Transform* t) { return {t->localEulerAngles.x, t->localEulerAngles.y, t->worldRotationZ()}; }

// With the parent at 30, a world z of 90 is stored as a local 60. The parent is read on each
// write, so the world angle holds even while the parent turns.
void SetWorldEuler(Transform* t, Vec3 v) { t->localEulerAngles = {v.x, v.y, v.z - ParentWorldZ(t)}; }

}  // namespace

// Writes all three axes on each step, so it overrides a single-axis world move running on the same
// transform.
TweenPtr DOMove(Transform* t, Vec3 end, float duration) {
    if (!t) return InactiveTween("DOMove");
    return Make<Vec3>(t, [t] { return t->position(); }, [t](Vec3 v) { t->set_position(v); }, end, duration);
}

TweenPtr DOMoveX(Transform* t, float end, float duration) {
    if (!t) return InactiveTween("DOMoveX");
    return Make<float>(t, [t] { return t->position().x; },
                       [t](float v) {
                           // Reads the position afresh on each step and replaces one axis, so
                           // DOMoveX and DOMoveY can run side by side with their own durations and
                           // curves.
                           Vec3 p = t->position();
                           p.x = v;
                           t->set_position(p);
                       },
                       end, duration);
}

TweenPtr DOMoveY(Transform* t, float end, float duration) {
    if (!t) return InactiveTween("DOMoveY");
    return Make<float>(t, [t] { return t->position().y; },
                       [t](float v) {
                           Vec3 p = t->position();
                           p.y = v;
                           t->set_position(p);
                       },
                       end, duration);
}

TweenPtr DOMoveZ(Transform* t, float end, float duration) {
    if (!t) return InactiveTween("DOMoveZ");
    return Make<float>(t, [t] { return t->position().z; },
                       [t](float v) {
                           Vec3 p = t->position();
                           p.z = v;
                           t->set_position(p);
                       },
                       end, duration);
}

// Works relative to the parent, so a moving parent carries the transform along during the tween.
TweenPtr DOLocalMove(Transform* t, Vec3 end, float duration) {
    if (!t) return InactiveTween("DOLocalMove");
    return Make<Vec3>(t, [t] { return t->localPosition; }, [t](Vec3 v) { t->localPosition = v; }, end, duration);
}

TweenPtr DOLocalMoveX(Transform* t, float end, float duration) {
    if (!t) return InactiveTween("DOLocalMoveX");
    // Touches this one field only, leaving y and z to other tweens.
    return Make<float>(t, [t] { return t->localPosition.x; }, [t](float v) { t->localPosition.x = v; }, end,
                       duration);
}

TweenPtr DOLocalMoveY(Transform* t, float end, float duration) {
    if (!t) return InactiveTween("DOLocalMoveY");
    return Make<float>(t, [t] { return t->localPosition.y; }, [t](float v) { t->localPosition.y = v; }, end,
                       duration);
}

TweenPtr DOLocalMoveZ(Transform* t, float end, float duration) {
    if (!t) return InactiveTween("DOLocalMoveZ");
    return Make<float>(t, [t] { return t->localPosition.z; }, [t](float v) { t->localPosition.z = v; }, end,
                       duration);
}

// The mode is applied in RotationTween::Startup, where Fast cuts each axis to its shorter way
// round.
TweenPtr DORotate(Transform* t, Vec3 end, float duration, RotateMode mode) {
    if (!t) return InactiveTween("DORotate");
    return Tweens::Add(std::make_shared<RotationTween>([t] { return WorldEuler(t); },
                                                       [t](Vec3 v) { SetWorldEuler(t, v); }, end, duration, mode))
        ->SetTarget(static_cast<const Object*>(t));
}

TweenPtr DOLocalRotate(Transform* t, Vec3 end, float duration, RotateMode mode) {
    if (!t) return InactiveTween("DOLocalRotate");
    return Tweens::Add(std::make_shared<RotationTween>([t] { return t->localEulerAngles; },
                                                       [t](Vec3 v) { t->localEulerAngles = v; }, end, duration, mode))
        ->SetTarget(static_cast<const Object*>(t));
}

TweenPtr DOScale(Transform* t, Vec3 end, float duration) {
    if (!t) return InactiveTween("DOScale");
    return Make<Vec3>(t, [t] { return t->localScale; }, [t](Vec3 v) { t->localScale = v; }, end, duration);
}

// The null check is left to the Vec3 overload.
TweenPtr DOScale(Transform* t, float end, float duration) { return DOScale(t, Vec3{end, end, end}, duration); }

TweenPtr DOScaleX(Transform* t, float end, float duration) {
    if (!t) return InactiveTween("DOScaleX");
    return Make<float>(t, [t] { return t->localScale.x; }, [t](float v) { t->localScale.x = v; }, end, duration);
}

TweenPtr DOScaleY(Transform* t, float end, float duration) {
    if (!t) return InactiveTween("DOScaleY");
    return Make<float>(t, [t] { return t->localScale.y; }, [t](float v) { t->localScale.y = v; }, end, duration);
}

// Takes a change, not an end value: `by` is what gets added, so a zero vector asks for no change.
// It builds its own tween type and therefore does not go through Make.
TweenPtr DOBlendableScaleBy(Transform* t, Vec3 by, float duration) {
    if (!t) return InactiveTween("DOBlendableScaleBy");
    return Tweens::Add(std::make_shared<BlendableTween<Vec3>>([t] { return t->localScale; },
                                                              [t](Vec3 v) { t->localScale = v; }, by, duration))
        ->SetTarget(static_cast<const Object*>(t));
}

namespace {
// The property is read once, at startup, and each step writes that origin plus an offset. Another
// tween on the same property is therefore overwritten, not added to.
TweenPtr Shake(Transform* t, std::function<Vec3()> get, std::function<void(Vec3)> set, float duration, Vec3 strength,
               int vibrato, float randomness, bool fadeOut) {
    return Tweens::Add(std::make_shared<ShakeTween>(std::move(get), std::move(set), duration, strength, vibrato,
                                                    randomness, fadeOut))
        ->SetTarget(static_cast<const Object*>(t));
}
}  // namespace

TweenPtr DOShakePosition(Transform* t, float duration, Vec3 strength, int vibrato, float randomness, bool fadeOut) {
    if (!t) return InactiveTween("DOShakePosition");
    return Shake(t, [t] { return t->localPosition; }, [t](Vec3 v) { t->localPosition = v; }, duration, strength,
                 vibrato, randomness, fadeOut);
}

// The strength is in degrees here, as the offsets are added to Euler angles.
TweenPtr DOShakeRotation(Transform* t, float duration, Vec3 strength, int vibrato, float randomness, bool fadeOut) {
    if (!t) return InactiveTween("DOShakeRotation");
    return Shake(t, [t] { return t->localEulerAngles; }, [t](Vec3 v) { t->localEulerAngles = v; }, duration,
                 strength, vibrato, randomness, fadeOut);
}

// Offsets are added to the scale, not multiplied: a strength of 0.3 on a scale of 1 keeps it
// between 0.7 and 1.3.
TweenPtr DOShakeScale(Transform* t, float duration, Vec3 strength, int vibrato, float randomness, bool fadeOut) {
    if (!t) return InactiveTween("DOShakeScale");
    return Shake(t, [t] { return t->localScale; }, [t](Vec3 v) { t->localScale = v; }, duration, strength, vibrato,
                 randomness, fadeOut);
}

// Reads and writes the world position, so a parent that moves during the hop does not shift its
// path.
TweenPtr DOJump(Transform* t, Vec3 end, float power, int jumps, float duration) {
    if (!t) return InactiveTween("DOJump");
    return Tweens::Add(std::make_shared<JumpTween<Vec3>>([t] { return t->position(); },
                                                         [t](Vec3 v) { t->set_position(v); }, end, power, jumps,
                                                         duration))
        ->SetTarget(static_cast<const Object*>(t));
}

// Both the path and the end are relative to the parent, so the hop travels with it.
TweenPtr DOLocalJump(Transform* t, Vec3 end, float power, int jumps, float duration) {
    if (!t) return InactiveTween("DOLocalJump");
    return Tweens::Add(std::make_shared<JumpTween<Vec3>>([t] { return t->localPosition; },
                                                         [t](Vec3 v) { t->localPosition = v; }, end, power, jumps,
                                                         duration))
        ->SetTarget(static_cast<const Object*>(t));
}

}  // namespace engine
