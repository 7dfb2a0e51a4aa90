/*
 * Draws a rectangle with four separate corner radii and reports its texture's size as the
 * preferred layout size. The setters ignore unchanged values and otherwise store the new one and
 * mark the mesh dirty, leaving the geometry to OnPopulateMesh. There each stored radius passes
 * through CornerRadius, which limits it, before the arcs are laid out around the centre vertex.
 * Unit conversion and drawing both measure the pixel-adjusted rectangle, so they agree on the
 * shorter side.
 */
#include "ui/graphics/RoundedRectangle.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/canvas/RectTransform.h"
#include "engine/media/Texture.h"

void RoundedRectangle::SetTexture(engine::TexturePtr value) {
    if (texture == value) return;
    texture = std::move(value);
    SetVerticesDirty();
    // mainTexture hands out this texture, so a new one concerns the material as well as the mesh.
    SetMaterialDirty();
}

void RoundedRectangle::SetSegments(int value) {
    if (segments == value) return;
    segments = value;
    SetVerticesDirty();
}

// Each use defines one setter that returns early on an equal value, so setting the same radius
// again causes no rebuild.
#define MORVEXA_RADIUS_SETTER(Name, field) \
    void RoundedRectangle::Set##Name(float value) { \
        if (field == value) return;                 \
        field = value;                              \
        SetVerticesDirty();                         \
    }
MORVEXA_RADIUS_SETTER(UpperLeftCornerRadius, upperLeftCornerRadius)
MORVEXA_RADIUS_SETTER(UpperRightCornerRadius, upperRightCornerRadius)
MORVEXA_RADIUS_SETTER(LowerLeftCornerRadius, lowerLeftCornerRadius)
MORVEXA_RADIUS_SETTER(LowerRightCornerRadius, lowerRightCornerRadius)
#undef MORVEXA_RADIUS_SETTER

RoundedRectangle::Vec4Radii RoundedRectangle::CornerRadii() const {
    return {upperLeftCornerRadius, upperRightCornerRadius, lowerLeftCornerRadius, lowerRightCornerRadius};
}

// Writes the fields directly, so that changing all four corners marks the mesh once instead of
// once per corner.
void RoundedRectangle::SetCornerRadii(Vec4Radii radii) {
    if (radii == CornerRadii()) return;
    upperLeftCornerRadius = radii.upperLeft;
    upperRightCornerRadius = radii.upperRight;
    lowerLeftCornerRadius = radii.lowerLeft;
    lowerRightCornerRadius = radii.lowerRight;
    SetVerticesDirty();
}

float RoundedRectangle::ShorterSide() const {
    engine::Rect r = GetPixelAdjustedRect();
    return std::min(r.width, r.height);
}

void RoundedRectangle::SetNormalized(bool value) {
    // This return also protects the radii: converting values already in the wanted unit would
    // scale them a second time.
    if (normalized == value) return;
    const float s = ShorterSide();
    float* radii[] = {&upperLeftCornerRadius, &upperRightCornerRadius, &lowerLeftCornerRadius,
                      &lowerRightCornerRadius};
    for (float* r : radii) {
        // With a shorter side of 200, a radius of 30 becomes 0.15 and converts back to 30. The
        // clamp loses information: 150 becomes 0.5, which converts back to 100. A side of zero
        // cannot be divided by and gives 0.
        if (value) *r = s > 0 ? std::clamp(*r / s, 0.0f, 0.5f) : 0.0f;
        else *r *= s;
    }
    normalized = value;
    SetVerticesDirty();
}

engine::TexturePtr RoundedRectangle::mainTexture() const { return texture; }

void RoundedRectangle::SetNativeSize() {
    engine::RectTransform* rt = rectTransform();
    if (!rt) return;
    engine::TexturePtr tex = mainTexture();
    rt->set_anchorMin(engine::Vec2(0.5f, 0.5f));
    rt->set_anchorMax(engine::Vec2(0.5f, 0.5f));
    // Without a texture there is no native size: the rectangle keeps its own.
    if (tex) rt->set_sizeDelta(engine::Vec2(static_cast<float>(tex->Width()), static_cast<float>(tex->Height())));
}

float RoundedRectangle::preferredWidth() const {
    engine::TexturePtr tex = mainTexture();
    return tex ? static_cast<float>(tex->Width()) : 0.0f;
}

float RoundedRectangle::preferredHeight() const {
    engine::TexturePtr tex = mainTexture();
    return tex ? static_cast<float>(tex->Height()) : 0.0f;
}

