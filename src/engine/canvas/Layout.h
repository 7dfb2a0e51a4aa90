#pragma once

#include <functional>

#include "engine/core/Component.h"

namespace engine {

class RectTransform;

// Sizes a layout asks of an element (an image, a text, a layout group or a
// LayoutElement). The two Calculate calls run before the sizes are read:
// horizontal first, then vertical (heights may depend on widths).
class ILayoutElement {
public:
    virtual ~ILayoutElement() = default;
    virtual void CalculateLayoutInputHorizontal() = 0;
    virtual void CalculateLayoutInputVertical() = 0;
    virtual float minWidth() const = 0;
    virtual float preferredWidth() const = 0;
    virtual float flexibleWidth() const = 0;
    virtual float minHeight() const = 0;
    virtual float preferredHeight() const = 0;
    virtual float flexibleHeight() const = 0;
    virtual int layoutPriority() const = 0;
};

// Sets rectangles: a layout group its children, a fitter its own rect.
class ILayoutController {
public:
    virtual ~ILayoutController() = default;
    virtual void SetLayoutHorizontal() = 0;
    virtual void SetLayoutVertical() = 0;
};
class ILayoutGroup : public ILayoutController {};
class ILayoutSelfController : public ILayoutController {};
// An element that layout groups skip (LayoutElement.ignoreLayout).
class ILayoutIgnorer {
public:
    virtual ~ILayoutIgnorer() = default;
    virtual bool ignoreLayout() const = 0;
};

// Reads the layout sizes of a rectangle: among the enabled layout elements
// on its object, the value of the highest priority that is set (>= 0) wins.
class LayoutUtility {
public:
    static float GetMinSize(const RectTransform& rect, int axis);
    static float GetPreferredSize(const RectTransform& rect, int axis);
    static float GetFlexibleSize(const RectTransform& rect, int axis);
    static float GetMinWidth(const RectTransform& rect) { return GetMinSize(rect, 0); }
    static float GetPreferredWidth(const RectTransform& rect) { return GetPreferredSize(rect, 0); }
    static float GetFlexibleWidth(const RectTransform& rect) { return GetFlexibleSize(rect, 0); }
    static float GetMinHeight(const RectTransform& rect) { return GetMinSize(rect, 1); }
    static float GetPreferredHeight(const RectTransform& rect) { return GetPreferredSize(rect, 1); }
    static float GetFlexibleHeight(const RectTransform& rect) { return GetFlexibleSize(rect, 1); }
    static float GetLayoutProperty(const RectTransform& rect, const std::function<float(const ILayoutElement&)>& property,
                                   float defaultValue);
};

// Lays out rectangles. Changes mark the layout root (the highest ancestor
// reached through enabled layout groups) for a rebuild at the next canvas
// update; ForceRebuildLayoutImmediate lays a subtree out at once.
class LayoutRebuilder {
public:
    static void ForceRebuildLayoutImmediate(RectTransform* layoutRoot);
    static void MarkLayoutForRebuild(RectTransform* rect);
    // Rebuilds every marked root (parents before children). Run by the
    // canvas update.
    static void RebuildPending();
    static size_t PendingCount();
};

}  // namespace engine
