#include "engine/render/CanvasPainter.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "engine/canvas/CanvasDrawList.h"
#include "engine/canvas/Graphic.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

struct CachedTexture {
    std::weak_ptr<Texture> source;
    SDL_Texture* texture = nullptr;
    std::uint64_t revision = 0;
    int width = 0;
    int height = 0;
};

std::uint8_t Channel(float v) { return static_cast<std::uint8_t>(std::lround(Clamp01(v) * 255.0f)); }

}  // namespace

struct CanvasPainter::Impl {
    SDL_Renderer* renderer = nullptr;
    std::unordered_map<const Texture*, CachedTexture> textures;
    std::vector<DrawItem> items;
    std::vector<SDL_Vertex> batchVertices;
    std::vector<int> batchIndices;
    SDL_Texture* batchTexture = nullptr;
    int* drawCalls = nullptr;
    int height = 0;

    ~Impl() {
        for (auto& [key, t] : textures)
            if (t.texture) SDL_DestroyTexture(t.texture);
    }

    CachedTexture* Upload(const TexturePtr& tex) {
        if (!tex || tex->Empty()) return nullptr;
        auto& entry = textures[tex.get()];
        auto alive = entry.source.lock();
        if (alive != tex || !entry.texture || entry.width != tex->Width() || entry.height != tex->Height()) {
            if (entry.texture) SDL_DestroyTexture(entry.texture);
            entry = CachedTexture{};
            entry.source = tex;
            entry.texture =
                SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, tex->Width(), tex->Height());
            if (!entry.texture) {
                Log::Error(std::string("texture upload failed: ") + SDL_GetError(), "render");
                return nullptr;
            }
            SDL_SetTextureBlendMode(entry.texture, SDL_BLENDMODE_BLEND);
            entry.width = tex->Width();
            entry.height = tex->Height();
            entry.revision = tex->Revision() + 1;  // force the first copy
        }
        if (entry.revision != tex->Revision()) {
            SDL_UpdateTexture(entry.texture, nullptr, tex->Pixels().data(), tex->Width() * 4);
            entry.revision = tex->Revision();
        }
        return &entry;
    }

    void PurgeTextures() {
        for (auto it = textures.begin(); it != textures.end();) {
            if (it->second.source.expired()) {
                if (it->second.texture) SDL_DestroyTexture(it->second.texture);
                it = textures.erase(it);
            } else {
                ++it;
            }
        }
    }

    void Flush() {
        if (batchIndices.empty()) return;
        SDL_RenderGeometry(renderer, batchTexture, batchVertices.data(), static_cast<int>(batchVertices.size()),
                           batchIndices.data(), static_cast<int>(batchIndices.size()));
        ++*drawCalls;
        batchVertices.clear();
        batchIndices.clear();
    }

    void SetClip(const DrawItem& item) {
        Flush();
        if (!item.clipped) {
            SDL_RenderSetClipRect(renderer, nullptr);
            return;
        }
        // Clip in screen pixels, origin at the bottom: SDL counts from the top.
        int x0 = static_cast<int>(std::floor(item.clip.xMin()));
        int x1 = static_cast<int>(std::ceil(item.clip.xMax()));
        int top = static_cast<int>(std::floor(static_cast<float>(height) - item.clip.yMax()));
        int bottom = static_cast<int>(std::ceil(static_cast<float>(height) - item.clip.yMin()));
        SDL_Rect r{x0, top, std::max(0, x1 - x0), std::max(0, bottom - top)};
        if (r.w == 0 || r.h == 0) r = SDL_Rect{-10, -10, 1, 1};  // nothing visible
        SDL_RenderSetClipRect(renderer, &r);
    }

    // Two triangles (a,b,c) (c,d,a) that make a screen-aligned rectangle of
    // one colour, with texture coordinates aligned the same way.
    bool TryRect(const Affine2D& m, const std::vector<UIVertex>& v, const int* idx, Color tint, float alpha,
                 CachedTexture* tex) {
        if (!m.IsAxisAligned()) return false;
        int a = idx[0], b = idx[1], c = idx[2];
        if (idx[3] != c || idx[5] != a) return false;
        int d = idx[4];
        const UIVertex& A = v[static_cast<size_t>(a)];
        const UIVertex& B = v[static_cast<size_t>(b)];
        const UIVertex& C = v[static_cast<size_t>(c)];
        const UIVertex& D = v[static_cast<size_t>(d)];
        if (!(A.color == B.color && B.color == C.color && C.color == D.color)) return false;
        // Corners in order around the rectangle: A-B and C-D share one axis,
        // B-C and D-A the other.
        auto same = [](float x, float y) { return std::fabs(x - y) < 1e-4f; };
        bool abVertical = same(A.position.x, B.position.x) && same(C.position.x, D.position.x) &&
                          same(B.position.y, C.position.y) && same(D.position.y, A.position.y);
        bool abHorizontal = same(A.position.y, B.position.y) && same(C.position.y, D.position.y) &&
                            same(B.position.x, C.position.x) && same(D.position.x, A.position.x);
        if (!abVertical && !abHorizontal) return false;
        if (tex) {
            bool uvOk = abVertical ? (same(A.uv0.x, B.uv0.x) && same(C.uv0.x, D.uv0.x) && same(B.uv0.y, C.uv0.y) &&
                                      same(D.uv0.y, A.uv0.y))
                                   : (same(A.uv0.y, B.uv0.y) && same(C.uv0.y, D.uv0.y) && same(B.uv0.x, C.uv0.x) &&
                                      same(D.uv0.x, A.uv0.x));
            if (!uvOk) return false;
        }
        Vec2 p0 = m.Apply(A.position.xy()), p1 = m.Apply(C.position.xy());
        float x0 = std::min(p0.x, p1.x), x1 = std::max(p0.x, p1.x);
        float y0 = std::min(p0.y, p1.y), y1 = std::max(p0.y, p1.y);
        if (x1 - x0 <= 0 || y1 - y0 <= 0) return true;  // nothing to draw
        SDL_FRect dst{x0, static_cast<float>(height) - y1, x1 - x0, y1 - y0};
        Color col = A.color.ToColor();
        std::uint8_t r = Channel(col.r * tint.r), g = Channel(col.g * tint.g), bl = Channel(col.b * tint.b);
        std::uint8_t al = Channel(col.a * alpha);
        if (al == 0) return true;
        if (!tex) {
            Flush();
            SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
            SDL_SetRenderDrawColor(renderer, r, g, bl, al);
            SDL_RenderFillRectF(renderer, &dst);
            ++*drawCalls;
            return true;
        }
        // The texture's left/right and top/bottom as seen on screen.
        bool flipX = (p0.x > p1.x) != (A.uv0.x > C.uv0.x);
        bool flipY = (p0.y > p1.y) != (A.uv0.y > C.uv0.y);
        float u0 = std::min(A.uv0.x, C.uv0.x), u1 = std::max(A.uv0.x, C.uv0.x);
        float v0 = std::min(A.uv0.y, C.uv0.y), v1 = std::max(A.uv0.y, C.uv0.y);
        float tw = static_cast<float>(tex->width), th = static_cast<float>(tex->height);
        SDL_Rect src{static_cast<int>(std::lround(u0 * tw)), static_cast<int>(std::lround((1 - v1) * th)),
                     static_cast<int>(std::lround((u1 - u0) * tw)), static_cast<int>(std::lround((v1 - v0) * th))};
        if (src.w <= 0 || src.h <= 0) return false;
        Flush();
        SDL_SetTextureColorMod(tex->texture, r, g, bl);
        SDL_SetTextureAlphaMod(tex->texture, al);
        int flip = (flipX ? SDL_FLIP_HORIZONTAL : 0) | (flipY ? SDL_FLIP_VERTICAL : 0);
        if (flip) SDL_RenderCopyExF(renderer, tex->texture, &src, &dst, 0, nullptr, static_cast<SDL_RendererFlip>(flip));
        else SDL_RenderCopyF(renderer, tex->texture, &src, &dst);
        ++*drawCalls;
        return true;
    }

    void AddTriangles(const Affine2D& m, const std::vector<UIVertex>& v, const int* idx, int count, Color tint,
                      float alpha, CachedTexture* tex) {
        SDL_Texture* t = tex ? tex->texture : nullptr;
        if (t != batchTexture) {
            Flush();
            batchTexture = t;
        }
        if (t) {
            // Texture colour is modulated per vertex in geometry batches.
            SDL_SetTextureColorMod(t, 255, 255, 255);
            SDL_SetTextureAlphaMod(t, 255);
        }
        for (int k = 0; k < count; ++k) {
            const UIVertex& src = v[static_cast<size_t>(idx[k])];
            Vec2 p = m.Apply(src.position.xy());
            Color c = src.color.ToColor();
            SDL_Vertex out;
            out.position = SDL_FPoint{p.x, static_cast<float>(height) - p.y};
            out.color = SDL_Color{Channel(c.r * tint.r), Channel(c.g * tint.g), Channel(c.b * tint.b), Channel(c.a * alpha)};
            out.tex_coord = SDL_FPoint{src.uv0.x, 1 - src.uv0.y};
            batchIndices.push_back(static_cast<int>(batchVertices.size()));
            batchVertices.push_back(out);
        }
    }

    void DrawItemMesh(const DrawItem& item) {
        Graphic* g = item.graphic;
        const Mesh& mesh = g->GetMesh();
        if (mesh.empty()) return;
        Color tint = g->tintColor();
        float alpha = tint.a * item.groupAlpha;
        if (alpha <= 0) return;
        CachedTexture* tex = Upload(g->mainTexture());
        const auto& v = mesh.vertices;
        const auto& idx = mesh.indices;
        size_t n = idx.size();
        size_t i = 0;
        while (i + 2 < n) {
            if (i + 5 < n && TryRect(item.toScreen, v, &idx[i], tint, alpha, tex)) {
                i += 6;
                continue;
            }
            AddTriangles(item.toScreen, v, &idx[i], 3, tint, alpha, tex);
            i += 3;
        }
    }
};

