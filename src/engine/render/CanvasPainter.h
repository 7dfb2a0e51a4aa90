#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/Math.h"

struct SDL_Renderer;

namespace engine {

// Draws every enabled canvas, in drawing order, with an SDL renderer:
// each graphic's mesh through its matrix, tinted by its colour and the
// canvas groups above it, clipped by the masks above it, textured by its
// main texture (uploaded once per texture revision). Axis-aligned quads go
// through SDL's rectangle copies; everything else as triangles. Painting
// reads the UI tree and changes nothing in it.
class CanvasPainter {
public:
    explicit CanvasPainter(SDL_Renderer* renderer);
    ~CanvasPainter();
    CanvasPainter(const CanvasPainter&) = delete;
    CanvasPainter& operator=(const CanvasPainter&) = delete;

    // Clears to `background` and paints the canvases on a target of
    // `width` x `height` pixels (the screen's size).
    void Paint(int width, int height, Color background);

    // Draw calls made by the last Paint (rectangles and triangle batches).
    int lastDrawCalls() const { return drawCalls_; }

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    int drawCalls_ = 0;
};

}  // namespace engine
