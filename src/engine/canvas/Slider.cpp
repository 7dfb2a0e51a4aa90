/*
 * Turns pointer input into a clamped number and shows it by moving the anchors of child
 * rectangles, for a slider and for a scroll bar. In both, a drag is mapped to the local space of a
 * track, becomes a 0..1 position and goes through Set, which stores it, calls UpdateVisuals and
 * then raises onValueChanged. The grab offset links the pointer events: it is set when a press or
 * drag begins and read by UpdateDrag on later moves. Direction is reduced to an axis index and a
 * reverse flag, so the layout and pointer code serves the four directions.
 */
#include "engine/canvas/Slider.h"

#include <cmath>

#include "engine/canvas/Image.h"
#include "engine/canvas/RectTransform.h"
#include "engine/core/GameObject.h"

namespace engine {
namespace {

float Get(Vec2 v, int axis) { return axis == 0 ? v.x : v.y; }
void SetAxis(Vec2& v, int axis, float value) { (axis == 0 ? v.x : v.y) = value; }

RectTransform* ParentRectOf(RectTransform* rt) { return rt ? rt->parentRect() : nullptr; }

}  // namespace

// Slider

int Slider::axis() const {
    return direction_ == Direction::LeftToRight || direction_ == Direction::RightToLeft ? 0 : 1;
}

bool Slider::reverse() const { return direction_ == Direction::RightToLeft || direction_ == Direction::TopToBottom; }

void Slider::set_direction(Direction d) {
    direction_ = d;
    UpdateVisuals();
}

void Slider::set_minValue(float v) {
    if (!std::isfinite(v) || min_ == v) return;
    min_ = v;
    Set(value_, true);
    // Set returns early when the value still fits, yet its share of the range has changed, so the
    // visuals are refreshed here too. With range 0..10 and value 5, raising the minimum to 2 moves
    // the normalized value from 0.5 to 0.375.
    UpdateVisuals();
}

void Slider::set_maxValue(float v) {
    if (!std::isfinite(v) || max_ == v) return;
    max_ = v;
    Set(value_, true);
    UpdateVisuals();
}

void Slider::set_wholeNumbers(bool v) {
    if (whole_ == v) return;
    whole_ = v;
    Set(value_, true);
    UpdateVisuals();
}

// Non-finite input falls back to min_. The bounds are sorted first, so a range with min_ above
// max_ still clamps.
float Slider::ClampValue(float v) const {
    if (!std::isfinite(v)) v = min_;
    float lo = std::fmin(min_, max_), hi = std::fmax(min_, max_);
    v = Clamp(v, lo, hi);
    if (whole_) v = std::round(v);
    return v;
}

void Slider::Set(float v, bool sendCallback) {
    float next = ClampValue(v);
    // An unchanged value stops here, so a listener that sets the same value again does not cause
    // endless calls. Otherwise the value and the visuals are in place before listeners run.
    if (value_ == next) return;
    value_ = next;
    UpdateVisuals();
    if (sendCallback) onValueChanged.Invoke(value_);
}

float Slider::normalizedValue() const {
    if (Approximately(min_, max_)) return 0;
    // A range that runs downwards works as well: min_ 10, max_ 0 and value 7.5 give -2.5 / -10 =
    // 0.25.
    return Clamp01((value_ - min_) / (max_ - min_));
}

void Slider::set_normalizedValue(float v) { set_value(Lerp(min_, max_, Clamp01(v))); }

void Slider::UpdateVisuals() {
    int a = axis();
    float n = normalizedValue();
    if (RectTransform* fill = fillRect.Get()) {
        auto* image = fill->GetComponent<Image>();
        if (image && image->type() == Image::Type::Filled) {
            image->set_fillAmount(n);
        } else {
            Vec2 amin{0, 0}, amax{1, 1};
            // A reversed fill grows from the far end: n = 0.3 gives anchors 0.7..1 instead of
            // 0..0.3.
            if (reverse()) SetAxis(amin, a, 1 - n);
            else SetAxis(amax, a, n);
            fill->SetAnchors(amin, amax);
        }
    }
    if (RectTransform* handle = handleRect.Get()) {
        Vec2 amin{0, 0}, amax{1, 1};
        float p = reverse() ? 1 - n : n;
        // Equal anchors on the axis pin the handle to one point of its parent, while on the other
        // axis they span it.
        SetAxis(amin, a, p);
        SetAxis(amax, a, p);
        handle->SetAnchors(amin, amax);
    }
}

RectTransform* Slider::ClickRect() const {
    if (RectTransform* p = ParentRectOf(handleRect.Get())) return p;
    return ParentRectOf(fillRect.Get());
}

void Slider::UpdateDrag(const PointerEventData& e) {
    RectTransform* click = ClickRect();
    if (!click) return;
    Rect r = click->rect();
    float length = Get(r.size(), axis());
    // The negated test refuses a NaN length along with zero and negative ones.
    if (!(length > 0)) return;
    Vec2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(*click, e.position, local)) return;
    // Moves the origin from the pivot to the rectangle's lower corner. With r.x = -50, width 100
    // and a local x of 25 the position is 75, so v is 0.75, or 0.25 once reversed.
    local -= Vec2(r.x, r.y);
    float v = Clamp01(Get(local - offset_, axis()) / length);
    set_normalizedValue(reverse() ? 1 - v : v);
}

