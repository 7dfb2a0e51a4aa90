/*
 * Builds the meshes of sprite and plain texture graphics. Each setter stores a changed value and
 * marks the graphic dirty; the base class later calls OnPopulateMesh, which for sprites picks a
 * generator by type: one quad, nine slices, tiles or a partial fill. The generators work in the
 * rectangle's local units, turn border and tile sizes into them through pixelsPerUnit, and append
 * through AddQuad or, for radial fills, as fans of the polygons from Wedge. IsRaycastLocationValid
 * reads the texture, not the mesh.
 */
#include "engine/canvas/Image.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/canvas/Canvas.h"
#include "engine/canvas/RectTransform.h"
#include "engine/core/GameObject.h"

namespace engine {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Corners go bottom left, top left, top right, bottom right. Indices count from the vertices
// already present, so a second quad uses 4, 5, 6 and 6, 7, 4.
void AddQuad(VertexHelper& vh, Vec2 p0, Vec2 p1, Vec2 uv0, Vec2 uv1, Color32 c) {
    int start = vh.currentVertCount();
    vh.AddVert(Vec3(p0.x, p0.y), c, Vec2(uv0.x, uv0.y));
    vh.AddVert(Vec3(p0.x, p1.y), c, Vec2(uv0.x, uv1.y));
    vh.AddVert(Vec3(p1.x, p1.y), c, Vec2(uv1.x, uv1.y));
    vh.AddVert(Vec3(p1.x, p0.y), c, Vec2(uv1.x, uv0.y));
    vh.AddTriangle(start, start + 1, start + 2);
    vh.AddTriangle(start + 2, start + 3, start);
}

// Where a ray from `c` at `angle` (radians, in the unit square) leaves the
// unit square.
Vec2 RayExit(Vec2 c, float angle) {
    float dx = std::cos(angle), dy = std::sin(angle);
    // cos and sin leave a tiny remainder where the exact value is 0. From the corner (0, 0) at 90
    // degrees a dx of about -4e-8 would hit the left side at t = 0, and the ray would end where it
    // starts.
    if (std::fabs(dx) < 1e-7f) dx = 0;
    if (std::fabs(dy) < 1e-7f) dy = 0;
    float t = 1e9f;
    if (dx > 0) t = std::min(t, (1 - c.x) / dx);
    if (dx < 0) t = std::min(t, (0 - c.x) / dx);
    if (dy > 0) t = std::min(t, (1 - c.y) / dy);
    if (dy < 0) t = std::min(t, (0 - c.y) / dy);
    if (t > 1e8f) t = 0;
    return {std::clamp(c.x + dx * t, 0.0f, 1.0f), std::clamp(c.y + dy * t, 0.0f, 1.0f)};
}

// The part of the unit square seen from `c` between angles a0 < a1 (at most
// a quarter turn apart), as a convex polygon starting at c.
std::vector<Vec2> Wedge(Vec2 c, float a0, float a1) {
    // For the centre (0.5, 0.5) and angles 0 to 90 degrees the result is the centre, (1, 0.5), the
    // corner (1, 1) and (0.5, 1).
    std::vector<Vec2> poly;
    poly.push_back(c);
    poly.push_back(RayExit(c, a0));
    // Square corners strictly inside the wedge, in angle order.
    struct Corner {
        float angle;
        Vec2 p;
    };
    std::vector<Corner> inside;
    const Vec2 corners[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (Vec2 k : corners) {
        Vec2 d = k - c;
        if (std::fabs(d.x) < 1e-6f && std::fabs(d.y) < 1e-6f) continue;
        float ang = std::atan2(d.y, d.x);
        // Bring into [a0, a0 + 2pi).
        while (ang < a0) ang += 2 * kPi;
        while (ang >= a0 + 2 * kPi) ang -= 2 * kPi;
        // The margins leave out corners on the two bounding rays, which RayExit adds itself.
        if (ang > a0 + 1e-5f && ang < a1 - 1e-5f) inside.push_back({ang, k});
    }
    std::sort(inside.begin(), inside.end(), [](const Corner& x, const Corner& y) { return x.angle < y.angle; });
    for (auto& k : inside) poly.push_back(k.p);
    poly.push_back(RayExit(c, a1));
    return poly;
}

}  // namespace

void Image::set_sprite(SpritePtr sprite) {
    if (sprite_ == sprite) return;
    sprite_ = std::move(sprite);
    SetAllDirty();
}

void Image::set_overrideSprite(SpritePtr sprite) {
    if (overrideSprite_ == sprite) return;
    overrideSprite_ = std::move(sprite);
    SetAllDirty();
}

void Image::set_type(Type type) {
    if (type_ == type) return;
    type_ = type;
    SetAllDirty();
}

void Image::set_preserveAspect(bool value) {
    if (preserveAspect_ == value) return;
    preserveAspect_ = value;
    SetVerticesDirty();
}

void Image::set_fillCenter(bool value) {
    if (fillCenter_ == value) return;
    fillCenter_ = value;
    SetVerticesDirty();
}

void Image::set_fillMethod(FillMethod method) {
    if (fillMethod_ == method) return;
    fillMethod_ = method;
    // An origin number means a different side or corner for each method, so it starts over; set
    // the origin after the method.
    fillOrigin_ = 0;
    SetVerticesDirty();
}

void Image::set_fillAmount(float amount) {
    // NaN and infinities become 0, which also keeps the comparison below meaningful: NaN differs
    // from itself and would mark the graphic dirty every time.
    amount = std::isfinite(amount) ? Clamp01(amount) : 0;
    if (fillAmount_ == amount) return;
    fillAmount_ = amount;
    SetVerticesDirty();
}

void Image::set_fillClockwise(bool value) {
    if (fillClockwise_ == value) return;
    fillClockwise_ = value;
    SetVerticesDirty();
}

void Image::set_fillOrigin(int origin) {
    if (fillOrigin_ == origin) return;
    fillOrigin_ = origin;
    SetVerticesDirty();
}

void Image::set_pixelsPerUnitMultiplier(float value) {
    // The value divides border and tile sizes, so it is kept above zero. With the constant as
    // first argument std::max also turns NaN into 0.01.
    value = std::max(0.01f, value);
    if (pixelsPerUnitMultiplier_ == value) return;
    pixelsPerUnitMultiplier_ = value;
    SetAllDirty();
}

bool Image::hasBorder() const {
    const SpritePtr& s = activeSprite();
    return s && !s->border().IsZero();
}

// Sprite pixels per canvas unit. A sprite at 200 on a canvas with a reference of 100 gives 2, so
// 64 pixels cover 32 units; a missing sprite or canvas counts as 100.
float Image::pixelsPerUnit() const {
    float spritePpu = activeSprite() ? activeSprite()->pixelsPerUnit() : 100;
    Canvas* c = canvas();
    float refPpu = c ? c->referencePixelsPerUnit() : 100;
    return spritePpu / refPpu;
}

TexturePtr Image::mainTexture() const {
    const SpritePtr& s = activeSprite();
    return s ? s->texture() : nullptr;
}

void Image::SetNativeSize() {
    const SpritePtr& s = activeSprite();
    RectTransform* rt = rectTransform();
    if (!s || !rt) return;
    float ppu = pixelsPerUnit();
    // With both anchors in one point the size delta is the size itself, independent of the parent.
    rt->SetAnchors(rt->anchorMin(), rt->anchorMin());
    rt->set_sizeDelta({s->rect().width / ppu, s->rect().height / ppu});
    SetAllDirty();
}

// Sliced and tiled images ask only for their borders, since the middle can take any size: 12 + 12
// pixels at 2 pixels per unit give 12, and without a border the result is 0.
float Image::preferredWidth() const {
    const SpritePtr& s = activeSprite();
    if (!s) return 0;
    if (type_ == Type::Sliced || type_ == Type::Tiled) return (s->border().left + s->border().right) / pixelsPerUnit();
    return s->rect().width / pixelsPerUnit();
}

float Image::preferredHeight() const {
    const SpritePtr& s = activeSprite();
    if (!s) return 0;
    if (type_ == Type::Sliced || type_ == Type::Tiled) return (s->border().bottom + s->border().top) / pixelsPerUnit();
    return s->rect().height / pixelsPerUnit();
}

// Shrinks the side that is too long for the sprite's ratio and places the spare room by the pivot.
// A 200 x 100 sprite in a 100 x 100 rectangle gets a height of 50, and with pivot.y at 0.5 it
// moves up by 25. Empty sprites or rectangles skip the fitting, which avoids a division by zero.
Rect Image::DrawingRect(bool keepAspect) const {
    Rect r = GetPixelAdjustedRect();
    const SpritePtr& s = activeSprite();
    if (!keepAspect || !s || s->rect().width <= 0 || s->rect().height <= 0 || r.width <= 0 || r.height <= 0) return r;
    RectTransform* rt = rectTransform();
    Vec2 pivot = rt ? rt->pivot() : Vec2(0.5f, 0.5f);
    float spriteRatio = s->rect().width / s->rect().height;
    float rectRatio = r.width / r.height;
    if (spriteRatio > rectRatio) {
        float old = r.height;
        r.height = r.width / spriteRatio;
        r.y += (old - r.height) * pivot.y;
    } else {
        float old = r.width;
        r.width = r.height * spriteRatio;
        r.x += (old - r.width) * pivot.x;
    }
    return r;
}

void Image::OnPopulateMesh(VertexHelper& vh) {
    vh.Clear();
    if (!activeSprite()) {
        // No sprite: plain colour over the rectangle, still filled/cut when
        // the type asks for it.
        if (type_ == Type::Filled) GenerateFilled(vh);
        else GenerateSimple(vh, false);
        return;
    }
    switch (type_) {
        case Type::Simple:
            GenerateSimple(vh, preserveAspect_);
            break;
        case Type::Sliced:
            if (hasBorder()) GenerateSliced(vh);
            else GenerateSimple(vh, false);
            break;
        case Type::Tiled:
            GenerateTiled(vh);
            break;
        case Type::Filled:
            GenerateFilled(vh);
            break;
    }
}

void Image::GenerateSimple(VertexHelper& vh, bool keepAspect) {
    Rect r = DrawingRect(keepAspect);
    Rect uv = activeSprite() ? activeSprite()->outerUV() : Rect(0, 0, 1, 1);
    AddQuad(vh, {r.xMin(), r.yMin()}, {r.xMax(), r.yMax()}, {uv.xMin(), uv.yMin()}, {uv.xMax(), uv.yMax()},
            Color32::FromColor(color()));
}

// Needs an active sprite; OnPopulateMesh sees to that. Four cuts per axis bound nine cells, and
// the same index picks the position and the texture cut, so corners normally keep their size while
// the middle stretches.
void Image::GenerateSliced(VertexHelper& vh) {
    const Sprite& s = *activeSprite();
    Rect r = GetPixelAdjustedRect();
    float ppu = pixelsPerUnit() * pixelsPerUnitMultiplier_;
    SpriteBorder b = s.border();
    float bl = b.left / ppu, br = b.right / ppu, bb = b.bottom / ppu, bt = b.top / ppu;
    // Borders wider than the rectangle shrink together, keeping their ratio.
    if (bl + br > r.width && bl + br > 0) {
        // Borders of 30 and 10 in a width of 20 give k = 0.5, hence 15 and 5, and the middle
        // column vanishes.
        float k = r.width / (bl + br);
        bl *= k;
        br *= k;
    }
    if (bb + bt > r.height && bb + bt > 0) {
        float k = r.height / (bb + bt);
        bb *= k;
        bt *= k;
    }
    Rect outer = s.outerUV(), inner = s.innerUV();
    float xs[4] = {r.xMin(), r.xMin() + bl, r.xMax() - br, r.xMax()};
    float ys[4] = {r.yMin(), r.yMin() + bb, r.yMax() - bt, r.yMax()};
    float us[4] = {outer.xMin(), inner.xMin(), inner.xMax(), outer.xMax()};
    float vs[4] = {outer.yMin(), inner.yMin(), inner.yMax(), outer.yMax()};
    Color32 c = Color32::FromColor(color());
    for (int x = 0; x < 3; ++x) {
        for (int y = 0; y < 3; ++y) {
            if (!fillCenter_ && x == 1 && y == 1) continue;
            if (xs[x + 1] - xs[x] <= 0 || ys[y + 1] - ys[y] <= 0) continue;
            AddQuad(vh, {xs[x], ys[y]}, {xs[x + 1], ys[y + 1]}, {us[x], vs[y]}, {us[x + 1], vs[y + 1]}, c);
        }
    }
}

void Image::GenerateTiled(VertexHelper& vh) {
    const Sprite& s = *activeSprite();
    Rect r = GetPixelAdjustedRect();
    float ppu = pixelsPerUnit() * pixelsPerUnitMultiplier_;
    SpriteBorder b = s.border();
    Rect inner = s.innerUV();
    float tileW = (s.rect().width - b.left - b.right) / ppu;
    float tileH = (s.rect().height - b.bottom - b.top) / ppu;
    float bl = b.left / ppu, br = b.right / ppu, bb = b.bottom / ppu, bt = b.top / ppu;
    Color32 c = Color32::FromColor(color());
    if (!hasBorder()) bl = br = bb = bt = 0;
    float x0 = r.xMin() + bl, x1 = r.xMax() - br, y0 = r.yMin() + bb, y1 = r.yMax() - bt;
    if (hasBorder()) {
        // Borders as in slicing; the centre is tiled below.
        bool center = fillCenter_;
        // GenerateSliced reads the member, so it is switched off for the call and must be put
        // back. Writing it directly avoids marking the graphic dirty in the middle of a build.
        fillCenter_ = false;
        GenerateSliced(vh);
        fillCenter_ = center;
        if (!center) return;
    }
    if (tileW <= 0 || tileH <= 0 || x1 <= x0 || y1 <= y0) return;
    // Too many tiles would make a huge mesh: stretch instead.
    double count = std::ceil((x1 - x0) / tileW) * std::ceil((y1 - y0) / tileH);
    // At 1000 x 1000 units with 5 x 5 tiles the count is 200 * 200 = 40000, so one quad is used.
    if (count > 16000) {
        AddQuad(vh, {x0, y0}, {x1, y1}, {inner.xMin(), inner.yMin()}, {inner.xMax(), inner.yMax()}, c);
        return;
    }
    for (float y = y0; y < y1; y += tileH) {
        // The last row and column are cut, not squeezed: with 100 units and tiles of 40 the third
        // tile is 20 wide and its texture span ends halfway.
        float yEnd = std::min(y1, y + tileH);
        float vEnd = inner.yMin() + inner.height * (yEnd - y) / tileH;
        for (float x = x0; x < x1; x += tileW) {
            float xEnd = std::min(x1, x + tileW);
            float uEnd = inner.xMin() + inner.width * (xEnd - x) / tileW;
            AddQuad(vh, {x, y}, {xEnd, yEnd}, {inner.xMin(), inner.yMin()}, {uEnd, vEnd}, c);
        }
    }
}

void Image::GenerateFilled(VertexHelper& vh) {
    if (fillAmount_ < 0.001f) return;
    Rect r = DrawingRect(preserveAspect_);
    Rect uv = activeSprite() ? activeSprite()->outerUV() : Rect(0, 0, 1, 1);
    Color32 c = Color32::FromColor(color());
    // Both map the same point of a unit square, one to the rectangle and one to the sprite, so a
    // fill uncovers the image instead of squashing it.
    auto toPos = [&](Vec2 n) { return Vec3(r.xMin() + r.width * n.x, r.yMin() + r.height * n.y); };
    auto toUv = [&](Vec2 n) { return Vec2(uv.xMin() + uv.width * n.x, uv.yMin() + uv.height * n.y); };

    if (fillMethod_ == FillMethod::Horizontal || fillMethod_ == FillMethod::Vertical) {
        Vec2 n0{0, 0}, n1{1, 1};
        // Only origin 1 starts at the far side. A horizontal fill of 0.25 then covers 0.75 to 1.
        bool fromEnd = fillOrigin_ == 1;
        if (fillMethod_ == FillMethod::Horizontal) {
            if (fromEnd) n0.x = 1 - fillAmount_;
            else n1.x = fillAmount_;
        } else {
            if (fromEnd) n0.y = 1 - fillAmount_;
            else n1.y = fillAmount_;
        }
        Vec3 p0 = toPos(n0), p1 = toPos(n1);
        AddQuad(vh, p0.xy(), p1.xy(), toUv(n0), toUv(n1), c);
        return;
    }

    // Radial: a sector of the normalised square around a centre point.
    Vec2 centre;
    float lo = 0, span = 0;
    const float deg = kPi / 180.0f;
    switch (fillMethod_) {
        case FillMethod::Radial90: {
            static const Vec2 centres[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
            // Each start angle, counted counter-clockwise from the right, opens the quarter turn
            // into the square: origin 1 sits top left and covers -90 to 0 degrees.
            static const float los[4] = {0, -90, 180, 90};
            int o = std::clamp(fillOrigin_, 0, 3);
            centre = centres[o];
            lo = los[o] * deg;
            span = 90 * deg;
            break;
        }
        case FillMethod::Radial180: {
            static const Vec2 centres[4] = {{0.5f, 0}, {0, 0.5f}, {0.5f, 1}, {1, 0.5f}};
            static const float los[4] = {0, -90, 180, 90};
            int o = std::clamp(fillOrigin_, 0, 3);
            centre = centres[o];
            lo = los[o] * deg;
            span = 180 * deg;
            break;
        }
        default: {
            // The fill starts at the origin's direction seen from the centre.
            static const float starts[4] = {270, 0, 90, 180};
            int o = std::clamp(fillOrigin_, 0, 3);
            centre = {0.5f, 0.5f};
            span = 360 * deg;
            // For a clockwise fill the start has to be the upper end of the range. Origin 0 at an
            // amount of 0.25 gives lo = -90, a1 = 270 and a0 = 180 degrees, so the fill runs from
            // the bottom to the left.
            lo = fillClockwise_ ? (starts[o] - 360) * deg : starts[o] * deg;
            break;
        }
    }
    float sweep = span * fillAmount_;
    float a0, a1;
    if (fillClockwise_) {
        a1 = lo + span;
        a0 = a1 - sweep;
    } else {
        a0 = lo;
        a1 = lo + sweep;
    }
    // Quarter-turn pieces keep each wedge convex.
    const float quarter = 90 * deg;
    // A sweep of 200 degrees is cut into 90, 90 and 20. The small margin keeps a tiny rounding
    // remainder from adding an empty wedge.
    for (float s = a0; s < a1 - 1e-6f; s += quarter) {
        float e = std::min(a1, s + quarter);
        std::vector<Vec2> poly = Wedge(centre, s, e);
        int start = vh.currentVertCount();
        for (Vec2 n : poly) vh.AddVert(toPos(n), c, toUv(n));
        for (size_t i = 1; i + 1 < poly.size(); ++i)
            vh.AddTriangle(start, start + static_cast<int>(i), start + static_cast<int>(i) + 1);
    }
}

bool Image::IsRaycastLocationValid(Vec2 screenPoint) const {
    // A threshold of 0 or less accepts the point without reading the texture; above 1 no alpha can
    // reach it.
    if (alphaHitTestMinimumThreshold <= 0) return true;
    if (alphaHitTestMinimumThreshold > 1) return false;
    const SpritePtr& s = activeSprite();
    RectTransform* rt = rectTransform();
    if (!s || !rt || !s->texture()) return true;
    Vec2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(*rt, screenPoint, local)) return false;
    Rect r = GetPixelAdjustedRect();
    if (r.width <= 0 || r.height <= 0) return false;
    float nx = Clamp01((local.x - r.x) / r.width), ny = Clamp01((local.y - r.y) / r.height);
    Rect sr = s->rect();
    // Multiplying by width - 1 keeps the far edge on the last column: x 10 and width 32 give 10 to
    // 41.
    int px = static_cast<int>(sr.x + nx * (sr.width - 1));
    int py = static_cast<int>(sr.y + ny * (sr.height - 1));
    const Texture& t = *s->texture();
    // Sprite rects count rows from the bottom; the texture stores the top row first.
    Rgba8 p = t.GetPixel(px, t.Height() - 1 - py);
    return p.a / 255.0f >= alphaHitTestMinimumThreshold;
}

// Copies members directly, because set_fillMethod would reset the origin and the setters would
// mark the copy dirty at each step. Both images then refer to the same sprites.
void Image::CopyImageTo(Image& other) const {
    CopyGraphicTo(other);
    other.sprite_ = sprite_;
    other.overrideSprite_ = overrideSprite_;
    other.type_ = type_;
    other.preserveAspect_ = preserveAspect_;
    other.fillCenter_ = fillCenter_;
    other.fillMethod_ = fillMethod_;
    other.fillAmount_ = fillAmount_;
    other.fillClockwise_ = fillClockwise_;
    other.fillOrigin_ = fillOrigin_;
    other.pixelsPerUnitMultiplier_ = pixelsPerUnitMultiplier_;
    other.alphaHitTestMinimumThreshold = alphaHitTestMinimumThreshold;
}

std::unique_ptr<Component> Image::Clone() const {
    auto i = std::make_unique<Image>();
    CopyImageTo(*i);
    return i;
}

// RawImage

void RawImage::set_texture(TexturePtr texture) {
    if (texture_ == texture) return;
    texture_ = std::move(texture);
    SetAllDirty();
}

void RawImage::set_uvRect(Rect rect) {
    if (uvRect_ == rect) return;
    uvRect_ = rect;
    SetVerticesDirty();
}

// Counts only the part of the texture that uvRect_ shows: 256 pixels at a uv width of 0.5 give 128
// units.
void RawImage::SetNativeSize() {
    RectTransform* rt = rectTransform();
    if (!texture_ || !rt) return;
    rt->SetAnchors(rt->anchorMin(), rt->anchorMin());
    rt->set_sizeDelta({std::round(texture_->Width() * uvRect_.width), std::round(texture_->Height() * uvRect_.height)});
}

void RawImage::OnPopulateMesh(VertexHelper& vh) {
    vh.Clear();
    Rect r = GetPixelAdjustedRect();
    AddQuad(vh, {r.xMin(), r.yMin()}, {r.xMax(), r.yMax()}, {uvRect_.xMin(), uvRect_.yMin()},
            {uvRect_.xMax(), uvRect_.yMax()}, Color32::FromColor(color()));
}

std::unique_ptr<Component> RawImage::Clone() const {
    auto i = std::make_unique<RawImage>();
    CopyGraphicTo(*i);
    i->texture_ = texture_;
    i->uvRect_ = uvRect_;
    return i;
}

}  // namespace engine
