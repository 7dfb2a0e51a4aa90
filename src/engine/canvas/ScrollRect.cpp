/*
 * Moves a content rectangle inside a view from four inputs: drags, the wheel, scrollbars and its
 * own motion over time. Pointer handlers and scrollbar listeners place the content at once, while
 * LateUpdate adds spring and inertia and then reports changes to the scrollbars and
 * onValueChanged. The calculations share viewBounds_ and contentBounds_, a cache in the view's
 * space that UpdateBounds must refresh before CalculateOffset or the scrollbar code reads it.
 * Velocity is measured during a drag and used up after it ends.
 */
#include "engine/canvas/ScrollRect.h"

#include <cmath>
#include <limits>

#include "engine/canvas/FastCast.h"
#include "engine/canvas/Layout.h"
#include "engine/canvas/RectTransform.h"
#include "engine/canvas/Slider.h"
#include "engine/core/App.h"
#include "engine/core/GameObject.h"

namespace engine {
namespace {

float Get(Vec2 v, int axis) { return axis == 0 ? v.x : v.y; }
void Set(Vec2& v, int axis, float value) { (axis == 0 ? v.x : v.y) = value; }
float MinOf(const Rect& r, int axis) { return axis == 0 ? r.xMin() : r.yMin(); }
float MaxOf(const Rect& r, int axis) { return axis == 0 ? r.xMax() : r.yMax(); }
float SizeOf(const Rect& r, int axis) { return axis == 0 ? r.width : r.height; }

// Turns a pull past the edge into the smaller distance shown, which approaches viewSize but never
// exceeds it. With a view of 200, a pull of 100 gives (1 - 1 / 1.275) * 200, about 43. The sign of
// the pull is kept, and an empty view gives 0 instead of a division by zero.
float RubberDelta(float overStretching, float viewSize) {
    if (viewSize <= 0) return 0;
    return (1 - 1 / (std::fabs(overStretching) * 0.55f / viewSize + 1)) * viewSize * (overStretching < 0 ? -1.0f : 1.0f);
}

}  // namespace

float SmoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed, float deltaTime) {
    // The floor keeps omega finite when the smooth time is zero or negative.
    smoothTime = std::fmax(0.0001f, smoothTime);
    float omega = 2 / smoothTime;
    float x = omega * deltaTime;
    float exp = 1 / (1 + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    float originalTo = target;
    float maxChange = maxSpeed * smoothTime;
    // Limits the distance covered by moving the working target closer, which is why the real one
    // is kept in originalTo. With an infinite maxSpeed nothing is limited.
    change = Clamp(change, -maxChange, maxChange);
    target = current - change;
    float temp = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * temp) * exp;
    float output = target + (change + temp) * exp;
    // Never overshoot the target.
    if ((originalTo - current > 0) == (output > originalTo)) {
        output = originalTo;
        velocity = deltaTime > 0 ? (output - originalTo) / deltaTime : 0;
    }
    return output;
}

RectTransform* ScrollRect::viewRect() const {
    if (RectTransform* v = viewport_.Get()) return v;
    return FastCast<RectTransform>(transform());
}

void ScrollRect::set_horizontalScrollbar(Scrollbar* bar) {
    HookScrollbars(false);
    hScrollbar_.Reset(bar);
    if (isActiveAndEnabled()) HookScrollbars(true);
}

void ScrollRect::set_verticalScrollbar(Scrollbar* bar) {
    HookScrollbars(false);
    vScrollbar_.Reset(bar);
    if (isActiveAndEnabled()) HookScrollbars(true);
}