CanvasPainter::CanvasPainter(SDL_Renderer* renderer) : impl_(std::make_unique<Impl>()) {
    impl_->renderer = renderer;
    impl_->drawCalls = &drawCalls_;
}

CanvasPainter::~CanvasPainter() = default;

void CanvasPainter::Paint(int width, int height, Color background) {
    (void)width;  // SDL clips to the target
    Impl& s = *impl_;
    drawCalls_ = 0;
    s.height = height;
    SDL_RenderSetClipRect(s.renderer, nullptr);
    SDL_SetRenderDrawBlendMode(s.renderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(s.renderer, Channel(background.r), Channel(background.g), Channel(background.b),
                           Channel(background.a));
    SDL_RenderClear(s.renderer);
    CanvasDrawList::Build(s.items);
    bool clipped = false;
    Rect clip;
    for (const DrawItem& item : s.items) {
        if (!item.graphic || !item.graphic->isActiveAndEnabled()) continue;
        if (item.clipped && (item.clip.width <= 0 || item.clip.height <= 0)) continue;
        if (item.clipped != clipped || (item.clipped && !(item.clip == clip))) {
            s.SetClip(item);
            clipped = item.clipped;
            clip = item.clip;
        }
        s.DrawItemMesh(item);
    }
    s.Flush();
    SDL_RenderSetClipRect(s.renderer, nullptr);
    s.PurgeTextures();
}

}  // namespace engine
