/*
 * Writes keyframe values onto a UI object, with one set of methods for each kind of track. Init
 * binds a track to its target and, where the list and the needed component exist, applies the
 * start keyframe. PlayAnimation then writes one blended point of one segment per call, and
 * PlayEndAction finishes the track. No method keeps a clock or a current position, so the caller
 * supplies both segment index and progress. Target and component references are fetched and
 * checked for null again at each step.
 */
#include "ui/animation/CommonAnimationBase.h"

#include "engine/canvas/CanvasGroup.h"
#include "engine/canvas/Graphic.h"
#include "engine/canvas/Image.h"
#include "engine/canvas/RectTransform.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "ui/animation/AnimationStep.h"

using ui_animation_detail::Clamp01Safe;

namespace {

// The pair of keyframes of a segment, or false when it is not in the list.
template <typename T>
bool Segment(const std::vector<T>& list, int startIndex, const T*& a, const T*& b) {
    // The sign test must come first: cast to size_t, -1 would wrap, and adding 1 would give 0 and
    // pass for a list of two. With three keyframes, indices 0 and 1 pass, while 2 fails because 2
    // + 1 >= 3.
    if (startIndex < 0 || static_cast<size_t>(startIndex) + 1 >= list.size()) return false;
    // The pointers lead into the caller's vector and hold only until it changes. On false they
    // stay unset, so callers test the result before reading them.
    a = &list[static_cast<size_t>(startIndex)];
    b = &list[static_cast<size_t>(startIndex) + 1];
    return true;
}

engine::CanvasGroup* AddGroup(engine::GameObject* go) {
    auto* group = go->AddComponent<engine::CanvasGroup>();
    group->interactable = true;
    group->blocksRaycasts = true;
    return group;
}

}  // namespace

// The overrides call this first, since some of them read rtf straight afterwards. The cast leaves
// rtf null for an object with a plain transform.
void CommonAnimationBase::Init(engine::GameObject* target) {
    currentTarget = target;
    rtf = target ? dynamic_cast<engine::RectTransform*>(target->transform()) : nullptr;
}

// Calling an empty std::function would throw, so a track without a callback simply ends.
void CommonAnimationBase::PlayEndAction() {
    if (endAction) endAction();
}

// A list of n keyframes has n - 1 segments: four keyframes with a playTime of 1.5 give 3 / 1.5 = 2
// segments per second. A single keyframe gives 0.
float CommonAnimationBase::SpeedFor(int count) const { return static_cast<float>(count - 1) / playTime; }

// Point ----------------------------------------------------------------

void CommonAnimationPoint::Set(engine::Vec3 v) {
    engine::GameObject* go = currentTarget.Get();
    if (!go) return;
    switch (caSpace) {
        case CASpace::TransformSelf: go->transform()->localPosition = v; break;
        case CASpace::TransformWorld: go->transform()->set_position(v); break;
        case CASpace::RectTransformSelf:
            // Adds the rectangle on the first step that needs it and keeps it in rtf, so later
            // steps reuse it.
            if (!rtf) rtf = engine::EnsureRectTransform(go);
            rtf->set_anchoredPosition3D(v);
            break;
    }
}

void CommonAnimationPoint::Init(engine::GameObject* target) {
    CommonAnimationBase::Init(target);
    // The empty check protects the index below: playing backwards, StartKeyframe(0) is -1.
    if (!target || pointList.empty()) return;
    engine::Vec3 v = pointList[static_cast<size_t>(StartKeyframe(GetAnimationListCount()))];
    // The reset writes the rectangle it finds; only a frame step adds one.
    if (caSpace == CASpace::RectTransformSelf) {
        if (auto* rt = rtf.Get()) rt->set_anchoredPosition3D(v);
        return;
    }
    Set(v);
}

void CommonAnimationPoint::PlayAnimation(int startIndex, float progress) {
    const engine::Vec3 *a, *b;
    // Goes through Set, so each step follows caSpace and may add the missing rectangle.
    if (Segment(pointList, startIndex, a, b)) Set(engine::Vec3::Lerp(*a, *b, Clamp01Safe(progress)));
}

// Angle and scale ------------------------------------------------------

void CommonAnimationAngle::Init(engine::GameObject* target) {
    CommonAnimationBase::Init(target);
    if (!target || angleList.empty()) return;
    target->transform()->localEulerAngles = angleList[static_cast<size_t>(StartKeyframe(GetAnimationListCount()))];
}

// Blends the Euler angles component by component, not along the shortest arc: from 350 to 10,
// progress 0.5 gives 180, so the object turns back through the whole range.
void CommonAnimationAngle::PlayAnimation(int startIndex, float progress) {
    const engine::Vec3 *a, *b;
    engine::GameObject* go = currentTarget.Get();
    if (go && Segment(angleList, startIndex, a, b))
        go->transform()->localEulerAngles = engine::Vec3::Lerp(*a, *b, Clamp01Safe(progress));
}

