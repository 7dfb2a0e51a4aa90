#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Math.h"
#include "engine/media/Texture.h"

namespace engine {

// A vertex for triangle drawing: position in target pixels (origin top
// left), colour (0..1, not premultiplied) and texture coordinates (0..1,
// v down from the top row).
struct RasterVertex {
    float x = 0;
    float y = 0;
    Color color;
    float u = 0;
    float v = 0;
};

// A texture prepared for drawing: RGBA8 with colour premultiplied by
// alpha, top row first.
struct RasterTexture {
    const std::uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    bool opaque = false;  // every texel has alpha 255
    bool empty() const { return !pixels || width <= 0 || height <= 0; }
    // Fills `storage` with the premultiplied copy of `texture`.
    static RasterTexture Prepare(const Texture& texture, std::vector<std::uint8_t>& storage);
};

// Pixel integer rectangle [x0, x1) x [y0, y1).
struct PixelRect {
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
};

// Draws into RGBA8 pixels (rows top first): filled and textured
// rectangles, and triangles with per-vertex colour and texture. A pixel is
// drawn when its centre lies inside the shape. Colours blend source-over;
// textures are sampled nearest when copied 1:1 and bilinear when scaled.
// Everything is clipped to the clip rectangle.
class SoftRaster {
public:
    SoftRaster(std::uint8_t* pixels, int width, int height, int pitch);

    int width() const { return width_; }
    int height() const { return height_; }

    void SetClip(const PixelRect* clip);
    void Clear(Color c);

    // x0 < x1, y0 < y1 in pixels (top-left origin).
    void FillRect(float x0, float y0, float x1, float y1, Color c);
    // Texture region [u0,u1] x [v0,v1] (0..1, v down) onto the rectangle,
    // multiplied by `tint`; u0 > u1 or v0 > v1 mirror it.
    void CopyRect(const RasterTexture& texture, float u0, float v0, float u1, float v1, float x0, float y0, float x1,
                  float y1, Color tint);
    // `texture` may be null (vertex colours only).
    void DrawTriangle(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c, const RasterTexture* texture);

private:
    std::uint32_t* Row(int y) { return reinterpret_cast<std::uint32_t*>(pixels_ + static_cast<std::ptrdiff_t>(y) * pitch_); }

    std::uint8_t* pixels_;
    int width_;
    int height_;
    int pitch_;
    PixelRect clip_;
    std::vector<std::uint32_t> columns_;  // per-copy column lookups, kept to avoid allocations
};

}  // namespace engine
