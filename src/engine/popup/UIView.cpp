/*
 * Moves a view between hidden and shown by tweening one pose made of group alpha, scale and
 * anchored position. Show and Hide set the state, switch interaction and hand a start and end pose
 * to Animate, whose completion settles the state and raises the finished event. SetVisible jumps
 * straight to either end and raises no event. The resting pose in shown_ is the base the hidden
 * poses are derived from, so it has to be captured before them.
 */
#include "engine/popup/UIView.h"

#include "engine/anim/Tween.h"
#include "engine/canvas/CanvasGroup.h"
#include "engine/canvas/RectTransform.h"
#include "engine/canvas/Selectable.h"
#include "engine/core/GameObject.h"

namespace engine {

CanvasGroup* UIView::canvasGroup() const { return GetComponent<CanvasGroup>(); }

CanvasGroup* UIView::EnsureGroup() {
    CanvasGroup* group = canvasGroup();
    if (!group && gameObject()) group = gameObject()->AddComponent<CanvasGroup>();
    return group;
}

void UIView::Awake() {
    EnsureGroup();
    if (!shownKnown_ && state_ == State::Shown) CaptureShownPose();
}

void UIView::OnDestroy() { StopAnimation(); }

UIView::Pose UIView::CurrentPose() const {
    Pose p;
    if (CanvasGroup* g = canvasGroup()) p.alpha = g->alpha();
    if (Transform* t = transform()) p.scale = t->localScale;
    if (auto* rt = dynamic_cast<RectTransform*>(transform())) p.position = rt->anchoredPosition();
    return p;
}

UIView::Pose UIView::HiddenPose(const ViewAnimation& animation) const {
    // Built relative to the resting pose: with a resting x of 100 and an offset of 50 the hidden x
    // is 150, and the scale is multiplied.
    Pose p = shown_;
    if (animation.fade) p.alpha = 0;
    p.scale = shown_.scale * animation.scale;
    p.position = shown_.position + animation.offset;
    return p;
}

void UIView::ApplyPose(const Pose& pose) {
    if (CanvasGroup* g = EnsureGroup()) g->set_alpha(pose.alpha);
    if (Transform* t = transform()) t->localScale = pose.scale;
    if (auto* rt = dynamic_cast<RectTransform*>(transform())) rt->set_anchoredPosition(pose.position);
}

void UIView::CaptureShownPose() {
    shown_ = CurrentPose();
    // Only scale and position are taken from the object; a group still transparent at this moment
    // must not become the resting alpha.
    shown_.alpha = 1;
    shownKnown_ = true;
}

void UIView::SetInteractive(bool interactive) {
    if (CanvasGroup* g = EnsureGroup()) {
        const bool changed = g->interactable != interactive;
        g->interactable = interactive;
        g->blocksRaycasts = interactive;
        // Controls made while the view was hidden wear their disabled look
        // until told; a view shown again must not look switched off.
        if (changed)
            for (auto* s : gameObject()->GetComponentsInChildren<Selectable>(true)) s->OnCanvasGroupChanged();
    }
}

void UIView::StopAnimation() {
    // Makes the completion callback of an earlier run stale; Animate reads the new serial after
    // calling this.
    ++animationSerial_;
    Tweens::Kill(static_cast<const Object*>(this));
}

void UIView::Animate(const Pose& from, const Pose& to, const ViewAnimation& animation, bool showing) {
    StopAnimation();
    const std::uint64_t serial = animationSerial_;
    progress_ = 0;
    // Put in place at once, so the start pose also covers the delay before the tween moves.
    ApplyPose(from);
    // One tween drives the whole pose, so the animation ends in one place.
    Tweens::To<float>([this] { return progress_; },
                      [this, from, to](float p) {
                          progress_ = p;
                          Pose now;
                          now.alpha = Lerp(from.alpha, to.alpha, p);
                          now.scale = Vec3::Lerp(from.scale, to.scale, p);
                          now.position = Vec2::Lerp(from.position, to.position, p);
                          ApplyPose(now);
                      },
                      1.0f, animation.duration)
        ->SetEase(animation.ease)
        ->SetDelay(animation.delay)
        ->SetUpdate(useUnscaledTime)
        ->SetTarget(static_cast<const Object*>(this))
        ->OnComplete([this, serial, showing, to] {
            if (serial != animationSerial_) return;
            ApplyPose(to);
            if (showing) {
                // The state is settled before the event, so a listener may call Hide() straight
                // away and it is not refused.
                state_ = State::Shown;
                onShowFinished.Invoke();
            } else {
                state_ = State::Hidden;
                // Hidden is invisible whatever the hide animation looked like.
                if (CanvasGroup* g = EnsureGroup()) g->set_alpha(0);
                onHideFinished.Invoke();
            }
        });
}

void UIView::Show() {
    if (state_ == State::Shown || state_ == State::Showing) return;
    if (!shownKnown_) CaptureShownPose();
    // A show that interrupts a hide starts where the view stands, say at alpha 0.4, rather than
    // jumping to the hidden pose.
    Pose from = state_ == State::Hidden ? HiddenPose(showAnimation) : CurrentPose();
    state_ = State::Showing;
    SetInteractive(true);
    Animate(from, shown_, showAnimation, true);
    onShowStart.Invoke();
}

void UIView::Hide() {
    if (state_ == State::Hidden || state_ == State::Hiding) return;
    // Picks up a move or rescale done while shown. During Showing the pose is only partway, so the
    // earlier capture is kept.
    if (state_ == State::Shown) CaptureShownPose();
    Pose from = CurrentPose();
    state_ = State::Hiding;
    // No clicks on a view that is going away.
    SetInteractive(false);
    Animate(from, HiddenPose(hideAnimation), hideAnimation, false);
    onHideStart.Invoke();
}

void UIView::SetVisible(bool visible) {
    if (state_ == State::Shown || !shownKnown_) CaptureShownPose();
    StopAnimation();
    Pose pose = shown_;
    // Only alpha marks hidden here; scale and position stay at rest until Show applies its own
    // start pose.
    if (!visible) pose.alpha = 0;
    ApplyPose(pose);
    SetInteractive(visible);
    state_ = visible ? State::Shown : State::Hidden;
}

}  // namespace engine
