/*
 * Turns the canvas draw items into calls on a software raster. A paint clears the target, rebuilds
 * the item list, then sets the clip for each live item and walks its mesh, trying six indices as a
 * rectangle first and falling back to one triangle. Screen y and texture v grow upwards here while
 * the raster's rows go down, so both are flipped on the way. Premultiplied texture copies are kept
 * between paints and dropped once their texture is gone.
 */
#include "engine/render/CanvasPainter.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "engine/canvas/CanvasDrawList.h"
#include "engine/canvas/Graphic.h"
#include "engine/render/SoftRaster.h"

namespace engine {
namespace {

// A texture's premultiplied copy, redone when its pixels change.
struct Prepared {
    // Weak, so that the cache does not keep a texture alive after its last user lets go.
    std::weak_ptr<Texture> source;
    std::uint64_t revision = 0;
    std::vector<std::uint8_t> storage;
    // Points into storage, so the two have to stay in the same entry.
    RasterTexture view;
};

}  // namespace

struct CanvasPainter::Impl {
    std::vector<DrawItem> items;
    std::unordered_map<const Texture*, Prepared> prepared;
    // Borrowed from the caller of Paint; it and height must be set before any drawing helper runs.
    SoftRaster* raster = nullptr;
    float height = 0;
    int* rects = nullptr;
    int* triangles = nullptr;

    // Null means no texture, and the drawing code then uses the plain colour. The returned pointer
    // leads into the cache and holds until Purge erases the entry, which happens after the last
    // item is drawn.
    const RasterTexture* Prepare(const TexturePtr& tex) {
        if (!tex || tex->Empty()) return nullptr;
        auto& p = prepared[tex.get()];
        // The map is keyed by address, so a new texture may land on the key of a dead one; the
        // expired source then fails this comparison and the copy is redone.
        if (p.source.lock() != tex || p.revision != tex->Revision() || p.view.empty()) {
            p.source = tex;
            p.revision = tex->Revision();
            p.view = RasterTexture::Prepare(*tex, p.storage);
        }
        return &p.view;
    }

    void Purge() {
        std::erase_if(prepared, [](const auto& entry) { return entry.second.source.expired(); });
    }

    // Two triangles (a,b,c) (c,d,a) forming a screen-aligned rectangle of
    // one colour, with texture coordinates aligned the same way.
    bool TryRect(const Affine2D& m, const std::vector<UIVertex>& v, const int* idx, Color tint,
                 const RasterTexture* tex) {
        if (!m.IsAxisAligned()) return false;
        int a = idx[0], b = idx[1], c = idx[2];
        // Indices 0,1,2,2,3,0 pass with d = 3. The order 0,1,2,0,2,3 covers the same area but
        // fails here and is drawn as two triangles.
        if (idx[3] != c || idx[5] != a) return false;
        int d = idx[4];
        const UIVertex& A = v[static_cast<size_t>(a)];
        const UIVertex& B = v[static_cast<size_t>(b)];
        const UIVertex& C = v[static_cast<size_t>(c)];
        const UIVertex& D = v[static_cast<size_t>(d)];
        if (!(A.color == B.color && B.color == C.color && C.color == D.color)) return false;
        auto same = [](float x, float y) { return std::fabs(x - y) < 1e-4f; };
        // The first side may run either way. In both cases A and C are opposite corners, which is
        // what the code below relies on.
        bool abVertical = same(A.position.x, B.position.x) && same(C.position.x, D.position.x) &&
                          same(B.position.y, C.position.y) && same(D.position.y, A.position.y);
        bool abHorizontal = same(A.position.y, B.position.y) && same(C.position.y, D.position.y) &&
                            same(B.position.x, C.position.x) && same(D.position.x, A.position.x);
        if (!abVertical && !abHorizontal) return false;
        // CopyRect steps u along columns and v along rows, so a region turned by a quarter cannot
        // be drawn by it and is left to the triangles.
        if (tex) {
            bool uvOk = abVertical ? (same(A.uv0.x, B.uv0.x) && same(C.uv0.x, D.uv0.x) && same(B.uv0.y, C.uv0.y) &&
                                      same(D.uv0.y, A.uv0.y))
                                   : (same(A.uv0.y, B.uv0.y) && same(C.uv0.y, D.uv0.y) && same(B.uv0.x, C.uv0.x) &&
                                      same(D.uv0.x, A.uv0.x));
            if (!uvOk) return false;
        }
        Vec2 p0 = m.Apply(A.position.xy()), p1 = m.Apply(C.position.xy());
        // True means the quad is dealt with, so the caller skips its six indices instead of trying
        // it again as triangles.
        if (same(p0.x, p1.x) || same(p0.y, p1.y)) return true;  // no area
        Color col = A.color.ToColor();
        Color c32(col.r * tint.r, col.g * tint.g, col.b * tint.b, col.a * tint.a);
        if (c32.a <= 0) return true;
        // Screen y grows up; the raster's rows go down.
        float sx0 = p0.x, sx1 = p1.x, sy0 = height - p0.y, sy1 = height - p1.y;
        float u0 = A.uv0.x, u1 = C.uv0.x, v0 = 1 - A.uv0.y, v1 = 1 - C.uv0.y;
        // The raster needs ordered corners. With height 600, corners at y 100 and 150 become rows
        // 500 and 450 and are swapped; swapping v along with them keeps the picture the right way
        // up.
        if (sx0 > sx1) {
            std::swap(sx0, sx1);
            std::swap(u0, u1);
        }
        if (sy0 > sy1) {
            std::swap(sy0, sy1);
            std::swap(v0, v1);
        }
        ++*rects;
        if (!tex) raster->FillRect(sx0, sy0, sx1, sy1, c32);
        else raster->CopyRect(*tex, u0, v0, u1, v1, sx0, sy0, sx1, sy1, c32);
        return true;
    }