// Removes the old listeners before adding new ones, so repeated calls never hook a bar twice. An
// id belongs to the bar that issued it, so callers unhook before they replace a bar. The listeners
// capture this, so they must also be gone before the object is destroyed.
void ScrollRect::HookScrollbars(bool hook) {
    if (Scrollbar* h = hScrollbar_.Get()) {
        if (hListener_) h->onValueChanged.RemoveListener(hListener_);
        hListener_ = 0;
        if (hook) hListener_ = h->onValueChanged.AddListener([this](float v) { SetNormalizedPosition(v, 0); });
    }
    if (Scrollbar* v = vScrollbar_.Get()) {
        if (vListener_) v->onValueChanged.RemoveListener(vListener_);
        vListener_ = 0;
        if (hook) vListener_ = v->onValueChanged.AddListener([this](float val) { SetNormalizedPosition(val, 1); });
    }
}

void ScrollRect::UpdateBounds() const {
    RectTransform* view = viewRect();
    RectTransform* c = content_.Get();
    if (!view) return;
    viewBounds_ = view->rect();
    if (!c) {
        contentBounds_ = Rect();
        return;
    }
    // Content corners in the view's space.
    std::array<Vec3, 4> corners;
    c->GetWorldCorners(corners);
    // Corners go through world space because content and view may have different parents, scales
    // or rotations. For rotated content the result is the box around its corners.
    Affine2D toView = view->WorldToLocal();
    float x0 = std::numeric_limits<float>::max(), y0 = x0, x1 = -x0, y1 = -x0;
    for (auto& p : corners) {
        Vec2 q = toView.Apply(p.xy());
        x0 = std::fmin(x0, q.x);
        x1 = std::fmax(x1, q.x);
        y0 = std::fmin(y0, q.y);
        y1 = std::fmax(y1, q.y);
    }
    Rect b(x0, y0, x1 - x0, y1 - y0);
    // Content smaller than the view counts as view-sized, placed by its pivot.
    Vec2 pivot = c->pivot();
    for (int axis = 0; axis < 2; ++axis) {
        float excess = SizeOf(viewBounds_, axis) - SizeOf(b, axis);
        if (excess > 0) {
            // Growing around the pivot keeps the pivot's side in place. With a view of 200 and
            // content from 0 to 100, pivot 0 gives centre 50 + 50 = 100 and bounds 0 to 200, while
            // pivot 1 gives centre 0 and bounds -100 to 100.
            float centre = (axis == 0 ? b.center().x : b.center().y) - excess * (Get(pivot, axis) - 0.5f);
            float size = SizeOf(viewBounds_, axis);
            if (axis == 0) {
                b.x = centre - size / 2;
                b.width = size;
            } else {
                b.y = centre - size / 2;
                b.height = size;
            }
        }
    }
    contentBounds_ = b;
}

Rect ScrollRect::viewBounds() const {
    UpdateBounds();
    return viewBounds_;
}

Rect ScrollRect::contentBounds() const {
    UpdateBounds();
    return contentBounds_;
}

// Returns the correction that closes any gap between content and view edges once the content has
// moved by delta; zero means no correction is needed. With a view from 0 to 200 and content from
// 30 to 430, minOffset is -30, so the content must go back 30 to the left. It reads the cached
// bounds, so these must match the content's present position. Locked axes and Unrestricted
// movement give zero.
Vec2 ScrollRect::CalculateOffset(Vec2 delta) const {
    Vec2 offset;
    if (movementType == MovementType::Unrestricted) return offset;
    for (int axis = 0; axis < 2; ++axis) {
        if (axis == 0 ? !horizontal : !vertical) continue;
        float min = MinOf(contentBounds_, axis) + Get(delta, axis);
        float max = MaxOf(contentBounds_, axis) + Get(delta, axis);
        float maxOffset = MaxOf(viewBounds_, axis) - max;
        float minOffset = MinOf(viewBounds_, axis) - min;
        // When both edges are off, the left edge wins horizontally and the top edge wins
        // vertically. The small tolerance keeps rounding noise from counting as a gap.
        if (axis == 0) {
            if (minOffset < -0.001f) offset.x = minOffset;
            else if (maxOffset > 0.001f) offset.x = maxOffset;
        } else {
            if (maxOffset > 0.001f) offset.y = maxOffset;
            else if (minOffset < -0.001f) offset.y = minOffset;
        }
    }
    return offset;
}

