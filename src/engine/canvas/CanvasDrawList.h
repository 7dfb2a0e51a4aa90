#pragma once

#include <vector>

#include "engine/canvas/Affine2D.h"
#include "engine/core/Math.h"

namespace engine {

class Camera;
class Canvas;
class Graphic;

// One graphic to draw, with everything the tree contributes to it: its
// local-to-screen matrix, the opacity of the canvas groups above it, the
// clip rectangle of the masks above it, and whether pointer events may hit
// it (its canvas tree has a raycaster, no canvas group blocks it).
struct DrawItem {
    Graphic* graphic = nullptr;
    const Canvas* canvas = nullptr;  // the canvas it sorts with
    Affine2D toScreen;
    Rect rect{};  // the graphic's rect in its own space
    float groupAlpha = 1;
    bool clipped = false;
    Rect clip{};  // screen pixels, origin bottom left
    bool raycastable = false;
    int sortingOrder = 0;
    int depth = 0;  // position in drawing order
};

// Every graphic of every enabled canvas in drawing order: canvases by
// ascending sorting order (nested canvases that override sorting on their
// own), and inside a canvas in hierarchy order, parents before children.
// Inactive objects, disabled graphics, mask graphics hidden by their mask
// and graphics of inactive canvases are left out. Building reads the tree
// only. The screen's canvases by default; with `target`, the canvases drawn
// into that camera's texture.
class CanvasDrawList {
public:
    static void Build(std::vector<DrawItem>& out, const Camera* target = nullptr);
};

}  // namespace engine
