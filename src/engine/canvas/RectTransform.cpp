/*
 * Turns anchors, pivot and size into a rectangle and keeps the anchored position and localPosition
 * agreeing. Rectangles resolve upward: each asks its parent's rectangle, which asks its own
 * parent. Since localPosition can be written directly, position readers and setters sync first,
 * which folds such a write into the anchored position and then recomputes localPosition. Setters
 * store the new value, sync again where the position depends on it and raise the revision; a size
 * change also reaches down to the children and marks layouts.
 */
#include "engine/canvas/RectTransform.h"

#include <cmath>

#include "engine/canvas/FastCast.h"
#include "engine/canvas/Layout.h"
#include "engine/core/GameObject.h"

namespace engine {
namespace {

// Reads localPosition as it stands, so a RectTransform must be synced before its matrix is taken.
Affine2D MatrixOf(const Transform& t) {
    return Affine2D::TRS(t.localPosition.xy(), t.localEulerAngles.z, t.localScale.xy());
}

Vec2 Mul(Vec2 a, Vec2 b) { return {a.x * b.x, a.y * b.y}; }

}  // namespace

RectTransform* RectTransform::parentRect() const {
    GameObject* go = gameObject();
    if (!go || !go->parent()) return nullptr;
    // The cast is remembered for as long as the parent keeps its transform.
    const Transform* t = go->parent()->transform();
    if (t != parentTransform_) {
        parentTransform_ = t;
        parentRect_ = FastCast<RectTransform>(const_cast<Transform*>(t));
    }
    return parentRect_;
}

Rect RectTransform::ParentRect() const {
    if (RectTransform* p = parentRect()) return p->rect();
    return {};
}

// The point anchoredPosition is measured from: the pivot's fraction of the way between the
// anchors. With a parent spanning -100 to 100 and anchors 0.25 and 0.75, the anchors lie at -50
// and 50; pivot 0.5 gives 0, pivot 0 gives -50.
Vec2 RectTransform::AnchorReference(const Rect& pr) const {
    Vec2 size = pr.size();
    Vec2 lo = Vec2(pr.x, pr.y) + Mul(size, anchorMin_);
    Vec2 hi = Vec2(pr.x, pr.y) + Mul(size, anchorMax_);
    return lo + Mul(hi - lo, pivot_);
}

Rect RectTransform::rect() const { return RectInParent(ParentRect()); }

Rect RectTransform::RectInParent(const Rect& parentRect) const {
    // For a parent 200 wide, anchors 0.25 and 0.75 and sizeDelta -20, the width is 100 - 20 = 80,
    // and with pivot 0.5 the rectangle starts at -40.
    Vec2 size = Mul(parentRect.size(), anchorMax_ - anchorMin_) + sizeDelta_;
    return {-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
}

void RectTransform::Sync() const { SyncInParent(ParentRect()); }

void RectTransform::SyncInParent(const Rect& parentRect) const {
    Vec2 ref = AnchorReference(parentRect);
    Vec2 local = localPosition.xy();
    if (!synced_) {
        // A converted transform keeps where it was; a fresh one starts at
        // its anchors (anchoredPosition_ already holds what was set).
        if (local.x != 0 || local.y != 0) anchoredPosition_ = local - ref;
    } else if (local != syncedLocal_) {
        // Someone wrote localPosition: it was meant under the geometry of
        // the last sync.
        anchoredPosition_ = local - syncedReference_;
    }
    Vec2 next = anchoredPosition_ + ref;
    auto* self = const_cast<RectTransform*>(this);
    self->localPosition.x = next.x;
    self->localPosition.y = next.y;
    // Holds exactly what was stored, so the plain inequality test above detects outside writes
    // without a tolerance.
    syncedLocal_ = next;
    syncedReference_ = ref;
    synced_ = true;
}

void RectTransform::SyncTree() const {
    Sync();
    GameObject* go = gameObject();
    if (!go) return;
    // A child with a plain transform ends the descent; rect transforms below it are not visited
    // here.
    for (auto& child : go->children())
        if (auto* rt = FastCast<RectTransform>(child->transform())) rt->SyncTree();
}

void RectTransform::Changed(bool sizeChanged) {
    ++revision_;
    if (!sizeChanged) return;
    PropagateResize();
    LayoutRebuilder::MarkLayoutForRebuild(this);
}

// Children follow a resized parent: each moves with its anchors, and the
// ones stretched between anchors change size too, so their own children
// follow and their layouts are redone.
void RectTransform::PropagateResize() {
    GameObject* go = gameObject();
    if (!go) return;
    for (auto& child : go->children()) {
        auto* rt = FastCast<RectTransform>(child->transform());
        if (!rt) continue;
        rt->Sync();
        // With equal anchors the size is sizeDelta whatever the parent's size, so nothing further
        // down needs to follow.
        if (rt->anchorMin_ != rt->anchorMax_) {
            ++rt->revision_;
            rt->PropagateResize();
            LayoutRebuilder::MarkLayoutForRebuild(rt);
        }
    }
}

Vec2 RectTransform::anchoredPosition() const {
    Sync();
    return anchoredPosition_;
}

Vec3 RectTransform::anchoredPosition3D() const {
    Vec2 p = anchoredPosition();
    return {p.x, p.y, localPosition.z};
}

Vec2 RectTransform::offsetMin() const { return anchoredPosition() - Mul(sizeDelta_, pivot_); }

Vec2 RectTransform::offsetMax() const { return anchoredPosition() + Mul(sizeDelta_, Vec2(1, 1) - pivot_); }

void RectTransform::set_anchorMin(Vec2 v) {
    // Settles the anchored position under the old anchors; on a first sync it is derived from
    // localPosition and the anchor reference, so the order matters.
    Sync();
    if (anchorMin_ == v) return;
    anchorMin_ = v;
    Sync();
    Changed(true);
}

void RectTransform::set_anchorMax(Vec2 v) {
    Sync();
    if (anchorMax_ == v) return;
    anchorMax_ = v;
    Sync();
    Changed(true);
}

void RectTransform::SetAnchors(Vec2 min, Vec2 max) {
    Sync();
    if (anchorMin_ == min && anchorMax_ == max) return;
    anchorMin_ = min;
    anchorMax_ = max;
    Sync();
    Changed(true);
}

void RectTransform::SetPlacement(Vec2 amin, Vec2 amax, Vec2 size, Vec2 position) {
    // The parent rectangle does not depend on this object, so one lookup serves both syncs.
    Rect pr = ParentRect();
    SyncInParent(pr);
    bool sizeChanged = anchorMin_ != amin || anchorMax_ != amax || sizeDelta_ != size;
    if (!sizeChanged && anchoredPosition_ == position) return;
    anchorMin_ = amin;
    anchorMax_ = amax;
    sizeDelta_ = size;
    anchoredPosition_ = position;
    SyncInParent(pr);
    Changed(sizeChanged);
}

void RectTransform::set_pivot(Vec2 v) {
    Sync();
    if (pivot_ == v) return;
    pivot_ = v;
    Sync();
    // Counts as a size change because rect() starts at minus pivot times size, so the children's
    // anchor points shift with the pivot.
    Changed(true);
}

void RectTransform::set_anchoredPosition(Vec2 v) {
    // Takes in a pending localPosition write first; otherwise the sync after the assignment would
    // treat that write as newer and overwrite v.
    Sync();
    if (anchoredPosition_ == v) return;
    anchoredPosition_ = v;
    Sync();
    Changed(false);
}

void RectTransform::set_anchoredPosition3D(Vec3 v) {
    localPosition.z = v.z;
    set_anchoredPosition(v.xy());
}

void RectTransform::set_sizeDelta(Vec2 v) {
    Sync();
    if (sizeDelta_ == v) return;
    sizeDelta_ = v;
    // No second sync: the anchor reference does not involve the object's own size.
    Changed(true);
}

void RectTransform::set_offsetMin(Vec2 value) {
    // Moves the lower left corner and leaves offsetMax alone. With anchored position 10, sizeDelta
    // 40 and pivot 0.5, offsetMin is -10; setting it to 0 gives sizeDelta 30 and position 15, so
    // offsetMax stays 30.
    Vec2 offset = value - offsetMin();
    Sync();
    sizeDelta_ = sizeDelta_ - offset;
    anchoredPosition_ = anchoredPosition_ + Mul(offset, Vec2(1, 1) - pivot_);
    Sync();
    Changed(true);
}

void RectTransform::set_offsetMax(Vec2 value) {
    Vec2 offset = value - offsetMax();
    Sync();
    sizeDelta_ = sizeDelta_ + offset;
    // The shift is weighted by the pivot, not its complement, so that offsetMin stays put while
    // the upper right corner moves.
    anchoredPosition_ = anchoredPosition_ + Mul(offset, pivot_);
    Sync();
    Changed(true);
}

void RectTransform::Stretch(float left, float bottom, float right, float top) {
    SetAnchors({0, 0}, {1, 1});
    set_offsetMin({left, bottom});
    // Offsets grow to the right and up, so insets from the right and top are negated. Left 10 and
    // right 5 in a parent 200 wide give sizeDelta -15 and width 185.
    set_offsetMax({-right, -top});
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
    int i = static_cast<int>(axis);
    Vec2 parentSize = ParentRect().size();
    Vec2 d = sizeDelta_;
    // Inverts the size formula: a width of 150 across a parent of 200 with anchors 0 and 1 needs
    // sizeDelta -50.
    if (i == 0) d.x = size - parentSize.x * (anchorMax_.x - anchorMin_.x);
    else d.y = size - parentSize.y * (anchorMax_.y - anchorMin_.y);
    set_sizeDelta(d);
}

void RectTransform::SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size) {
    bool vertical = edge == Edge::Top || edge == Edge::Bottom;
    bool end = edge == Edge::Top || edge == Edge::Right;
    float anchor = end ? 1.0f : 0.0f;
    Sync();
    Vec2 amin = anchorMin_, amax = anchorMax_, sd = sizeDelta_, ap = anchoredPosition_;
    if (vertical) {
        amin.y = amax.y = anchor;
        sd.y = size;
        ap.y = end ? -inset - size * (1 - pivot_.y) : inset + size * pivot_.y;
    } else {
        amin.x = amax.x = anchor;
        sd.x = size;
        // For the right edge with inset 10, size 40 and pivot 0.5 the position is -10 - 20 = -30,
        // which puts the far side at -10. The vertical anchors, size and position keep their
        // values.
        ap.x = end ? -inset - size * (1 - pivot_.x) : inset + size * pivot_.x;
    }
    anchorMin_ = amin;
    anchorMax_ = amax;
    sizeDelta_ = sd;
    anchoredPosition_ = ap;
    Sync();
    Changed(true);
}

Affine2D RectTransform::LocalMatrix() const {
    Sync();
    return MatrixOf(*this);
}

Affine2D RectTransform::LocalToWorld() const {
    Affine2D m = LocalMatrix();
    for (Transform* t = parent(); t; t = t->parent()) {
        if (auto* rt = FastCast<RectTransform>(t)) rt->Sync();
        // Each parent's matrix goes on the left, so a point passes through the object's own
        // transform first and the root's last.
        m = MatrixOf(*t) * m;
    }
    return m;
}

void RectTransform::GetLocalCorners(std::array<Vec3, 4>& corners) const {
    Rect r = rect();
    corners[0] = Vec3(r.xMin(), r.yMin());
    corners[1] = Vec3(r.xMin(), r.yMax());
    corners[2] = Vec3(r.xMax(), r.yMax());
    corners[3] = Vec3(r.xMax(), r.yMin());
}

void RectTransform::GetWorldCorners(std::array<Vec3, 4>& corners) const {
    GetLocalCorners(corners);
    Affine2D m = LocalToWorld();
    for (auto& c : corners) {
        Vec2 p = m.Apply(c.xy());
        c = Vec3(p.x, p.y, 0);
    }
}

Rect RectTransform::WorldRect() const {
    std::array<Vec3, 4> c;
    GetWorldCorners(c);
    float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
    // All four corners count because rotation can make any of them the extreme: a 100 by 100
    // square turned 45 degrees has bounds about 141 wide.
    for (auto& p : c) {
        x0 = std::fmin(x0, p.x);
        x1 = std::fmax(x1, p.x);
        y0 = std::fmin(y0, p.y);
        y1 = std::fmax(y1, p.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

std::unique_ptr<Component> RectTransform::Clone() const {
    auto t = std::make_unique<RectTransform>();
    t->CopyFrom(*this);
    return t;
}

void RectTransform::CopyFrom(const Transform& other) {
    Transform::CopyFrom(other);
    if (auto* o = FastCast<const RectTransform>(&other)) {
        anchorMin_ = o->anchorMin_;
        anchorMax_ = o->anchorMax_;
        pivot_ = o->pivot_;
        sizeDelta_ = o->sizeDelta_;
        // Read through the accessor so that a direct localPosition write still pending on the
        // source is included.
        anchoredPosition_ = o->anchoredPosition();
        // The copy may sit under another parent: its anchored values are
        // the truth, its localPosition follows at the next sync.
        localPosition.x = 0;
        localPosition.y = 0;
        synced_ = false;
    } else {
        // The copied localPosition stays, and if its x or y is nonzero the next sync derives the
        // anchored position from it.
        synced_ = false;
    }
    ++revision_;
}

bool RectTransformUtility::ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vec2 screenPoint,
                                                              Vec2& localPoint) {
    Affine2D m = rect.LocalToWorld();
    // A zero scale here or on a parent leaves no inverse; localPoint is then left unwritten.
    if (m.Determinant() == 0) return false;
    localPoint = m.Inverse().Apply(screenPoint);
    return true;
}

bool RectTransformUtility::RectangleContainsScreenPoint(const RectTransform& rect, Vec2 screenPoint) {
    Vec2 local;
    if (!ScreenPointToLocalPointInRectangle(rect, screenPoint, local)) return false;
    // Both the point and rect() are relative to the pivot in object space, so a rotated rectangle
    // is tested exactly, not by its bounds.
    return rect.rect().Contains(local);
}

bool RectTransformUtility::ScreenPointToWorldPointInRectangle(const RectTransform& rect, Vec2 screenPoint,
                                                              Vec3& worldPoint) {
    (void)rect;
    // World units are screen pixels here, so the point passes through at depth 0 whatever the
    // rectangle.
    worldPoint = Vec3(screenPoint.x, screenPoint.y, 0);
    return true;
}

Vec2 RectTransformUtility::ScreenCenter(const RectTransform& rect) {
    return rect.LocalToWorld().Apply(rect.rect().center());
}

RectTransform* EnsureRectTransform(GameObject* object) {
    if (!object) return nullptr;
    return object->ReplaceTransform<RectTransform>();
}

}  // namespace engine