    // Tinted vertex colours may exceed 1 here; the raster clamps them for each pixel after
    // interpolating.
    void Triangle(const Affine2D& m, const std::vector<UIVertex>& v, const int* idx, Color tint, const RasterTexture* tex) {
        RasterVertex out[3];
        for (int k = 0; k < 3; ++k) {
            const UIVertex& src = v[static_cast<size_t>(idx[k])];
            Vec2 p = m.Apply(src.position.xy());
            Color c = src.color.ToColor();
            out[k] = RasterVertex{p.x, height - p.y, Color(c.r * tint.r, c.g * tint.g, c.b * tint.b, c.a * tint.a),
                                  src.uv0.x, 1 - src.uv0.y};
        }
        ++*triangles;
        raster->DrawTriangle(out[0], out[1], out[2], tex);
    }

    // Whether a mesh lies wholly outside its clip rectangle (screen pixels,
    // origin bottom left): the rows of a long scrolled list are mostly out.
    static bool OutsideClip(const DrawItem& item, const Mesh& mesh) {
        // Inverted bounds, so the first vertex sets all four.
        float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
        for (const UIVertex& v : mesh.vertices) {
            const Vec2 p = item.toScreen.Apply(v.position.xy());
            x0 = std::min(x0, p.x);
            x1 = std::max(x1, p.x);
            y0 = std::min(y0, p.y);
            y1 = std::max(y1, p.y);
        }
        return x1 <= item.clip.xMin() || x0 >= item.clip.xMax() || y1 <= item.clip.yMin() || y0 >= item.clip.yMax();
    }

    // The cheap rejections come before Prepare, which may have to premultiply a whole texture.
    void DrawItemMesh(const DrawItem& item) {
        Graphic* g = item.graphic;
        const Mesh& mesh = g->GetMesh();
        if (mesh.empty()) return;
        if (item.clipped && OutsideClip(item, mesh)) return;
        Color tint = g->tintColor();
        tint.a *= item.groupAlpha;
        if (tint.a <= 0) return;
        // Emission brightens the colour (the raster clamps at white).
        if (float emission = g->material().GetFloat("_Emission"); emission > 0) {
            // Alpha is left alone: an emission of 0.5 takes a red of 0.6 to 0.9 without making the
            // graphic more solid.
            tint.r *= 1 + emission;
            tint.g *= 1 + emission;
            tint.b *= 1 + emission;
        }
        const RasterTexture* tex = Prepare(g->mainTexture());
        const auto& v = mesh.vertices;
        const auto& idx = mesh.indices;
        size_t n = idx.size();
        // The step is 6 or 3, so quads are still found after a loose triangle; one or two leftover
        // indices are ignored.
        for (size_t i = 0; i + 2 < n;) {
            if (i + 5 < n && TryRect(item.toScreen, v, &idx[i], tint, tex)) {
                i += 6;
                continue;
            }
            Triangle(item.toScreen, v, &idx[i], tint, tex);
            i += 3;
        }
    }
};

CanvasPainter::CanvasPainter() : impl_(std::make_unique<Impl>()) {
    // The counters live in the painter, which cannot be copied, so these pointers stay good for
    // its lifetime.
    impl_->rects = &rects_;
    impl_->triangles = &triangles_;
}

CanvasPainter::~CanvasPainter() = default;

void CanvasPainter::Paint(SoftRaster& target, Color background, const Camera* camera) {
    Impl& s = *impl_;
    rects_ = triangles_ = 0;
    s.raster = &target;
    s.height = static_cast<float>(target.height());
    target.SetClip(nullptr);
    // The background's alpha is replaced by 1, and blending over an opaque pixel keeps it opaque.
    target.Clear(Color(background.r, background.g, background.b, 1));
    CanvasDrawList::Build(s.items, camera);
    for (const DrawItem& item : s.items) {
        if (!item.graphic || !item.graphic->isActiveAndEnabled()) continue;
        // Rounded outwards to whole pixels: with height 100, a clip from y 10.5 to 20.2 covers
        // rows 79 up to, but not including, 90.
        if (item.clipped) {
            // Clip in screen pixels, origin at the bottom; rows go down.
            PixelRect r{static_cast<int>(std::floor(item.clip.xMin())),
                        static_cast<int>(std::floor(s.height - item.clip.yMax())),
                        static_cast<int>(std::ceil(item.clip.xMax())),
                        static_cast<int>(std::ceil(s.height - item.clip.yMin()))};
            if (r.empty()) continue;
            target.SetClip(&r);
        } else {
            target.SetClip(nullptr);
        }
        s.DrawItemMesh(item);
    }
    target.SetClip(nullptr);
    s.Purge();
}

}  // namespace engine