// Locked axes keep their present value, whatever the caller asks for. The bounds are refreshed
// after a move, so later code in the same frame sees the new place.
void ScrollRect::SetContentAnchoredPosition(Vec2 position) {
    RectTransform* c = content_.Get();
    if (!c) return;
    Vec2 current = c->anchoredPosition();
    if (!horizontal) position.x = current.x;
    if (!vertical) position.y = current.y;
    if (position != current) {
        c->set_anchoredPosition(position);
        UpdateBounds();
    }
}

// The share of the hidden width that lies left of the view: with a view from 0 to 200 and content
// from -100 to 300, it is 100 / 200 = 0.5. Content that fits has no hidden width to divide by, so
// the answer is then just 0 or 1. Pulled past an edge, the result can leave the range 0 to 1.
float ScrollRect::horizontalNormalizedPosition() const {
    UpdateBounds();
    if (contentBounds_.width <= viewBounds_.width || Approximately(contentBounds_.width, viewBounds_.width))
        return viewBounds_.xMin() > contentBounds_.xMin() ? 1.0f : 0.0f;
    return (viewBounds_.xMin() - contentBounds_.xMin()) / (contentBounds_.width - viewBounds_.width);
}

float ScrollRect::verticalNormalizedPosition() const {
    UpdateBounds();
    if (contentBounds_.height <= viewBounds_.height || Approximately(contentBounds_.height, viewBounds_.height))
        return viewBounds_.yMin() > contentBounds_.yMin() ? 1.0f : 0.0f;
    return (viewBounds_.yMin() - contentBounds_.yMin()) / (contentBounds_.height - viewBounds_.height);
}

void ScrollRect::set_normalizedPosition(Vec2 p) {
    SetNormalizedPosition(p.x, 0);
    SetNormalizedPosition(p.y, 1);
}

// Inverts the getters: finds where the content's lower edge must lie, then shifts the anchored
// position by the difference. With a view starting at 0 and 200 hidden, 0.5 puts that edge at
// -100. The value is not clamped, so numbers outside 0 to 1 place the content past its edges. NaN
// and infinity are ignored, as they would spoil the position for good.
void ScrollRect::SetNormalizedPosition(float value, int axis) {
    RectTransform* c = content_.Get();
    if (!c || !std::isfinite(value)) return;
    UpdateBounds();
    float hidden = SizeOf(contentBounds_, axis) - SizeOf(viewBounds_, axis);
    float contentMin = MinOf(viewBounds_, axis) - value * hidden;
    Vec2 ap = c->anchoredPosition();
    float next = Get(ap, axis) + contentMin - MinOf(contentBounds_, axis);
    // Tiny differences are skipped, so a scrollbar repeating the current value does not stop the
    // motion. A real jump clears this axis's velocity, or inertia would carry the content away
    // from the requested place.
    if (std::fabs(Get(ap, axis) - next) > 0.01f) {
        Set(ap, axis, next);
        c->set_anchoredPosition(ap);
        Set(velocity_, axis, 0);
        UpdateBounds();
    }
}

void ScrollRect::OnInitializePotentialDrag(PointerEventData& e) {
    if (e.button != PointerButton::Left) return;
    // Halts content that is still gliding before the drag itself starts.
    velocity_ = Vec2();
}

void ScrollRect::OnBeginDrag(PointerEventData& e) {
    if (e.button != PointerButton::Left || !isActiveAndEnabled()) return;
    RectTransform* view = viewRect();
    RectTransform* c = content_.Get();
    if (!view || !c) return;
    UpdateBounds();
    // The start point is kept in the view's space, which does not move with the content. If it
    // cannot be converted, no drag begins and OnDrag ignores the events that follow.
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(*view, e.position, pointerStartLocal_)) return;
    contentStartPosition_ = c->anchoredPosition();
    dragging_ = true;
}

