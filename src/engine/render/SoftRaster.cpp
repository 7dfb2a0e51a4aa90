/*
 * Rasterises rectangles and triangles on the CPU, blending premultiplied 8-bit colour with integer
 * arithmetic. A draw call turns its float edges into a pixel range, cuts that to the clip and
 * blends row by row. Textures go through RasterTexture::Prepare beforehand, so texels can be
 * filtered, tinted and blended as they are. Rectangle copies take one of three ways: a fill for a
 * region of one colour, single texels at 1:1, or bilinear filtering with column tables. The loops
 * write without further bounds checks, so the clip has to stay within the target.
 */
#include "engine/render/SoftRaster.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace engine {
namespace {

// Pixels are stored as bytes R, G, B, A; on the little-endian targets we
// build for that is 0xAABBGGRR in a 32-bit word.
inline std::uint32_t Pack(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a) {
    return r | (g << 8) | (b << 16) | (a << 24);
}

// x / 255 rounded, for x in 0 .. 255*255.
inline std::uint32_t Div255(std::uint32_t x) { return (x + 128 + ((x + 128) >> 8)) >> 8; }

// Source-over of a premultiplied colour (r, g, b already times a).
inline std::uint32_t BlendPremultiplied(std::uint32_t dst, std::uint32_t r, std::uint32_t g, std::uint32_t b,
                                        std::uint32_t a) {
    if (a == 0) return dst;
    if (a >= 255) return Pack(std::min(r, 255u), std::min(g, 255u), std::min(b, 255u), 255);
    std::uint32_t ia = 255 - a;
    std::uint32_t dr = dst & 255, dg = (dst >> 8) & 255, db = (dst >> 16) & 255, da = dst >> 24;
    // Red 128 at alpha 128 over an opaque red of 100 gives 128 + 100 * 127 / 255 = 178, and alpha
    // 128 + 127 = 255. The minimum catches colours that come in larger than their alpha.
    return Pack(std::min(255u, r + Div255(dr * ia)), std::min(255u, g + Div255(dg * ia)),
                std::min(255u, b + Div255(db * ia)), a + Div255(da * ia));
}

inline std::uint32_t ToByte(float v) { return static_cast<std::uint32_t>(std::lround(Clamp01(v) * 255.0f)); }

// First pixel whose centre is at or after `v`. Far-off values are clamped
// (a broken matrix must not overflow the conversion).
inline int PixelStart(float v) { return static_cast<int>(std::ceil(std::clamp(v, -1e7f, 1e7f) - 0.5f)); }

// Tested before PixelStart, because clamping lets a NaN through and converting that to an integer
// is undefined.
inline bool Finite(float a, float b, float c, float d) {
    return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d);
}

