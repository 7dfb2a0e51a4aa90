#pragma once

#include "engine/anim/Tween.h"
#include "engine/core/Math.h"

namespace engine {

class Transform;

// Tween shortcuts for transforms. Each tween's target is the transform, so
// Tweens::Kill(transform) stops them and destroying the object ends them.
// A null transform gives an inactive tween (and a warning).

// World position.
TweenPtr DOMove(Transform* t, Vec3 end, float duration);
TweenPtr DOMoveX(Transform* t, float end, float duration);
TweenPtr DOMoveY(Transform* t, float end, float duration);
TweenPtr DOMoveZ(Transform* t, float end, float duration);
// Local position.
TweenPtr DOLocalMove(Transform* t, Vec3 end, float duration);
TweenPtr DOLocalMoveX(Transform* t, float end, float duration);
TweenPtr DOLocalMoveY(Transform* t, float end, float duration);
TweenPtr DOLocalMoveZ(Transform* t, float end, float duration);
// Euler angles in degrees: world (the z angle through the parents) or local.
TweenPtr DORotate(Transform* t, Vec3 end, float duration, RotateMode mode = RotateMode::Fast);
TweenPtr DOLocalRotate(Transform* t, Vec3 end, float duration, RotateMode mode = RotateMode::Fast);
// Local scale.
TweenPtr DOScale(Transform* t, Vec3 end, float duration);
TweenPtr DOScale(Transform* t, float end, float duration);  // all three axes
TweenPtr DOScaleX(Transform* t, float end, float duration);
TweenPtr DOScaleY(Transform* t, float end, float duration);
// Adds `by` to the local scale, combining with other scale tweens.
TweenPtr DOBlendableScaleBy(Transform* t, Vec3 by, float duration);
// Shakes (see ShakeTween); they end where they began.
TweenPtr DOShakePosition(Transform* t, float duration, Vec3 strength = {1, 1, 0}, int vibrato = 10,
                         float randomness = 90, bool fadeOut = true);
TweenPtr DOShakeRotation(Transform* t, float duration, Vec3 strength = {0, 0, 90}, int vibrato = 10,
                         float randomness = 90, bool fadeOut = true);
TweenPtr DOShakeScale(Transform* t, float duration, Vec3 strength = {1, 1, 1}, int vibrato = 10,
                      float randomness = 90, bool fadeOut = true);
// Hops to a world or local position (see JumpTween).
TweenPtr DOJump(Transform* t, Vec3 end, float power, int jumps, float duration);
TweenPtr DOLocalJump(Transform* t, Vec3 end, float power, int jumps, float duration);

// A tween that never runs, for shortcuts given nothing to drive.
TweenPtr InactiveTween(const char* what);

}  // namespace engine