// On a shorter side of 100, a normalised 0.7 is stored back as 0.5 and draws 50. In canvas units
// 80 also draws 50 but stays stored as 80, so the larger radius shows again once the rectangle
// grows; there only negative values are overwritten.
float RoundedRectangle::CornerRadius(float& stored, float shorter) const {
    float fraction = 0;
    if (normalized) {
        stored = std::clamp(stored, 0.0f, 0.5f);
        fraction = stored;
    } else {
        stored = std::max(stored, 0.0f);
        // A rectangle without width or height has no room for a corner.
        fraction = shorter > 0 ? std::min(stored / shorter, 0.5f) : 0.0f;
    }
    return shorter > 0 ? fraction * shorter : 0.0f;
}

void RoundedRectangle::OnPopulateMesh(engine::VertexHelper& vh) {
    // With every stored radius exactly zero, the base class mesh is enough and no fan is built.
    if (upperLeftCornerRadius == 0 && upperRightCornerRadius == 0 && lowerLeftCornerRadius == 0 &&
        lowerRightCornerRadius == 0) {
        Graphic::OnPopulateMesh(vh);
        return;
    }
    vh.Clear();
    const engine::Rect rect = GetPixelAdjustedRect();
    const engine::Vec2 c = rect.center();
    const float w = rect.width, h = rect.height;
    const float shorter = std::min(w, h);
    const float hw = w / 2, hh = h / 2;
    // Upper right, upper left, lower left, lower right: the outline runs
    // counter-clockwise from angle 0 on the right edge.
    const float radii[4] = {CornerRadius(upperRightCornerRadius, shorter), CornerRadius(upperLeftCornerRadius, shorter),
                            CornerRadius(lowerLeftCornerRadius, shorter), CornerRadius(lowerRightCornerRadius, shorter)};
    const float signX[4] = {1, -1, -1, 1};
    const float signY[4] = {1, 1, -1, -1};
    // A segment count below 1 would divide the angle step by zero.
    const int segs = std::max(segments, 1);
    const engine::Color32 colour = engine::Color32::FromColor(color());

    auto add = [&](float x, float y) {
        engine::UIVertex v;
        v.position = engine::Vec3(x, y, 0);
        v.color = colour;
        // The uv follows the position across the rectangle, and the clamp keeps rounding at the
        // outline from leaving 0..1.
        float u = rect.width != 0 ? (x - rect.xMin()) / (rect.xMax() - rect.xMin()) : 0.0f;
        float vv = rect.height != 0 ? (y - rect.yMin()) / (rect.yMax() - rect.yMin()) : 0.0f;
        v.uv0 = engine::Vec2(std::clamp(u, 0.0f, 1.0f), std::clamp(vv, 0.0f, 1.0f));
        vh.AddVert(v);
    };

    add(c.x, c.y);
    const double step = 2.0 * std::numbers::pi / (4.0 * segs);
    for (int k = 0; k < 4; ++k) {
        const float r = radii[k];
        // The arc centre sits one radius inside both edges: for 200 x 100 and r = 20, the upper
        // right one is 80 right of and 30 above the middle.
        const float cx = c.x + signX[k] * (hw - r), cy = c.y + signY[k] * (hh - r);
        for (int j = 0; j <= segs; ++j) {
            // The last point of one corner and the first of the next share an angle, and the
            // straight side runs between them. A radius of 0 puts all of a corner's points on the
            // same spot, which keeps the vertex count fixed.
            const double theta = step * (k * segs + j);
            add(cx + r * static_cast<float>(std::cos(theta)), cy + r * static_cast<float>(std::sin(theta)));
        }
    }
    // Four corners of segs + 1 points each: 16 segments give 68 outline vertices, numbered 1 to 68
    // after the centre.
    const int n = 4 * segs + 4;
    for (int i = 1; i <= n - 1; ++i) vh.AddTriangle(0, i + 1, i);
    // Closes the fan with the same winding as the loop, with vertex 1 standing in for n + 1.
    vh.AddTriangle(0, 1, n);
}

// Assigns normalized as a plain field, since SetNormalized would convert the radii while copying.
std::unique_ptr<engine::Component> RoundedRectangle::Clone() const {
    auto copy = std::make_unique<RoundedRectangle>();
    CopyGraphicTo(*copy);
    copy->texture = texture;
    copy->segments = segments;
    copy->normalized = normalized;
    copy->upperLeftCornerRadius = upperLeftCornerRadius;
    copy->upperRightCornerRadius = upperRightCornerRadius;
    copy->lowerLeftCornerRadius = lowerLeftCornerRadius;
    copy->lowerRightCornerRadius = lowerRightCornerRadius;
    return copy;
}
