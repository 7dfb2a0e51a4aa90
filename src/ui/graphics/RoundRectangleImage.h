#pragma once

#include "engine/canvas/Image.h"

// A UI image drawn as a rounded rectangle: a triangle fan from the centre
// over the outline, optionally only part of it (a pie-like sweep from the
// upper end of the right side, anticlockwise), with the sprite's outer uvs
// spread over the shape. The image's own type and fill settings take no part.
class RoundRectangleImage : public engine::Image {
public:
    int segements = 10;             // arc segments per corner
    int roundRectangleRadius = 1;   // corner radius in local units
    float fillPercent = 1;          // fraction of the fan drawn, 0..1

    std::unique_ptr<engine::Component> Clone() const override;

protected:
    void OnPopulateMesh(engine::VertexHelper& vh) override;
};
