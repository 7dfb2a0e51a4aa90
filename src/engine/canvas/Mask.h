#pragma once

#include "engine/canvas/Graphic.h"
#include "engine/core/Component.h"

namespace engine {

class RectTransform;

// Clips the drawing of everything below its object to the rectangle of
// the object (screen-aligned bounds when rotated), and keeps pointer
// events outside that rectangle from reaching it.
class RectMask2D : public Component, public ICanvasRaycastFilter {
public:
    bool IsRaycastLocationValid(Vec2 screenPoint) const override;
    RectTransform* rectTransform() const;
    std::unique_ptr<Component> Clone() const override { return std::make_unique<RectMask2D>(); }
};

// Clips everything below its object to the shape of the graphic on the same
// object. The software renderer clips to that graphic's rectangle (screen-
// aligned bounds). showMaskGraphic false hides the mask graphic itself.
class Mask : public Component, public ICanvasRaycastFilter {
public:
    bool showMaskGraphic() const { return showMaskGraphic_; }
    void set_showMaskGraphic(bool value) { showMaskGraphic_ = value; }
    Graphic* graphic() const { return GetComponent<Graphic>(); }
    RectTransform* rectTransform() const;
    // Active, enabled and with a graphic to clip by.
    bool MaskEnabled() const;

    bool IsRaycastLocationValid(Vec2 screenPoint) const override;
    std::unique_ptr<Component> Clone() const override;

private:
    bool showMaskGraphic_ = true;
};

}  // namespace engine