void ScrollRect::OnDrag(PointerEventData& e) {
    if (!dragging_ || e.button != PointerButton::Left || !isActiveAndEnabled()) return;
    RectTransform* view = viewRect();
    RectTransform* c = content_.Get();
    if (!view || !c) return;
    Vec2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(*view, e.position, local)) return;
    UpdateBounds();
    // Measured from the start of the drag, not from the last event, so neither rounding nor the
    // rubber resistance builds up over many events.
    Vec2 position = contentStartPosition_ + (local - pointerStartLocal_);
    // The cached bounds describe the content where it is now, so the proposed position is passed
    // as a difference from that.
    Vec2 offset = CalculateOffset(position - c->anchoredPosition());
    // This puts the content exactly on the edge, which is all Clamped needs. Elastic then gives
    // part of the pull back: 100 too far in a view of 200 has offset -100, returns to the edge,
    // and ends about 43 beyond it.
    position += offset;
    if (movementType == MovementType::Elastic) {
        // Pulled past the edge: the further, the harder.
        if (offset.x != 0) position.x -= RubberDelta(offset.x, viewBounds_.width);
        if (offset.y != 0) position.y -= RubberDelta(offset.y, viewBounds_.height);
    }
    SetContentAnchoredPosition(position);
}

void ScrollRect::OnEndDrag(PointerEventData& e) {
    if (e.button != PointerButton::Left) return;
    // The velocity is left as it is, because inertia in LateUpdate starts from it.
    dragging_ = false;
}

void ScrollRect::OnScroll(PointerEventData& e) {
    RectTransform* c = content_.Get();
    if (!isActiveAndEnabled() || !c) return;
    UpdateBounds();
    Vec2 delta = e.scrollDelta;
    // Wheel up shows what is above: the content moves down.
    delta.y *= -1;
    // A view that scrolls along one axis takes the stronger wheel direction for it, so a sideways
    // wheel also moves a vertical list.
    if (vertical && !horizontal) {
        if (std::fabs(delta.x) > std::fabs(delta.y)) delta.y = delta.x;
        delta.x = 0;
    }
    if (horizontal && !vertical) {
        if (std::fabs(delta.y) > std::fabs(delta.x)) delta.x = delta.y;
        delta.y = 0;
    }
    Vec2 position = c->anchoredPosition() + delta * scrollSensitivity;
    // Only Clamped is corrected at once. Elastic may pass the edge here and is sprung back by
    // LateUpdate.
    if (movementType == MovementType::Clamped) position += CalculateOffset(position - c->anchoredPosition());
    SetContentAnchoredPosition(position);
    UpdateBounds();
    // Makes the next LateUpdate spring back three times more slowly, so the spring does not fight
    // the wheel; that call then clears the flag.
    scrolling_ = true;
}

void ScrollRect::LateUpdate() {
    RectTransform* c = content_.Get();
    if (!c) return;
    UpdateBounds();
    App* app = App::Current();
    // Without an app the step is 0: nothing moves, but changes made elsewhere are still reported
    // below.
    float dt = app ? app->time().unscaledDeltaTime : 0;
    Vec2 offset = CalculateOffset(Vec2());
    if (dt > 0) {
        if (!dragging_ && (offset != Vec2() || velocity_ != Vec2())) {
            Vec2 position = c->anchoredPosition();
            for (int axis = 0; axis < 2; ++axis) {
                float v = Get(velocity_, axis);
                // The spring takes over from inertia on an axis that is out of bounds, and it
                // works even with inertia off. Each axis is decided separately.
                if (movementType == MovementType::Elastic && Get(offset, axis) != 0) {
                    float smoothTime = scrolling_ ? elasticity * 3 : elasticity;
                    float p = Get(c->anchoredPosition(), axis);
                    Set(position, axis,
                        SmoothDamp(p, p + Get(offset, axis), v, smoothTime, std::numeric_limits<float>::infinity(), dt));
                    if (std::fabs(v) < 1) v = 0;
                } else if (inertia) {
                    // Raising the rate to the power dt makes the slowdown independent of the frame
                    // rate: at 0.135, a speed of 1000 falls to 135 after one second however many
                    // frames it took. Speeds below 1 are cut to 0, since the decay alone would
                    // never end.
                    v *= std::pow(decelerationRate, dt);
                    if (std::fabs(v) < 1) v = 0;
                    Set(position, axis, Get(position, axis) + v * dt);
                } else {
                    v = 0;
                }
                Set(velocity_, axis, v);
            }
            if (movementType == MovementType::Clamped) {
                offset = CalculateOffset(position - c->anchoredPosition());
                position += offset;
            }
            SetContentAnchoredPosition(position);
        }
        if (dragging_ && inertia) {
            // The drag's speed is the distance since the last recorded position, so this must run
            // before UpdatePrevData. Blending smooths uneven pointer events: a frame of 0.02 s
            // takes 20% of the fresh speed.
            Vec2 fresh = (c->anchoredPosition() - prevPosition_) / dt;
            velocity_ = Vec2::Lerp(velocity_, fresh, Clamp01(dt * 10));
        }
    }
    // The first pass always reports, as there is nothing to compare with yet.
    if (!hasPrev_ || viewBounds_ != prevViewBounds_ || contentBounds_ != prevContentBounds_ ||
        c->anchoredPosition() != prevPosition_) {
        UpdateScrollbars(offset);
        onValueChanged.Invoke(normalizedPosition());
        UpdatePrevData();
    }
    scrolling_ = false;
}