void Slider::OnPointerDown(PointerEventData& e) {
    if (!IsActive() || !IsInteractable() || e.button != PointerButton::Left) return;
    Selectable::OnPointerDown(e);
    // Cleared on each accepted press, so that a press on the track does not reuse the offset of an
    // earlier grab.
    offset_ = Vec2();
    RectTransform* handle = handleRect.Get();
    if (handle && RectTransformUtility::RectangleContainsScreenPoint(*handle, e.position)) {
        // Grabbing the handle keeps it under the finger where it was held.
        Vec2 local;
        if (RectTransformUtility::ScreenPointToLocalPointInRectangle(*handle, e.position, local))
            offset_ = local - handle->rect().center();
    } else {
        UpdateDrag(e);
    }
}

void Slider::OnDrag(PointerEventData& e) {
    if (!IsActive() || !IsInteractable() || e.button != PointerButton::Left) return;
    UpdateDrag(e);
}

void Slider::OnInitializePotentialDrag(PointerEventData& e) { e.useDragThreshold = false; }

void Slider::OnEnable() {
    Selectable::OnEnable();
    // Assigned directly rather than through Set, so this step raises no onValueChanged.
    value_ = ClampValue(value_);
    UpdateVisuals();
}

void Slider::RemapReferences(const ReferenceMap& map) {
    Selectable::RemapReferences(map);
    RemapReference(fillRect, map);
    RemapReference(handleRect, map);
}

// Fields are written directly, so no callback runs. The copy's references are those of the source
// until RemapReferences is applied to it.
std::unique_ptr<Component> Slider::Clone() const {
    auto s = std::make_unique<Slider>();
    CopySelectableTo(*s);
    s->fillRect = fillRect;
    s->handleRect = handleRect;
    s->direction_ = direction_;
    s->min_ = min_;
    s->max_ = max_;
    s->whole_ = whole_;
    s->value_ = value_;
    return s;
}

// Scrollbar

int Scrollbar::axis() const {
    return direction_ == Direction::LeftToRight || direction_ == Direction::RightToLeft ? 0 : 1;
}

bool Scrollbar::reverse() const { return direction_ == Direction::RightToLeft || direction_ == Direction::TopToBottom; }

void Scrollbar::set_direction(Direction d) {
    direction_ = d;
    UpdateVisuals();
}

// value_ keeps the unsnapped position; rounding happens on reading. With 5 steps, 0.3 becomes
// round(1.2) / 4 = 0.25. Step counts of 0 and 1 mean no snapping.
float Scrollbar::value() const {
    float v = value_;
    if (steps_ > 1) v = std::round(v * static_cast<float>(steps_ - 1)) / static_cast<float>(steps_ - 1);
    return v;
}

void Scrollbar::Set(float v, bool sendCallback) {
    if (!std::isfinite(v)) return;
    float before = value();
    value_ = Clamp01(v);
    // Snapped values are compared, so a move within one step is stored but raises no event.
    if (before == value()) return;
    UpdateVisuals();
    if (sendCallback) onValueChanged.Invoke(value());
}

void Scrollbar::set_size(float v) {
    if (!std::isfinite(v)) return;
    v = Clamp01(v);
    if (size_ == v) return;
    size_ = v;
    UpdateVisuals();
}

