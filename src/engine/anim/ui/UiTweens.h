#pragma once

#include "engine/anim/Tween.h"
#include "engine/core/Math.h"

namespace engine {

class CanvasGroup;
class Graphic;
class Image;
class RectTransform;

// Tween shortcuts for the canvas toolkit. The target of each tween is the
// component it drives (the rect transform, group, graphic or image), so
// Tweens::Kill(component) stops them and destroying the object ends them.
// A null component gives an inactive tween (and a warning).

// Anchored position of a UI rectangle.
TweenPtr DOAnchorPos(RectTransform* rt, Vec2 end, float duration);
TweenPtr DOAnchorPosX(RectTransform* rt, float end, float duration);
TweenPtr DOAnchorPosY(RectTransform* rt, float end, float duration);
TweenPtr DOAnchorPos3D(RectTransform* rt, Vec3 end, float duration);
// Size delta of a UI rectangle.
TweenPtr DOSizeDelta(RectTransform* rt, Vec2 end, float duration);
// Shakes the anchored position and ends where it began (see ShakeTween).
TweenPtr DOShakeAnchorPos(RectTransform* rt, float duration, Vec2 strength = {100, 100}, int vibrato = 10,
                          float randomness = 90, bool fadeOut = true);
// Hops to an anchored position (see JumpTween).
TweenPtr DOJumpAnchorPos(RectTransform* rt, Vec2 end, float power, int jumps, float duration);

// Alpha of a canvas group (the whole subtree).
TweenPtr DOFade(CanvasGroup* group, float end, float duration);
// Alpha of a graphic's colour; its red, green and blue stay as they are
// each frame, so a colour tween can run beside it.
TweenPtr DOFade(Graphic* graphic, float end, float duration);
// The whole colour of a graphic (alpha included).
TweenPtr DOColor(Graphic* graphic, Color end, float duration);
// Fill amount of an image (0..1).
TweenPtr DOFillAmount(Image* image, float end, float duration);

}  // namespace engine
