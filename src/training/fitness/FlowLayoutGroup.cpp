/*
 * Flows children into rows, with one routine serving both measuring and placing. The width pass
 * reports how wide the group would like to be; the height pass then wraps the children within the
 * actual width, so that width has to be settled first. Placing repeats the same walk for each
 * axis, which keeps the rows equal to those measured as long as width and preferred sizes stay the
 * same.
 */
#include "training/fitness/FlowLayoutGroup.h"

#include <algorithm>

#include "engine/canvas/RectTransform.h"

void FlowLayoutGroup::CalculateLayoutInputHorizontal() {
    LayoutGroup::CalculateLayoutInputHorizontal();
    float widest = 0;
    for (auto* child : rectChildren_) widest = std::max(widest, engine::LayoutUtility::GetPreferredWidth(*child));
    // It can narrow to any width (wider chips are cut to the row), so only
    // the padding is its minimum.
    const float pad = static_cast<float>(padding().horizontal());
    SetLayoutInputForAxis(pad, pad + widest, -1, 0);
}

void FlowLayoutGroup::CalculateLayoutInputVertical() {
    const float height = Arrange(1, false);
    SetLayoutInputForAxis(height, height, -1, 1);
}

void FlowLayoutGroup::SetLayoutHorizontal() { Arrange(0, true); }
void FlowLayoutGroup::SetLayoutVertical() { Arrange(1, true); }

float FlowLayoutGroup::Arrange(int axis, bool place) {
    auto* rt = rectTransform();
    const float room = std::max(0.0f, (rt ? rt->rect().width : 0) - static_cast<float>(padding().horizontal()));
    float x = 0, y = 0, rowHeight = 0;
    for (auto* child : rectChildren_) {
        const float w = std::min(engine::LayoutUtility::GetPreferredWidth(*child), room);
        const float h = engine::LayoutUtility::GetPreferredHeight(*child);
        // The x > 0 test keeps a row from staying empty. With room 500, spacing 16 and widths 200,
        // 200 and 150, the third starts at 432 and would end at 582, so it wraps.
        if (x > 0 && x + w > room) {
            y += rowHeight + spacing.y;
            x = 0;
            rowHeight = 0;
        }
        if (place) {
            if (axis == 0)
                SetChildAlongAxis(child, 0, static_cast<float>(padding().left) + x, w, 1);
            else
                SetChildAlongAxis(child, 1, static_cast<float>(padding().top) + y, h, 1);
        }
        x += w + spacing.x;
        rowHeight = std::max(rowHeight, h);
    }
    // Without children this is just the vertical padding.
    return static_cast<float>(padding().vertical()) + y + rowHeight;
}
