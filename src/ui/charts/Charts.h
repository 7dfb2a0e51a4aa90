#pragma once

#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "ui/charts/BaseChart.h"

namespace charts {

// The value a bar or point reaches at the top of the chart: `maxValue` when
// set above 0, else the largest drawn value (1 when every value is 0 or less).
double AxisMax(const BaseChart& chart, double maxValue);

// Bars: one per item of each series, side by side in equal slots along x,
// from the bottom edge up to value / axis max of the height. An item's bar
// takes `itemColors[i]` when given, else its series' colour. Values below 0
// draw nothing. The fade grows every bar from the bottom.
class BarChart : public BaseChart {
public:
    double maxValue = 0;
    float barWidthRatio = 0.6f;  // share of a slot that the bar fills
    std::vector<engine::Color> itemColors;
    engine::Color axisColor{1, 1, 1, 0.25f};
    float axisWidth = 2;

    // The drawn rectangle of item `i` of series `s` (zero when absent).
    engine::Rect BarRect(int s, int i) const;
    // The slot under `localX`.
    int ItemIndexAtX(float localX) const override;
    std::unique_ptr<engine::Component> Clone() const override;

protected:
    void OnPopulateMesh(engine::VertexHelper& vh) override;
};

// A polyline through the items of each series, spread evenly over the width
// (one point centred when alone), heights as value / axis max. The fade draws
// the line from left to right.
class LineChart : public BaseChart {
public:
    double maxValue = 0;
    double minValue = 0;  // the value at the bottom edge
    float lineWidth = 3;
    float pointSize = 0;  // a square dot on every point when above 0
    engine::Color axisColor{1, 1, 1, 0.25f};
    float axisWidth = 2;

    // Where item `i` of series `s` sits (with the fade at its end).
    engine::Vec2 PointAt(int s, int i) const;
    // The point nearest `localX`.
    int ItemIndexAtX(float localX) const override;
    std::unique_ptr<engine::Component> Clone() const override;

protected:
    void OnPopulateMesh(engine::VertexHelper& vh) override;
};

// Rings: the first item (value, max) of each series as an arc of
// value / max of a full turn from the top (clockwise unless set otherwise), over a full ring in
// `ringColor`; series go inwards one `ringWidth + ringGap` apart. The fade
// sweeps the arc open.
class RingChart : public BaseChart {
public:
    float ringWidth = 14;
    float ringGap = 4;
    engine::Color ringColor{1, 1, 1, 0.15f};
    int segments = 96;  // per full turn
    // The arc's direction from the top; anticlockwise puts a drawn rest
    // behind a coloured share that reads clockwise.
    bool clockwise = true;

    // The drawn share of a full turn of series `s` (0..1, with the fade).
    float ArcFraction(int s) const;
    std::unique_ptr<engine::Component> Clone() const override;

protected:
    void OnPopulateMesh(engine::VertexHelper& vh) override;
};

}  // namespace charts
