#pragma once

#include <memory>
#include <vector>

#include "engine/canvas/Graphic.h"
#include "engine/core/Math.h"

namespace Morvexa {

// A polyline drawn on a canvas: a strip through its positions whose width
// goes from startWidth to endWidth (times widthMultiplier) along the line.
// Positions are in the object's own space, or in world space when
// useWorldSpace is set. The colour of the line's material is the graphic's
// colour.
class LineRenderer : public engine::Graphic {
public:
    bool useWorldSpace = false;

    int positionCount() const { return static_cast<int>(positions_.size()); }
    void set_positionCount(int count);
    void SetPosition(int index, engine::Vec3 position);
    engine::Vec3 GetPosition(int index) const;
    void SetPositions(const std::vector<engine::Vec3>& positions);

    float startWidth() const { return startWidth_; }
    float endWidth() const { return endWidth_; }
    float widthMultiplier() const { return widthMultiplier_; }
    int numCapVertices() const { return numCapVertices_; }
    void set_startWidth(float w);
    void set_endWidth(float w);
    void set_widthMultiplier(float m);
    void set_numCapVertices(int n);

    engine::Color materialColor() const { return color(); }
    void set_materialColor(engine::Color c) { set_color(c); }

    std::unique_ptr<engine::Component> Clone() const override;

protected:
    void OnPopulateMesh(engine::VertexHelper& vh) override;

private:
    std::vector<engine::Vec3> positions_;
    float startWidth_ = 1;
    float endWidth_ = 1;
    float widthMultiplier_ = 1;
    int numCapVertices_ = 0;
};

}  // namespace Morvexa