void ScrollRect::UpdateScrollbars(Vec2 offset) {
    if (Scrollbar* h = hScrollbar_.Get()) {
        // The handle shows the visible share of the content and shrinks while it is pulled past an
        // edge: view 200 and content 400 give 0.5, or 0.4 when 40 past.
        h->set_size(contentBounds_.width > 0 ? Clamp01((viewBounds_.width - std::fabs(offset.x)) / contentBounds_.width) : 1);
        // Set without notifying, because the bar's own listener would send the value straight back
        // into SetNormalizedPosition.
        h->SetValueWithoutNotify(horizontalNormalizedPosition());
    }
    if (Scrollbar* v = vScrollbar_.Get()) {
        v->set_size(contentBounds_.height > 0 ? Clamp01((viewBounds_.height - std::fabs(offset.y)) / contentBounds_.height)
                                              : 1);
        v->SetValueWithoutNotify(verticalNormalizedPosition());
    }
}

void ScrollRect::UpdatePrevData() {
    if (RectTransform* c = content_.Get()) prevPosition_ = c->anchoredPosition();
    prevViewBounds_ = viewBounds_;
    prevContentBounds_ = contentBounds_;
    hasPrev_ = true;
}

void ScrollRect::OnEnable() { HookScrollbars(true); }

void ScrollRect::OnDisable() {
    HookScrollbars(false);
    // A drag cut off here does not resume on enabling; a new OnBeginDrag is needed.
    dragging_ = false;
    velocity_ = Vec2();
}

void ScrollRect::RemapReferences(const ReferenceMap& map) {
    // Must come before the remapping, while the references still lead to the bars that hold the
    // listeners.
    HookScrollbars(false);
    RemapReference(content_, map);
    RemapReference(viewport_, map);
    RemapReference(hScrollbar_, map);
    RemapReference(vScrollbar_, map);
    if (isActiveAndEnabled()) HookScrollbars(true);
}

// Copies references and settings but no motion, drag or listener state. The references still point
// at the source's objects until RemapReferences replaces them.
std::unique_ptr<Component> ScrollRect::Clone() const {
    auto s = std::make_unique<ScrollRect>();
    s->content_ = content_;
    s->viewport_ = viewport_;
    s->hScrollbar_ = hScrollbar_;
    s->vScrollbar_ = vScrollbar_;
    s->horizontal = horizontal;
    s->vertical = vertical;
    s->movementType = movementType;
    s->elasticity = elasticity;
    s->inertia = inertia;
    s->decelerationRate = decelerationRate;
    s->scrollSensitivity = scrollSensitivity;
    s->set_enabled(enabled());
    return s;
}

}  // namespace engine