void CommonAnimationScale::Init(engine::GameObject* target) {
    CommonAnimationBase::Init(target);
    if (!target || scaleList.empty()) return;
    target->transform()->localScale = scaleList[static_cast<size_t>(StartKeyframe(GetAnimationListCount()))];
}

void CommonAnimationScale::PlayAnimation(int startIndex, float progress) {
    const engine::Vec3 *a, *b;
    engine::GameObject* go = currentTarget.Get();
    if (go && Segment(scaleList, startIndex, a, b))
        go->transform()->localScale = engine::Vec3::Lerp(*a, *b, Clamp01Safe(progress));
}

// Size -----------------------------------------------------------------

void CommonAnimationSize::Init(engine::GameObject* target) {
    CommonAnimationBase::Init(target);
    // No target check is needed, because the base Init leaves rtf null for a null target. Unlike
    // the point track, this one never adds a rectangle.
    if (auto* rt = rtf.Get(); rt && !sizeList.empty())
        rt->set_sizeDelta(sizeList[static_cast<size_t>(StartKeyframe(GetAnimationListCount()))]);
}

void CommonAnimationSize::PlayAnimation(int startIndex, float progress) {
    const engine::Vec2 *a, *b;
    auto* rt = rtf.Get();
    if (!rt || !Segment(sizeList, startIndex, a, b)) return;
    float t = Clamp01Safe(progress);
    // Each axis is blended by itself: from (100, 50) to (200, 150), t = 0.25 gives (125, 75).
    rt->set_sizeDelta(engine::Vec2(a->x + (b->x - a->x) * t, a->y + (b->y - a->y) * t));
}

// Alpha ----------------------------------------------------------------

engine::CanvasGroup* CommonAnimationAlpha::Group() {
    // Falls back to adding a group when the remembered one is gone, for instance when the track is
    // stepped again after PlayEndAction removed it.
    if (auto* group = cg.Get()) return group;
    engine::GameObject* go = currentTarget.Get();
    if (!go) return nullptr;
    cg = AddGroup(go);
    return cg.Get();
}

void CommonAnimationAlpha::Init(engine::GameObject* target) {
    CommonAnimationBase::Init(target);
    if (!target) return;
    auto* group = target->GetComponent<engine::CanvasGroup>();
    // Must be recorded before AddGroup runs, or the track's own group would count as the object's
    // and stay behind at the end.
    hadCanvas = group != nullptr;
    if (!group) group = AddGroup(target);
    cg = group;
    if (!alphaList.empty()) group->set_alpha(alphaList[static_cast<size_t>(StartKeyframe(GetAnimationListCount()))]);
}

void CommonAnimationAlpha::PlayAnimation(int startIndex, float progress) {
    const float *a, *b;
    if (!Segment(alphaList, startIndex, a, b)) return;
    // Group comes after the segment check, so a step outside the list adds no component.
    if (auto* group = Group()) group->set_alpha(engine::Lerp(*a, *b, Clamp01Safe(progress)));
}

void CommonAnimationAlpha::PlayEndAction() {
    // A group that Init found on the object stays, with the last alpha written to it. An added one
    // goes, and its alpha with it.
    if (!hadCanvas) {
        // At once rather than at the end of the frame: the next track of the
        // chain starts in this frame and must not find a group on its way out.
        if (auto* group = cg.Get()) engine::GameObject::DestroyImmediate(group);
        cg = nullptr;
    }
    // The callback runs last, so whatever it starts finds the added group already removed.
    CommonAnimationBase::PlayEndAction();
}

// Colour and fill ------------------------------------------------------

void CommonAnimationColor::Init(engine::GameObject* target) {
    CommonAnimationBase::Init(target);
    graphic = target ? target->GetComponent<engine::Graphic>() : nullptr;
    // An object without a Graphic is accepted: the reference stays null, and the frame steps skip
    // it as well.
    if (auto* g = graphic.Get(); g && !colorList.empty())
        g->set_color(colorList[static_cast<size_t>(StartKeyframe(GetAnimationListCount()))]);
}

void CommonAnimationColor::PlayAnimation(int startIndex, float progress) {
    const engine::Color *a, *b;
    auto* g = graphic.Get();
    if (g && Segment(colorList, startIndex, a, b)) g->set_color(engine::Color::Lerp(*a, *b, Clamp01Safe(progress)));
}

void CommonAnimationFillAmount::Init(engine::GameObject* target) {
    CommonAnimationBase::Init(target);
    image = target ? target->GetComponent<engine::Image>() : nullptr;
    if (auto* im = image.Get(); im && !fillAmountList.empty())
        im->set_fillAmount(fillAmountList[static_cast<size_t>(StartKeyframe(GetAnimationListCount()))]);
}

void CommonAnimationFillAmount::PlayAnimation(int startIndex, float progress) {
    const float *a, *b;
    auto* im = image.Get();
    if (im && Segment(fillAmountList, startIndex, a, b))
        im->set_fillAmount(engine::Lerp(*a, *b, Clamp01Safe(progress)));
}
