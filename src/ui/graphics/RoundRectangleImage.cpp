/*
 * Builds the mesh in one pass: vertex 0 is the centre, then the four corners add their arc points
 * in turn, and the straight sides appear where one arc's last point joins the next arc's first.
 * Points are computed around the middle of the rectangle, and the add lambda shifts them by the
 * pivot and derives their uv. The fill value only decides how many fan triangles use the finished
 * outline; the vertices do not change with it.
 */
#include "ui/graphics/RoundRectangleImage.h"

#include <cmath>

#include "engine/canvas/RectTransform.h"
#include "engine/canvas/Sprite.h"

void RoundRectangleImage::OnPopulateMesh(engine::VertexHelper& vh) {
    vh.Clear();
    engine::RectTransform* rt = rectTransform();
    if (!rt) return;
    const engine::Rect rect = rt->rect();
    const float w = rect.width, h = rect.height;
    const engine::Vec2 pivot = rt->pivot();
    const float hw = w / 2, hh = h / 2;
    const float r = static_cast<float>(roundRectangleRadius);
    // At least one arc step per corner: 0 or less would leave the angle step
    // undefined.
    const int s = segements > 0 ? segements : 1;

    float uMin = 0, vMin = 0, uMax = 0, vMax = 0;
    if (const engine::SpritePtr& sprite = activeSprite()) {
        engine::Rect uv = sprite->outerUV();
        uMin = uv.xMin();
        vMin = uv.yMin();
        uMax = uv.xMax();
        vMax = uv.yMax();
    }
    const engine::Vec2 uvCentre((uMin + uMax) / 2, (vMin + vMax) / 2);
    // A side of zero length maps every point of it to the uv centre.
    const engine::Vec2 uvScale(w != 0 ? (uMax - uMin) / w : 0.0f, h != 0 ? (vMax - vMin) / h : 0.0f);
    // Moves centre-based points into pivot space: with pivot.x 0 and width 100, the middle lies at
    // x 50.
    const engine::Vec2 offset((0.5f - pivot.x) * w, (0.5f - pivot.y) * h);
    const engine::Color32 colour = engine::Color32::FromColor(color());

    auto add = [&](float px, float py) {
        engine::UIVertex v;
        v.position = engine::Vec3(offset.x + px, offset.y + py, 0);
        v.color = colour;
        v.uv0 = engine::Vec2(uvCentre.x + uvScale.x * px, uvCentre.y + uvScale.y * py);
        v.normal = engine::Vec3();
        v.tangent = engine::Vec4();
        vh.AddVert(v);
    };

    add(0, 0);
    const float stepAngle = 6.2831855f / static_cast<float>(4 * s);
    float angle = 0;
    for (int corner = 0; corner < 4; ++corner) {
        for (int k = 0; k <= s; ++k) {
            const float x = std::cos(angle), y = std::sin(angle);
            switch (corner) {
                case 0: add(hw + (x - 1) * r, hh + (y - 1) * r); break;
                case 1: add(-hw + (x + 1) * r, hh + (y - 1) * r); break;
                case 2: add(-hw + (x + 1) * r, -hh + (y + 1) * r); break;
                default: add(hw + (x - 1) * r, -hh + (y + 1) * r); break;
            }
            // The angle stands still after a corner's last point, so the next corner starts at the
            // same angle and each corner adds s + 1 points.
            if (k < s) angle += stepAngle;
        }
    }

    // A fill outside 0..1 (or NaN) would name vertices past the outline.
    const float fill = fillPercent >= 0 ? (fillPercent <= 1 ? fillPercent : 1.0f) : 0.0f;
    const int perimeter = 4 * s + 4;
    // With s = 10 the outline has 44 points; a fill of 0.5 gives n = 22 and so 21 triangles. An n
    // of 0 or 1 draws nothing.
    const int n = static_cast<int>(fill * static_cast<float>(perimeter));
    for (int k = 1; k <= n - 1; ++k) vh.AddTriangle(k, 0, k + 1);
    // Joins the last outline vertex to the first, a step the loop cannot make because k + 1 would
    // pass the end.
    if (fill == 1.0f) vh.AddTriangle(n, 0, 1);
}

// CopyImageTo covers the base image; a field added to this class has to be copied here by hand.
std::unique_ptr<engine::Component> RoundRectangleImage::Clone() const {
    auto copy = std::make_unique<RoundRectangleImage>();
    CopyImageTo(*copy);
    copy->segements = segements;
    copy->roundRectangleRadius = roundRectangleRadius;
    copy->fillPercent = fillPercent;
    return copy;
}