void Scrollbar::set_numberOfSteps(int v) {
    v = std::max(0, v);
    if (steps_ == v) return;
    steps_ = v;
    Set(value_, true);
    UpdateVisuals();
}

void Scrollbar::UpdateVisuals() {
    RectTransform* handle = handleRect.Get();
    if (!handle) return;
    int a = axis();
    // The handle covers size_ of the track, so its near edge can travel only the rest. Size 0.2
    // and value 0.25 give movement 0.2 and anchors 0.2..0.4, or 0.6..0.8 when reversed.
    float movement = Clamp01(value()) * (1 - size_);
    Vec2 amin{0, 0}, amax{1, 1};
    if (reverse()) {
        SetAxis(amin, a, 1 - movement - size_);
        SetAxis(amax, a, 1 - movement);
    } else {
        SetAxis(amin, a, movement);
        SetAxis(amax, a, movement + size_);
    }
    handle->SetAnchors(amin, amax);
}

RectTransform* Scrollbar::ContainerRect() const { return ParentRectOf(handleRect.Get()); }

void Scrollbar::UpdateDrag(const PointerEventData& e) {
    RectTransform* container = ContainerRect();
    RectTransform* handle = handleRect.Get();
    if (!container || !handle) return;
    Vec2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(*container, e.position, local)) return;
    Rect r = container->rect();
    int a = axis();
    Vec2 handleCenter = local - offset_ - Vec2(r.x, r.y);
    float handleLength = Get(r.size(), a) * size_;
    // The value is the near edge's share of the free track. On a track of 200 with size 0.2 the
    // handle is 40 long and 160 remain; a centre at 100 puts the edge at 80, so v is 0.5. Set
    // clamps positions past the ends.
    float corner = Get(handleCenter, a) - handleLength * 0.5f;
    float remaining = Get(r.size(), a) * (1 - size_);
    if (remaining <= 0) return;
    float v = corner / remaining;
    set_value(reverse() ? 1 - v : v);
}

void Scrollbar::OnPointerDown(PointerEventData& e) {
    if (!IsActive() || !IsInteractable() || e.button != PointerButton::Left) return;
    Selectable::OnPointerDown(e);
    RectTransform* handle = handleRect.Get();
    if (!handle || RectTransformUtility::RectangleContainsScreenPoint(*handle, e.position)) return;
    // A press on the track beside the handle pages towards the pointer.
    Vec2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(*handle, e.position, local)) return;
    float side = Get(local, axis()) < Get(handle->rect().center(), axis()) ? -1.0f : 1.0f;
    if (reverse()) side = -side;
    float page = size_ > 0 ? size_ : 0.1f;
    // One page is the handle's own share: size 0.2 at value 0.5 goes to 0.7 or 0.3.
    set_value(value_ + side * page);
}

void Scrollbar::OnBeginDrag(PointerEventData& e) {
    offset_ = Vec2();
    RectTransform* handle = handleRect.Get();
    if (!handle || !IsActive() || !IsInteractable()) return;
    // Tests pressPosition because the pointer may already have left the held point when the drag
    // begins.
    if (RectTransformUtility::RectangleContainsScreenPoint(*handle, e.pressPosition)) {
        Vec2 local;
        if (RectTransformUtility::ScreenPointToLocalPointInRectangle(*handle, e.pressPosition, local))
            offset_ = local - handle->rect().center();
    }
}

void Scrollbar::OnDrag(PointerEventData& e) {
    if (!IsActive() || !IsInteractable() || e.button != PointerButton::Left) return;
    UpdateDrag(e);
}

void Scrollbar::OnInitializePotentialDrag(PointerEventData& e) { e.useDragThreshold = false; }

void Scrollbar::OnEnable() {
    Selectable::OnEnable();
    UpdateVisuals();
}

void Scrollbar::RemapReferences(const ReferenceMap& map) {
    Selectable::RemapReferences(map);
    RemapReference(handleRect, map);
}

std::unique_ptr<Component> Scrollbar::Clone() const {
    auto s = std::make_unique<Scrollbar>();
    CopySelectableTo(*s);
    s->handleRect = handleRect;
    s->direction_ = direction_;
    s->value_ = value_;
    s->size_ = size_;
    s->steps_ = steps_;
    return s;
}

}  // namespace engine
