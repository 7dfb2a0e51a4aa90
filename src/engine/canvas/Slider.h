#pragma once

#include "engine/canvas/Selectable.h"
#include "engine/canvas/UiEvent.h"

namespace engine {

class RectTransform;
class Image;

// A value between minValue and maxValue (whole numbers only when
// wholeNumbers), shown by stretching fillRect and placing handleRect along
// their parents. Pressing or dragging on the slider sets the value from the
// pointer's place along the handle's (else the fill's) parent; grabbing the
// handle keeps the grab offset. onValueChanged is raised on every change
// unless set with SetValueWithoutNotify.
class Slider : public Selectable, public IDragHandler, public IInitializePotentialDragHandler {
public:
    enum class Direction { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

    Weak<RectTransform> fillRect;
    Weak<RectTransform> handleRect;
    UiEvent<float> onValueChanged;

    Direction direction() const { return direction_; }
    void set_direction(Direction d);
    float minValue() const { return min_; }
    void set_minValue(float v);
    float maxValue() const { return max_; }
    void set_maxValue(float v);
    bool wholeNumbers() const { return whole_; }
    void set_wholeNumbers(bool v);

    float value() const { return value_; }
    void set_value(float v) { Set(v, true); }
    void SetValueWithoutNotify(float v) { Set(v, false); }
    // 0..1 between min and max (0 when they are equal).
    float normalizedValue() const;
    void set_normalizedValue(float v);

    // Places the fill and the handle for the current value.
    void UpdateVisuals();

    void OnPointerDown(PointerEventData& eventData) override;
    void OnDrag(PointerEventData& eventData) override;
    void OnInitializePotentialDrag(PointerEventData& eventData) override;

    void OnEnable() override;
    void RemapReferences(const ReferenceMap& map) override;
    std::unique_ptr<Component> Clone() const override;

private:
    void Set(float v, bool sendCallback);
    float ClampValue(float v) const;
    int axis() const;
    bool reverse() const;
    RectTransform* ClickRect() const;
    void UpdateDrag(const PointerEventData& eventData);

    Direction direction_ = Direction::LeftToRight;
    float min_ = 0;
    float max_ = 1;
    bool whole_ = false;
    float value_ = 0;
    Vec2 offset_{};
};

// A handle of `size` (share of the track) at `value` (0..1) along its
// parent: the scroll bar of a scroll view. Dragging the handle moves the
// value; pressing the track beside the handle moves it by one page.
// numberOfSteps > 1 snaps the value to that many steps.
class Scrollbar : public Selectable, public IBeginDragHandler, public IDragHandler, public IInitializePotentialDragHandler {
public:
    using Direction = Slider::Direction;

    Weak<RectTransform> handleRect;
    UiEvent<float> onValueChanged;

    Direction direction() const { return direction_; }
    void set_direction(Direction d);
    float value() const;
    void set_value(float v) { Set(v, true); }
    void SetValueWithoutNotify(float v) { Set(v, false); }
    float size() const { return size_; }
    void set_size(float v);
    int numberOfSteps() const { return steps_; }
    void set_numberOfSteps(int v);

    void UpdateVisuals();

    void OnPointerDown(PointerEventData& eventData) override;
    void OnBeginDrag(PointerEventData& eventData) override;
    void OnDrag(PointerEventData& eventData) override;
    void OnInitializePotentialDrag(PointerEventData& eventData) override;

    void OnEnable() override;
    void RemapReferences(const ReferenceMap& map) override;
    std::unique_ptr<Component> Clone() const override;

private:
    void Set(float v, bool sendCallback);
    int axis() const;
    bool reverse() const;
    RectTransform* ContainerRect() const;
    void UpdateDrag(const PointerEventData& eventData);

    Direction direction_ = Direction::LeftToRight;
    float value_ = 0;
    float size_ = 0.2f;
    int steps_ = 0;
    Vec2 offset_{};
};

}  // namespace engine
