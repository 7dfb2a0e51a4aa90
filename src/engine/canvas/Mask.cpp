/*
 * Decides whether a pointer position gets past the two clipping components. An inactive mask, or
 * an object without a rect transform, lets the point through; otherwise it must lie in the
 * object's own rectangle, rotation included.
 */
#include "engine/canvas/Mask.h"

#include "engine/canvas/FastCast.h"
#include "engine/canvas/RectTransform.h"

namespace engine {

RectTransform* RectMask2D::rectTransform() const { return FastCast<RectTransform>(transform()); }

bool RectMask2D::IsRaycastLocationValid(Vec2 screenPoint) const {
    if (!isActiveAndEnabled()) return true;
    RectTransform* rt = rectTransform();
    return !rt || RectTransformUtility::RectangleContainsScreenPoint(*rt, screenPoint);
}

RectTransform* Mask::rectTransform() const { return FastCast<RectTransform>(transform()); }

bool Mask::MaskEnabled() const {
    Graphic* g = graphic();
    return isActiveAndEnabled() && g && g->isActiveAndEnabled();
}

bool Mask::IsRaycastLocationValid(Vec2 screenPoint) const {
    if (!MaskEnabled()) return true;
    RectTransform* rt = rectTransform();
    return !rt || RectTransformUtility::RectangleContainsScreenPoint(*rt, screenPoint);
}

std::unique_ptr<Component> Mask::Clone() const {
    // The graphic is not copied: it is looked up on whichever object holds the clone.
    auto m = std::make_unique<Mask>();
    m->showMaskGraphic_ = showMaskGraphic_;
    return m;
}

}  // namespace engine
