#pragma once

#include <memory>

#include "engine/core/Math.h"

namespace engine {

class Camera;
class SoftRaster;

// Draws every enabled canvas, in drawing order, into a software raster:
// each graphic's mesh through its matrix, tinted by its colour and the
// canvas groups above it, clipped by the masks above it, textured by its
// main texture. Screen-aligned quads are drawn as rectangle copies or fills
// (the common case: images, sliced borders, glyphs); everything else as
// triangles. Painting reads the UI tree and changes nothing in it.
class CanvasPainter {
public:
    CanvasPainter();
    ~CanvasPainter();
    CanvasPainter(const CanvasPainter&) = delete;
    CanvasPainter& operator=(const CanvasPainter&) = delete;

    // Clears to `background` and paints the screen's canvases (the raster's
    // size is the screen's), or with `camera` the canvases drawn into that
    // camera's texture (the raster's size is the texture's).
    void Paint(SoftRaster& target, Color background, const Camera* camera = nullptr);

    // Rectangles and triangles drawn by the last Paint.
    int lastRects() const { return rects_; }
    int lastTriangles() const { return triangles_; }

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    int rects_ = 0;
    int triangles_ = 0;
};

}  // namespace engine