// Two 8-bit lanes at a time (bits 0-7 and 16-23) times f / 255, rounded.
inline std::uint32_t MulLanes(std::uint32_t lanes, std::uint32_t f) {
    // The added constant is 128 in each lane, for rounding. A lane reaches at most 255 * 255 + 128
    // = 65153, below 65536, so nothing carries into its neighbour.
    std::uint32_t t = lanes * f + 0x00800080u;
    return ((t + ((t >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
}

// All four channels of a packed pixel times f / 255.
inline std::uint32_t Scale(std::uint32_t px, std::uint32_t f) {
    return MulLanes(px & 0x00FF00FFu, f) | (MulLanes((px >> 8) & 0x00FF00FFu, f) << 8);
}

// Premultiplied source over the destination. Channels never exceed the
// alpha in premultiplied pixels, so the sums stay within a byte.
inline std::uint32_t Over(std::uint32_t dst, std::uint32_t src) {
    std::uint32_t a = src >> 24;
    if (a == 255) return src;
    if (a == 0) return dst;
    // One addition serves all four channels. A colour that is not premultiplied could overflow its
    // byte here and spill into the next channel.
    return src + Scale(dst, 255 - a);
}

// (a * (256 - w) + b * w) / 256 per channel, w in 0..256.
inline std::uint32_t LerpPixel(std::uint32_t a, std::uint32_t b, std::uint32_t w) {
    std::uint32_t iw = 256 - w;
    // The weights add up to 256, so a lane peaks at 255 * 256 = 65280 and fits its 16 bits. Two
    // equal pixels come back unchanged at any weight.
    std::uint32_t rb = (((a & 0x00FF00FFu) * iw + (b & 0x00FF00FFu) * w) >> 8) & 0x00FF00FFu;
    std::uint32_t ag = ((((a >> 8) & 0x00FF00FFu) * iw + ((b >> 8) & 0x00FF00FFu) * w) >> 8) & 0x00FF00FFu;
    return rb | (ag << 8);
}

// Premultiplied pixel times a tint (colour and alpha, 0..255 each).
inline std::uint32_t Tint(std::uint32_t px, std::uint32_t tr, std::uint32_t tg, std::uint32_t tb, std::uint32_t ta) {
    // The tint's alpha scales the colour channels as well as alpha, which keeps the result
    // premultiplied: 200 at alpha 255 with ta 128 becomes 100 at alpha 128.
    std::uint32_t r = Div255((px & 255) * tr), g = Div255(((px >> 8) & 255) * tg), b = Div255(((px >> 16) & 255) * tb);
    return Scale(Pack(r, g, b, px >> 24), ta);
}

// Does no range check; callers clamp x and y first.
inline const std::uint8_t* Texel(const RasterTexture& t, int x, int y) {
    return t.pixels + (static_cast<size_t>(y) * static_cast<size_t>(t.width) + static_cast<size_t>(x)) * 4;
}

// Bilinear sample of premultiplied texels at texel coordinates (fx, fy),
// texel centres at integer + 0.5, edges clamped.
inline void Bilinear(const RasterTexture& t, float fx, float fy, std::uint32_t out[4]) {
    // Keeps the integer conversion below in range; a coordinate that is not finite samples at 0.
    fx = std::isfinite(fx) ? std::clamp(fx, -1.0f, static_cast<float>(t.width) + 1) : 0;
    fy = std::isfinite(fy) ? std::clamp(fy, -1.0f, static_cast<float>(t.height) + 1) : 0;
    // Moves texel centres onto whole numbers: 2.75 becomes 2.25, which is texel 2 with weight 64
    // of 256 towards texel 3.
    fx -= 0.5f;
    fy -= 0.5f;
    int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
    std::uint32_t wx = static_cast<std::uint32_t>((fx - static_cast<float>(x0)) * 256.0f);
    std::uint32_t wy = static_cast<std::uint32_t>((fy - static_cast<float>(y0)) * 256.0f);
    // The neighbour is taken from x0 before x0 itself is clamped. At fx = 0.2, x0 is -1 and both
    // indices end at 0, giving the pure edge colour; clamping x0 first would mix in texel 1.
    int x1 = std::clamp(x0 + 1, 0, t.width - 1), y1 = std::clamp(y0 + 1, 0, t.height - 1);
    x0 = std::clamp(x0, 0, t.width - 1);
    y0 = std::clamp(y0, 0, t.height - 1);
    const std::uint8_t *p00 = Texel(t, x0, y0), *p10 = Texel(t, x1, y0), *p01 = Texel(t, x0, y1), *p11 = Texel(t, x1, y1);
    // The four weights add up to 65536, hence the shift by 16 with half of that added for
    // rounding.
    std::uint32_t w00 = (256 - wx) * (256 - wy), w10 = wx * (256 - wy), w01 = (256 - wx) * wy, w11 = wx * wy;
    for (int k = 0; k < 4; ++k)
        out[k] = (p00[k] * w00 + p10[k] * w10 + p01[k] * w01 + p11[k] * w11 + 32768) >> 16;
}

}  // namespace

// The result points into storage, which must outlive it and not be resized meanwhile. An empty
// texture gives an empty view and leaves storage untouched.
RasterTexture RasterTexture::Prepare(const Texture& texture, std::vector<std::uint8_t>& storage) {
    RasterTexture t;
    if (texture.Empty()) return t;
    const auto& src = texture.Pixels();
    storage.resize(src.size());
    bool opaque = true;
    for (size_t i = 0; i + 3 < src.size(); i += 4) {
        std::uint32_t a = src[i + 3];
        if (a != 255) opaque = false;
        // Premultiplying before filtering stops the hidden colour of clear texels from bleeding
        // into visible edges.
        storage[i] = static_cast<std::uint8_t>(Div255(src[i] * a));
        storage[i + 1] = static_cast<std::uint8_t>(Div255(src[i + 1] * a));
        storage[i + 2] = static_cast<std::uint8_t>(Div255(src[i + 2] * a));
        storage[i + 3] = static_cast<std::uint8_t>(a);
    }
    t.pixels = storage.data();
    t.width = texture.Width();
    t.height = texture.Height();
    t.opaque = opaque;
    return t;
}

// The pixel memory stays the caller's. The pitch is in bytes, and rows are accessed as 32-bit
// words.
SoftRaster::SoftRaster(std::uint8_t* pixels, int width, int height, int pitch)
    : pixels_(pixels), width_(width), height_(height), pitch_(pitch), clip_{0, 0, width, height} {}

void SoftRaster::SetClip(const PixelRect* clip) {
    if (!clip) {
        clip_ = PixelRect{0, 0, width_, height_};
        return;
    }
    // A clip wholly outside the target gives an inverted or empty range, which the drawing methods
    // treat as nothing to draw.
    clip_ = PixelRect{std::max(clip->x0, 0), std::max(clip->y0, 0), std::min(clip->x1, width_), std::min(clip->y1, height_)};
}

// Overwrites the whole target, alpha included, whatever the clip is.
void SoftRaster::Clear(Color c) {
    std::uint32_t v = Pack(ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a));
    for (int y = 0; y < height_; ++y) std::fill_n(Row(y), width_, v);
}

void SoftRaster::FillRect(float fx0, float fy0, float fx1, float fy1, Color c) {
    if (!Finite(fx0, fy0, fx1, fy1)) return;
    // Both ends use the same rounding and the far one is exclusive, so rectangles sharing an edge
    // neither overlap nor leave a gap. From 10.2 to 20.6 covers columns 10 to 20; from 3.6 to 4.4
    // contains no pixel centre and draws nothing.
    int x0 = std::max(PixelStart(fx0), clip_.x0), x1 = std::min(PixelStart(fx1), clip_.x1);
    int y0 = std::max(PixelStart(fy0), clip_.y0), y1 = std::min(PixelStart(fy1), clip_.y1);
    if (x1 <= x0 || y1 <= y0) return;
    std::uint32_t a = ToByte(c.a);
    if (a == 0) return;
    std::uint32_t r = ToByte(c.r), g = ToByte(c.g), b = ToByte(c.b);
    if (a == 255) {
        std::uint32_t v = Pack(r, g, b, 255);
        for (int y = y0; y < y1; ++y) std::fill_n(Row(y) + x0, x1 - x0, v);
        return;
    }
    std::uint32_t src = Pack(Div255(r * a), Div255(g * a), Div255(b * a), a);
    for (int y = y0; y < y1; ++y) {
        std::uint32_t* row = Row(y);
        for (int x = x0; x < x1; ++x) row[x] = Over(row[x], src);
    }
}

void SoftRaster::CopyRect(const RasterTexture& t, float u0, float v0, float u1, float v1, float fx0, float fy0,
                          float fx1, float fy1, Color tint) {
    // The rectangle must be ordered and have area, since its sides are divisors below; mirroring
    // is expressed through u and v alone.
    if (t.empty() || !Finite(fx0, fy0, fx1, fy1) || !Finite(u0, v0, u1, v1) || fx1 <= fx0 || fy1 <= fy0) return;
    int x0 = std::max(PixelStart(fx0), clip_.x0), x1 = std::min(PixelStart(fx1), clip_.x1);
    int y0 = std::max(PixelStart(fy0), clip_.y0), y1 = std::min(PixelStart(fy1), clip_.y1);
    if (x1 <= x0 || y1 <= y0) return;
    std::uint32_t ta = ToByte(tint.a);
    if (ta == 0) return;
    std::uint32_t tr = ToByte(tint.r), tg = ToByte(tint.g), tb = ToByte(tint.b);
    bool plain = tr == 255 && tg == 255 && tb == 255 && ta == 255;
    float tw = static_cast<float>(t.width), th = static_cast<float>(t.height);
    // Texel coordinate per pixel centre.
    float du = (u1 - u0) * tw / (fx1 - fx0), dv = (v1 - v0) * th / (fy1 - fy0);
    // Starts at the first visible pixel, so clipping does not shift the picture. For 64 texels
    // across pixels 10 to 42, du is 2; clipped to start at 20, su is (20.5 - 10) * 2 = 21.
    float su = u0 * tw + (static_cast<float>(x0) + 0.5f - fx0) * du;
    float sv = v0 * th + (static_cast<float>(y0) + 0.5f - fy0) * dv;
    // The absolute values let mirrored copies count as 1:1, with a little slack for float error.
    bool oneToOne = std::fabs(std::fabs(du) - 1) < 1e-3f && std::fabs(std::fabs(dv) - 1) < 1e-3f;
    int n = x1 - x0, rows = y1 - y0;

    // A region of one colour (the middle of a sliced panel, a plain
    // sprite) stretched over many pixels is a fill.
    {
        // The range of texels the copy can touch, widened by one on each side for the bilinear
        // neighbours. A mirrored copy has a negative step, hence the minimum and maximum.
        float ua = std::min(su, su + du * static_cast<float>(n - 1)) - 1;
        float ub = std::max(su, su + du * static_cast<float>(n - 1)) + 1;
        float va = std::min(sv, sv + dv * static_cast<float>(rows - 1)) - 1;
        float vb = std::max(sv, sv + dv * static_cast<float>(rows - 1)) + 1;
        int rx0 = std::clamp(static_cast<int>(std::floor(ua)), 0, t.width - 1);
        int rx1 = std::clamp(static_cast<int>(std::floor(ub)), 0, t.width - 1);
        int ry0 = std::clamp(static_cast<int>(std::floor(va)), 0, t.height - 1);
        int ry1 = std::clamp(static_cast<int>(std::floor(vb)), 0, t.height - 1);
        long texels = static_cast<long>(rx1 - rx0 + 1) * static_cast<long>(ry1 - ry0 + 1);
        // Scanning pays only when the texels are under half the pixels: 16 texels stretched over
        // 100 x 50 pixels are checked, a 1:1 copy is not.
        if (texels * 2 < static_cast<long>(n) * static_cast<long>(rows)) {
            std::uint32_t first;
            std::memcpy(&first, Texel(t, rx0, ry0), 4);
            bool uniform = true;
            for (int y = ry0; uniform && y <= ry1; ++y)
                for (int x = rx0; x <= rx1; ++x) {
                    std::uint32_t v;
                    std::memcpy(&v, Texel(t, x, y), 4);
                    if (v != first) {
                        uniform = false;
                        break;
                    }
                }
            if (uniform) {
                const std::uint8_t* p = Texel(t, rx0, ry0);
                // The texel is already premultiplied, so its colours need only the tint and the
                // tint's alpha, not their own alpha again.
                std::uint32_t a = Div255(p[3] * ta);
                if (a == 0) return;
                std::uint32_t r = Div255(Div255(p[0] * tr) * ta), g = Div255(Div255(p[1] * tg) * ta);
                std::uint32_t b = Div255(Div255(p[2] * tb) * ta);
                for (int y = y0; y < y1; ++y) {
                    std::uint32_t* row = Row(y);
                    if (a == 255) std::fill_n(row + x0, n, Pack(r, g, b, 255));
                    else
                        for (int x = x0; x < x1; ++x) row[x] = BlendPremultiplied(row[x], r, g, b, a);
                }
                return;
            }
        }
    }

    // Column lookups once per copy: texel index pair and weight (0..256).
    columns_.resize(static_cast<size_t>(n) * 3);
    // One buffer holds left indices, right indices and weights end to end. The pointers are taken
    // after the resize, which may move it.
    std::uint32_t* cx0 = columns_.data();
    std::uint32_t* cx1 = cx0 + n;
    std::uint32_t* cwx = cx1 + n;
    for (int i = 0; i < n; ++i) {
        float fx = su + static_cast<float>(i) * du;
        if (oneToOne) {
            cx0[i] = cx1[i] = static_cast<std::uint32_t>(std::clamp(static_cast<int>(std::floor(fx)), 0, t.width - 1));
            cwx[i] = 0;
        } else {
            // The same half-texel shift as in Bilinear, with the right neighbour again taken from
            // the unclamped index. Rounding can bring the weight to a full 256, which LerpPixel
            // accepts.
            float g = fx - 0.5f;
            int a = static_cast<int>(std::floor(g));
            cwx[i] = static_cast<std::uint32_t>((g - static_cast<float>(a)) * 256.0f);
            cx0[i] = static_cast<std::uint32_t>(std::clamp(a, 0, t.width - 1));
            cx1[i] = static_cast<std::uint32_t>(std::clamp(a + 1, 0, t.width - 1));
        }
    }
    // Texels and target pixels share one byte order, so whole words can be blended without
    // unpacking.
    const auto* texels = reinterpret_cast<const std::uint32_t*>(t.pixels);
    for (int y = y0; y < y1; ++y) {
        std::uint32_t* row = Row(y) + x0;
        // Worked out afresh from the row number, so rounding errors do not add up down the
        // rectangle.
        float fy = sv + static_cast<float>(y - y0) * dv;
        const std::uint32_t *rowA, *rowB;
        std::uint32_t wy = 0;
        if (oneToOne) {
            rowA = rowB = texels + static_cast<size_t>(std::clamp(static_cast<int>(std::floor(fy)), 0, t.height - 1)) *
                                       static_cast<size_t>(t.width);
        } else {
            float g = fy - 0.5f;
            int a = static_cast<int>(std::floor(g));
            wy = static_cast<std::uint32_t>((g - static_cast<float>(a)) * 256.0f);
            rowA = texels + static_cast<size_t>(std::clamp(a, 0, t.height - 1)) * static_cast<size_t>(t.width);
            rowB = texels + static_cast<size_t>(std::clamp(a + 1, 0, t.height - 1)) * static_cast<size_t>(t.width);
        }
        if (oneToOne && plain) {
            for (int i = 0; i < n; ++i) row[i] = Over(row[i], rowA[cx0[i]]);
        } else if (oneToOne) {
            for (int i = 0; i < n; ++i) {
                std::uint32_t src = rowA[cx0[i]];
                if (src >> 24) row[i] = Over(row[i], Tint(src, tr, tg, tb, ta));
            }
        } else {
            for (int i = 0; i < n; ++i) {
                // Blends along x in both texel rows, then between the rows, using the columns
                // prepared above.
                std::uint32_t top = LerpPixel(rowA[cx0[i]], rowA[cx1[i]], cwx[i]);
                std::uint32_t bottom = LerpPixel(rowB[cx0[i]], rowB[cx1[i]], cwx[i]);
                std::uint32_t src = LerpPixel(top, bottom, wy);
                // Zero alpha adds nothing to the pixel, so tinting and blending are skipped.
                if (!(src >> 24)) continue;
                row[i] = Over(row[i], plain ? src : Tint(src, tr, tg, tb, ta));
            }
        }
    }
}

void SoftRaster::DrawTriangle(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c,
                              const RasterTexture* texture) {
    // Twice the signed area; the sign tells the winding, and both windings are drawn. Corners
    // (0,0), (4,0), (0,4) give 16.
    float area = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
    // Rejects slivers before the division below, as well as triangles with a coordinate that is
    // not finite.
    if (!std::isfinite(area) || std::fabs(area) < 1e-6f) return;
    int x0 = std::max(PixelStart(std::min({a.x, b.x, c.x})), clip_.x0);
    int x1 = std::min(PixelStart(std::max({a.x, b.x, c.x})), clip_.x1);
    int y0 = std::max(PixelStart(std::min({a.y, b.y, c.y})), clip_.y0);
    int y1 = std::min(PixelStart(std::max({a.y, b.y, c.y})), clip_.y1);
    if (x1 <= x0 || y1 <= y0) return;
    bool textured = texture && !texture->empty();
    // Dividing by the signed area makes the weights positive inside for either winding, and they
    // add up to 1.
    float inv = 1.0f / area;
    auto edge = [](const RasterVertex& p, const RasterVertex& q, float x, float y) {
        return (q.x - p.x) * (y - p.y) - (q.y - p.y) * (x - p.x);
    };
    // A pixel centre exactly on an edge shared by two triangles goes to one
    // of them only (the two see the edge in opposite directions), so
    // see-through meshes show no doubled seams.
    auto owns = [&](const RasterVertex& p, const RasterVertex& q) {
        float dx = q.x - p.x, dy = q.y - p.y;
        // Reverses the edge of a triangle wound the other way, so that neighbours see a shared
        // edge in opposite directions whatever their index order.
        if (area < 0) {
            dx = -dx;
            dy = -dy;
        }
        return dy > 0 || (dy == 0 && dx > 0);
    };
    // Each flag goes with the weight of the same number: w0 belongs to corner a and is zero along
    // the opposite edge b-c.
    bool o0 = owns(b, c), o1 = owns(c, a), o2 = owns(a, b);
    std::uint32_t texel[4];
    for (int y = y0; y < y1; ++y) {
        std::uint32_t* row = Row(y);
        float py = static_cast<float>(y) + 0.5f;
        for (int x = x0; x < x1; ++x) {
            float px = static_cast<float>(x) + 0.5f;
            float w0 = edge(b, c, px, py) * inv, w1 = edge(c, a, px, py) * inv, w2 = edge(a, b, px, py) * inv;
            if (w0 < 0 || w1 < 0 || w2 < 0) continue;
            if ((w0 == 0 && !o0) || (w1 == 0 && !o1) || (w2 == 0 && !o2)) continue;
            // Vertex colours are interpolated before being premultiplied, and values above 1 are
            // clamped only here, for each pixel.
            std::uint32_t al = ToByte(a.color.a * w0 + b.color.a * w1 + c.color.a * w2);
            std::uint32_t r = ToByte(a.color.r * w0 + b.color.r * w1 + c.color.r * w2);
            std::uint32_t g = ToByte(a.color.g * w0 + b.color.g * w1 + c.color.g * w2);
            std::uint32_t bl = ToByte(a.color.b * w0 + b.color.b * w1 + c.color.b * w2);
            if (textured) {
                // Coordinates outside 0..1 are not wrapped; Bilinear repeats the edge texels.
                float u = (a.u * w0 + b.u * w1 + c.u * w2) * static_cast<float>(texture->width);
                float v = (a.v * w0 + b.v * w1 + c.v * w2) * static_cast<float>(texture->height);
                Bilinear(*texture, u, v, texel);
                // The texel carries its own alpha already, so only the vertex colour and alpha are
                // applied. A texel of 128 at alpha 128 with r 255 and al 128 gives 64 at alpha 64.
                // The colours use the vertex alpha, so al has to be replaced last.
                r = Div255(Div255(texel[0] * r) * al);
                g = Div255(Div255(texel[1] * g) * al);
                bl = Div255(Div255(texel[2] * bl) * al);
                al = Div255(texel[3] * al);
            } else {
                r = Div255(r * al);
                g = Div255(g * al);
                bl = Div255(bl * al);
            }
            row[x] = BlendPremultiplied(row[x], r, g, bl, al);
        }
    }
}

}  // namespace engine
