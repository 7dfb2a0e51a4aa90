#pragma once

#include "engine/canvas/LayoutGroup.h"

// Children at their preferred sizes left to right, wrapping to a new row
// when the next one would pass the right edge (word chips). Its preferred
// height is that of the rows, so a column or a size fitter grows with it.
class FlowLayoutGroup : public engine::LayoutGroup {
public:
    engine::Vec2 spacing{16, 16};

    void CalculateLayoutInputHorizontal() override;
    void CalculateLayoutInputVertical() override;
    void SetLayoutHorizontal() override;
    void SetLayoutVertical() override;

private:
    // Places the children along `axis` (with `place`) and gives the height
    // the rows take.
    float Arrange(int axis, bool place);
};
