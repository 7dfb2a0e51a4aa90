#pragma once

#include <array>
#include <memory>

#include "engine/canvas/Affine2D.h"
#include "engine/core/Math.h"
#include "engine/core/Transform.h"

namespace engine {

// The transform of a UI object: a rectangle placed relative to its parent
// rectangle. anchorMin/anchorMax are fractions of the parent rectangle; the
// object's corners sit at the anchors plus offsetMin/offsetMax; pivot is the
// point (as a fraction of the own rectangle) that anchoredPosition places
// and that rotation and scale turn about. sizeDelta is the size minus the
// anchors' distance. When the parent is resized the anchored values stay and
// the rectangle follows its anchors.
//
// localPosition (from Transform) is kept in step with anchoredPosition:
// writing either moves the object. Values are in the parent's local units;
// the root canvas maps them to screen pixels.
class RectTransform : public Transform {
public:
    enum class Axis { Horizontal = 0, Vertical = 1 };
    enum class Edge { Left, Right, Top, Bottom };

    Vec2 anchorMin() const { return anchorMin_; }
    Vec2 anchorMax() const { return anchorMax_; }
    Vec2 pivot() const { return pivot_; }
    Vec2 anchoredPosition() const;
    Vec3 anchoredPosition3D() const;
    Vec2 sizeDelta() const { return sizeDelta_; }
    Vec2 offsetMin() const;
    Vec2 offsetMax() const;

    void set_anchorMin(Vec2 v);
    void set_anchorMax(Vec2 v);
    // Keeps the anchored position (the object moves around its new pivot).
    void set_pivot(Vec2 v);
    void set_anchoredPosition(Vec2 v);
    void set_anchoredPosition3D(Vec3 v);
    void set_sizeDelta(Vec2 v);
    void set_offsetMin(Vec2 v);
    void set_offsetMax(Vec2 v);

    // Both anchors at once; the same as the two setters in turn.
    void SetAnchors(Vec2 min, Vec2 max);
    // Anchors, size and anchored position at once (what layouts set).
    void SetPlacement(Vec2 anchorMin, Vec2 anchorMax, Vec2 sizeDelta, Vec2 anchoredPosition);
    // Stretches over the parent with the given insets (0: fills it).
    void Stretch(float left = 0, float bottom = 0, float right = 0, float top = 0);

    // The rectangle in the object's own space: its position is the lower
    // left corner relative to the pivot.
    Rect rect() const;
    // Size measured along the parent's axes after anchoring.
    void SetSizeWithCurrentAnchors(Axis axis, float size);
    // Anchors to one edge of the parent, `inset` from it, `size` long.
    void SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size);

    // Corners in world space (screen pixels for an overlay canvas), in the
    // order bottom-left, top-left, top-right, bottom-right.
    void GetWorldCorners(std::array<Vec3, 4>& corners) const;
    void GetLocalCorners(std::array<Vec3, 4>& corners) const;
    // The world-space bounding box of the corners.
    Rect WorldRect() const;

    // Object space to world space (through every parent).
    Affine2D LocalToWorld() const;
    Affine2D WorldToLocal() const { return LocalToWorld().Inverse(); }
    // Own local transform relative to the parent's space (position from the
    // anchors, then rotation and scale).
    Affine2D LocalMatrix() const;

    // The RectTransform of the parent object, if it has one.
    RectTransform* parentRect() const;

    // Brings localPosition in step with the current parent rectangle (after
    // a parent resize or a direct write to localPosition). Called by every
    // accessor that needs it; layout and rendering call it for whole trees.
    void Sync() const;
    // Sync of this object and its whole subtree.
    void SyncTree() const;
    // The same two for a walk that already knows the parent's rect.
    void SyncInParent(const Rect& parentRect) const;
    Rect RectInParent(const Rect& parentRect) const;

    std::unique_ptr<Component> Clone() const override;
    void CopyFrom(const Transform& other) override;

    // Grows whenever the rectangle's size or placement changes.
    std::uint64_t revision() const { return revision_; }

private:
    Vec2 AnchorReference(const Rect& parentRect) const;
    Rect ParentRect() const;
    void Changed(bool sizeChanged);
    void PropagateResize();

    Vec2 anchorMin_{0.5f, 0.5f};
    Vec2 anchorMax_{0.5f, 0.5f};
    Vec2 pivot_{0.5f, 0.5f};
    Vec2 sizeDelta_{100, 100};
    mutable Vec2 anchoredPosition_{};
    mutable Vec2 syncedLocal_{};
    mutable Vec2 syncedReference_{};
    mutable bool synced_ = false;
    mutable const Transform* parentTransform_ = nullptr;
    mutable RectTransform* parentRect_ = nullptr;
    std::uint64_t revision_ = 0;
};

// Conversions between screen points and rectangles. Screen points are
// pixels with the origin at the bottom left, as the event system reports
// them; overlay canvases need no camera.
class RectTransformUtility {
public:
    static bool RectangleContainsScreenPoint(const RectTransform& rect, Vec2 screenPoint);
    // False when the rectangle's matrix is degenerate (zero scale).
    static bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vec2 screenPoint, Vec2& localPoint);
    static bool ScreenPointToWorldPointInRectangle(const RectTransform& rect, Vec2 screenPoint, Vec3& worldPoint);
    static Vec2 WorldToScreenPoint(Vec3 world) { return world.xy(); }
    // Centre of the rectangle in screen pixels.
    static Vec2 ScreenCenter(const RectTransform& rect);
};

// The RectTransform of an object, made when missing (replacing the plain
// transform, values kept).
RectTransform* EnsureRectTransform(GameObject* object);

}  // namespace engine
