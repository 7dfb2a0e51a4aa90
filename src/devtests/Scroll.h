#pragma once

// A vertical scroll view of its own: drags and wheel steps move a content
// rectangle inside a viewport, a release keeps it moving with a velocity
// that loses 13.5 % a frame in whole canvas units, and the content stays
// within its scroll range. Canvas y grows upward; the content's local y
// runs from 0 (its top in view) to the range.

#include <vector>

#include "engine/canvas/EventInterfaces.h"
#include "engine/canvas/UiEvent.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {
class Camera;
class RectTransform;
}  // namespace engine

namespace devtests {

class Scroll : public engine::Component,
               public engine::IPointerDownHandler,
               public engine::IDragHandler,
               public engine::IPointerUpHandler,
               public engine::IScrollHandler {
public:
    engine::Weak<engine::Camera> mainCamera;
    engine::Weak<engine::RectTransform> canvasRect;
    engine::Weak<engine::RectTransform> viewport, content;
    engine::Rect viewportOld, contentOld;
    std::vector<engine::Vec2> dragCoordinates;
    std::vector<float> offsets;
    int offsetsAveraged = 4;
    float offset = 0;
    float velocity = 0;
    bool changesMade = false;
    float decelration = 0.135f;
    float scrollSensitivity = 1;
    engine::UiEvent<> onValueChanged;

    void Awake() override;
    void LateUpdate() override;

    float verticalNormalizedPosition() const;
    void set_verticalNormalizedPosition(float value);
    float CaculateDeltaSize() const;
    void OffsetContent(float step);

    void OnPointerDown(engine::PointerEventData& eventData) override;
    void OnDrag(engine::PointerEventData& eventData) override;
    void OnPointerUp(engine::PointerEventData& eventData) override;
    void OnScroll(engine::PointerEventData& eventData) override;

private:
    engine::Vec2 ToCanvas(engine::Vec2 pixels) const;
    void AddStep(float step);
    void DragTo(engine::Vec2 pixels);
};

}  // namespace devtests
