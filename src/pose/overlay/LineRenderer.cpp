/*
 * Keeps a list of positions and turns it into a mesh of one quad per drawable segment. The setters
 * store their value and mark the vertices dirty; OnPopulateMesh then rebuilds the mesh from the
 * stored state, with the width changing evenly over the line's length.
 */
#include "pose/overlay/LineRenderer.h"

#include <algorithm>
#include <cmath>

#include "engine/canvas/RectTransform.h"
#include "engine/canvas/VertexHelper.h"
#include "engine/core/GameObject.h"

namespace Morvexa {

void LineRenderer::set_positionCount(int count) {
    // Existing positions up to the new count survive, and a negative count empties the line.
    positions_.resize(static_cast<size_t>(std::max(0, count)));
    SetVerticesDirty();
}

void LineRenderer::SetPosition(int index, engine::Vec3 position) {
    // An index outside the list is ignored and never grows it, so the position count has to be set
    // first.
    if (index < 0 || index >= positionCount()) return;
    positions_[static_cast<size_t>(index)] = position;
    SetVerticesDirty();
}

engine::Vec3 LineRenderer::GetPosition(int index) const {
    if (index < 0 || index >= positionCount()) return {};
    return positions_[static_cast<size_t>(index)];
}

void LineRenderer::SetPositions(const std::vector<engine::Vec3>& positions) {
    positions_ = positions;
    SetVerticesDirty();
}

void LineRenderer::set_startWidth(float w) { startWidth_ = w; SetVerticesDirty(); }
void LineRenderer::set_endWidth(float w) { endWidth_ = w; SetVerticesDirty(); }
void LineRenderer::set_widthMultiplier(float m) { widthMultiplier_ = m; SetVerticesDirty(); }
void LineRenderer::set_numCapVertices(int n) { numCapVertices_ = std::max(0, n); SetVerticesDirty(); }

// Fields are copied by hand: one added to the class must be added here too, or clones get its
// default.
std::unique_ptr<engine::Component> LineRenderer::Clone() const {
    auto copy = std::make_unique<LineRenderer>();
    CopyGraphicTo(*copy);
    copy->useWorldSpace = useWorldSpace;
    copy->positions_ = positions_;
    copy->startWidth_ = startWidth_;
    copy->endWidth_ = endWidth_;
    copy->widthMultiplier_ = widthMultiplier_;
    copy->numCapVertices_ = numCapVertices_;
    return copy;
}

void LineRenderer::OnPopulateMesh(engine::VertexHelper& vh) {
    vh.Clear();
    if (positions_.size() < 2) return;
    std::vector<engine::Vec2> pts;
    pts.reserve(positions_.size());
    auto* rect = rectTransform();
    // The mesh is built in the object's own space, so world positions are converted first.
    engine::Affine2D toLocal = rect && useWorldSpace ? rect->WorldToLocal() : engine::Affine2D::Identity();
    for (const auto& p : positions_) pts.push_back(useWorldSpace ? toLocal.Apply(p.xy()) : p.xy());

    float total = 0;
    for (size_t i = 1; i < pts.size(); ++i) total += engine::Vec2::Distance(pts[i - 1], pts[i]);
    auto colour = engine::Color32::FromColor(color());
    float walked = 0;
    for (size_t i = 1; i < pts.size(); ++i) {
        engine::Vec2 a = pts[i - 1], b = pts[i];
        engine::Vec2 d = b - a;
        float len = d.Length();
        // The negated test also catches NaN. Skipping such segments avoids dividing by a length of
        // almost nothing for the normal.
        if (!(len > 1e-5f) || !std::isfinite(len)) continue;
        // The direction turned a quarter left, with length 1: d = (10, 0) gives n = (0, 1).
        engine::Vec2 n(-d.y / len, d.x / len);
        // The share of the line covered so far sets the width. If total is NaN, the test fails and
        // each drawn segment tapers over the full range from 0 to 1.
        float t0 = total > 0 ? walked / total : 0;
        walked += len;
        float t1 = total > 0 ? walked / total : 1;
        // Halved because the quad extends to both sides of the line. With widths 2 to 4 and two
        // segments of length 10, the first ends at t1 = 0.5, width 3, so w1 is 1.5.
        float w0 = (startWidth_ + (endWidth_ - startWidth_) * t0) * widthMultiplier_ * 0.5f;
        float w1 = (startWidth_ + (endWidth_ - startWidth_) * t1) * widthMultiplier_ * 0.5f;
        // Taken before the four vertices are added, so that the triangle indices refer to this
        // segment's own quad; neighbouring segments share no vertices.
        int base = vh.currentVertCount();
        vh.AddVert(engine::Vec3(a + n * w0), colour, {0, 0});
        vh.AddVert(engine::Vec3(a - n * w0), colour, {0, 1});
        vh.AddVert(engine::Vec3(b - n * w1), colour, {1, 1});
        vh.AddVert(engine::Vec3(b + n * w1), colour, {1, 0});
        vh.AddTriangle(base, base + 1, base + 2);
        vh.AddTriangle(base + 2, base + 3, base);
    }
}

}  // namespace Morvexa
