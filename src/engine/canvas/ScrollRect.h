#pragma once

#include "engine/canvas/EventInterfaces.h"
#include "engine/canvas/UiClone.h"
#include "engine/canvas/UiEvent.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class RectTransform;
class Scrollbar;

// A scroll view: `content` moves inside `viewport` (this object's rect when
// unset) when dragged or scrolled with the wheel. Elastic lets the content
// be pulled past its edges and springs it back (elasticity is the spring's
// time); Clamped stops it at the edges; Unrestricted lets it go anywhere.
// With inertia the content keeps moving after a drag ends, slowing down by
// decelerationRate per second. Motion is stepped in LateUpdate with the
// unscaled frame time. normalizedPosition is (0,0) at the bottom left of
// the content and (1,1) at its top right; onValueChanged is raised with it
// whenever the content or the view moved or changed size.
class ScrollRect : public Component,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler,
                   public IScrollHandler,
                   public IReferenceOwner {
public:
    enum class MovementType { Unrestricted, Elastic, Clamped };

    RectTransform* content() const { return content_.Get(); }
    void set_content(RectTransform* rect) { content_.Reset(rect); }
    RectTransform* viewport() const { return viewport_.Get(); }
    void set_viewport(RectTransform* rect) { viewport_.Reset(rect); }
    // The viewport, or this object's rect.
    RectTransform* viewRect() const;

    Scrollbar* horizontalScrollbar() const { return hScrollbar_.Get(); }
    void set_horizontalScrollbar(Scrollbar* bar);
    Scrollbar* verticalScrollbar() const { return vScrollbar_.Get(); }
    void set_verticalScrollbar(Scrollbar* bar);

    bool horizontal = true;
    bool vertical = true;
    MovementType movementType = MovementType::Elastic;
    float elasticity = 0.1f;
    bool inertia = true;
    float decelerationRate = 0.135f;
    float scrollSensitivity = 1;
    UiEvent<Vec2> onValueChanged;

    Vec2 velocity() const { return velocity_; }
    void set_velocity(Vec2 v) { velocity_ = v; }
    void StopMovement() { velocity_ = Vec2(); }

    Vec2 normalizedPosition() const { return {horizontalNormalizedPosition(), verticalNormalizedPosition()}; }
    void set_normalizedPosition(Vec2 p);
    float horizontalNormalizedPosition() const;
    void set_horizontalNormalizedPosition(float v) { SetNormalizedPosition(v, 0); }
    float verticalNormalizedPosition() const;
    void set_verticalNormalizedPosition(float v) { SetNormalizedPosition(v, 1); }

    // Content and view rectangles in the view's space.
    Rect viewBounds() const;
    Rect contentBounds() const;
    bool isDragging() const { return dragging_; }

    void OnInitializePotentialDrag(PointerEventData& eventData) override;
    void OnBeginDrag(PointerEventData& eventData) override;
    void OnDrag(PointerEventData& eventData) override;
    void OnEndDrag(PointerEventData& eventData) override;
    void OnScroll(PointerEventData& eventData) override;

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override { HookScrollbars(false); }
    void LateUpdate() override;
    void RemapReferences(const ReferenceMap& map) override;
    std::unique_ptr<Component> Clone() const override;

protected:
    void SetContentAnchoredPosition(Vec2 position);
    void SetNormalizedPosition(float value, int axis);

private:
    void UpdateBounds() const;
    Vec2 CalculateOffset(Vec2 delta) const;
    void UpdateScrollbars(Vec2 offset);
    void UpdatePrevData();
    void HookScrollbars(bool hook);

    Weak<RectTransform> content_;
    Weak<RectTransform> viewport_;
    Weak<Scrollbar> hScrollbar_;
    Weak<Scrollbar> vScrollbar_;
    ListenerId hListener_ = 0;
    ListenerId vListener_ = 0;

    Vec2 velocity_{};
    bool dragging_ = false;
    bool scrolling_ = false;
    Vec2 pointerStartLocal_{};
    Vec2 contentStartPosition_{};
    mutable Rect viewBounds_{};
    mutable Rect contentBounds_{};
    Rect prevViewBounds_{};
    Rect prevContentBounds_{};
    Vec2 prevPosition_{};
    bool hasPrev_ = false;
};

// Critically damped spring step (used by the elastic scroll):
// moves `current` towards `target`, updating `velocity`.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed, float deltaTime);

}  // namespace engine
