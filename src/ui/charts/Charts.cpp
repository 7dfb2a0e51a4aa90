/*
 * Turns series data into the meshes of bar, line and ring charts. Each OnPopulateMesh clears the
 * helper, lays down the axis or background ring, then adds quads whose positions come from the
 * same public geometry methods that other code can ask (BarRect, PointAt, ArcFraction). Bars and
 * lines share AxisMax for their vertical scale and read the fade through fadeProgress. Clone
 * copies the common part with CopyChartTo and then the fields of its own kind.
 */
#include "ui/charts/Charts.h"

#include <algorithm>
#include <cmath>

#include "engine/canvas/RectTransform.h"

namespace charts {

namespace {

bool Finite(double v) { return std::isfinite(v); }

engine::Rect LocalRect(const engine::Graphic& g) {
    const engine::RectTransform* rt = g.rectTransform();
    return rt ? rt->rect() : engine::Rect();
}

void AddAxes(engine::VertexHelper& vh, const engine::Rect& r, float width, engine::Color color) {
    // What follows is one band along the bottom edge, inside the rectangle; a transparent colour
    // adds no vertices.
    if (width <= 0 || color.a <= 0) return;
    AddQuad(vh, engine::Vec2(r.xMin(), r.yMin()), engine::Vec2(r.xMin(), r.yMin() + width),
            engine::Vec2(r.xMax(), r.yMin() + width), engine::Vec2(r.xMax(), r.yMin()), color);
}

}  // namespace

// Looks at the first value of each item across all series, so they share one scale: 3, 8 and -2
// give 8. The result is above 0, which lets callers divide by it.
double AxisMax(const BaseChart& chart, double maxValue) {
    if (maxValue > 0 && Finite(maxValue)) return maxValue;
    double top = 0;
    for (const auto& s : chart.series)
        for (const auto& item : s.data)
            if (!item.data.empty() && Finite(item.data[0])) top = std::max(top, item.data[0]);
    return top > 0 ? top : 1;
}

// --- bars ---

engine::Rect BarChart::BarRect(int s, int i) const {
    if (s < 0 || i < 0 || s >= static_cast<int>(series.size())) return {};
    const auto& items = series[static_cast<size_t>(s)].data;
    if (i >= static_cast<int>(items.size())) return {};
    const engine::Rect r = LocalRect(*this);
    // The longest series sets the slot count, so shorter series stay aligned with it. Item i
    // exists at this point, so there is at least one slot to divide by.
    size_t slots = 0;
    for (const auto& serie : series) slots = std::max(slots, serie.data.size());
    const int serieCount = static_cast<int>(series.size());
    const float slot = r.width / static_cast<float>(slots);
    const float barsWidth = slot * std::clamp(barWidthRatio, 0.0f, 1.0f);
    const float bar = barsWidth / static_cast<float>(serieCount);
    const double v = GetData(s, i);
    if (!Finite(v) || v <= 0) return {};
    // A value above the axis maximum is cut off at full height.
    const double share = std::min(1.0, v / AxisMax(*this, maxValue)) * fadeProgress();
    // The group of bars is centred in its slot. With width 300, three items, two series and ratio
    // 0.6, a slot is 100, the group 60 and a bar 30; series 1, item 2 starts at 200 + 20 + 30 =
    // 250 from the left edge.
    const float x = r.xMin() + slot * static_cast<float>(i) + (slot - barsWidth) / 2 + bar * static_cast<float>(s);
    return engine::Rect(x, r.yMin(), bar, static_cast<float>(share) * r.height);
}

int BarChart::ItemIndexAtX(float localX) const {
    size_t slots = 0;
    for (const auto& serie : series) slots = std::max(slots, serie.data.size());
    const engine::Rect r = LocalRect(*this);
    if (slots == 0 || r.width <= 0) return -1;
    const float slot = r.width / static_cast<float>(slots);
    // Rounding down picks the slot that contains the point: with slots of 100, an offset of 250
    // gives 2. A point left of the chart gives -1, which the clamp turns into the first slot, and
    // one beyond the right edge gives the last.
    const int i = static_cast<int>(std::floor((localX - r.xMin()) / slot));
    return std::clamp(i, 0, static_cast<int>(slots) - 1);
}

void BarChart::OnPopulateMesh(engine::VertexHelper& vh) {
    vh.Clear();
    const engine::Rect r = LocalRect(*this);
    // Added before the bars so that they are drawn over it.
    AddAxes(vh, r, axisWidth, axisColor);
    for (int s = 0; s < static_cast<int>(series.size()); ++s) {
        for (int i = 0; i < static_cast<int>(series[static_cast<size_t>(s)].data.size()); ++i) {
            const engine::Rect b = BarRect(s, i);
            if (b.width <= 0 || b.height <= 0) continue;
            // Item colours go by item index and apply to every series alike; items past the end of
            // the list fall back to their series' colour.
            const engine::Color c = i < static_cast<int>(itemColors.size()) ? itemColors[static_cast<size_t>(i)]
                                                                              : series[static_cast<size_t>(s)].color;
            AddQuad(vh, engine::Vec2(b.xMin(), b.yMin()), engine::Vec2(b.xMin(), b.yMax()),
                    engine::Vec2(b.xMax(), b.yMax()), engine::Vec2(b.xMax(), b.yMin()), c);
        }
    }
}

std::unique_ptr<engine::Component> BarChart::Clone() const {
    auto copy = std::make_unique<BarChart>();
    CopyChartTo(*copy);
    copy->maxValue = maxValue;
    copy->barWidthRatio = barWidthRatio;
    copy->itemColors = itemColors;
    copy->axisColor = axisColor;
    copy->axisWidth = axisWidth;
    return copy;
}

// --- lines ---

engine::Vec2 LineChart::PointAt(int s, int i) const {
    const engine::Rect r = LocalRect(*this);
    if (s < 0 || s >= static_cast<int>(series.size())) return {};
    const int n = static_cast<int>(series[static_cast<size_t>(s)].data.size());
    // The lone point is handled apart because n - 1 would be 0. Otherwise the ends sit on the
    // edges: with five points over a width of 400, item 3 is at 300.
    const float x = n <= 1 ? r.xMin() + r.width / 2
                           : r.xMin() + r.width * static_cast<float>(i) / static_cast<float>(n - 1);
    const double top = AxisMax(*this, maxValue);
    const double span = top - minValue;
    double v = GetData(s, i);
    // A value that is not finite is placed on the bottom edge, so the line stays unbroken.
    if (!Finite(v)) v = minValue;
    // With a minimum of 20 and a top of 100, the value 60 gives 0.5, half the height. If the top
    // does not exceed the minimum, the points lie on the bottom edge.
    const double share = span > 0 ? std::clamp((v - minValue) / span, 0.0, 1.0) : 0.0;
    return engine::Vec2(x, r.yMin() + static_cast<float>(share) * r.height);
}

int LineChart::ItemIndexAtX(float localX) const {
    size_t n = 0;
    for (const auto& serie : series) n = std::max(n, serie.data.size());
    const engine::Rect r = LocalRect(*this);
    if (n == 0) return -1;
    if (n == 1 || r.width <= 0) return 0;
    const float step = r.width / static_cast<float>(n - 1);
    // Rounds to the nearest point, unlike the bars: with a step of 100, an offset of 160 gives
    // item 2.
    const int i = static_cast<int>(std::lround((localX - r.xMin()) / step));
    return std::clamp(i, 0, static_cast<int>(n) - 1);
}

void LineChart::OnPopulateMesh(engine::VertexHelper& vh) {
    vh.Clear();
    const engine::Rect r = LocalRect(*this);
    AddAxes(vh, r, axisWidth, axisColor);
    // The fade reveals the line up to this x.
    const float reach = r.xMin() + r.width * fadeProgress();
    for (int s = 0; s < static_cast<int>(series.size()); ++s) {
        const auto& serie = series[static_cast<size_t>(s)];
        const int n = static_cast<int>(serie.data.size());
        for (int i = 0; i + 1 < n; ++i) {
            engine::Vec2 p = PointAt(s, i), q = PointAt(s, i + 1);
            // The x positions rise with the index, so nothing after this point can be in reach.
            if (p.x > reach) break;
            if (q.x > reach && q.x != p.x) {
                // Cuts the segment where the fade has got to: from (100,10) to (200,50) with a
                // reach of 150, t is 0.5 and the end becomes (150,30).
                const float t = (reach - p.x) / (q.x - p.x);
                q = engine::Vec2(reach, p.y + (q.y - p.y) * t);
            }
            AddSegment(vh, p, q, lineWidth, serie.color);
        }
        // Dots come after the series' segments so that they lie on top of them; a dot appears once
        // the fade reaches its centre.
        if (pointSize > 0) {
            for (int i = 0; i < n; ++i) {
                const engine::Vec2 p = PointAt(s, i);
                if (p.x > reach) break;
                const float h = pointSize / 2;
                AddQuad(vh, engine::Vec2(p.x - h, p.y - h), engine::Vec2(p.x - h, p.y + h),
                        engine::Vec2(p.x + h, p.y + h), engine::Vec2(p.x + h, p.y - h), serie.color);
            }
        }
    }
}

std::unique_ptr<engine::Component> LineChart::Clone() const {
    auto copy = std::make_unique<LineChart>();
    CopyChartTo(*copy);
    copy->maxValue = maxValue;
    copy->minValue = minValue;
    copy->lineWidth = lineWidth;
    copy->pointSize = pointSize;
    copy->axisColor = axisColor;
    copy->axisWidth = axisWidth;
    return copy;
}

// --- rings ---

float RingChart::ArcFraction(int s) const {
    // An item without a second value reads a maximum of 0 and so draws no arc. (30, 40) gives
    // 0.75, and a value above its maximum stops at a full turn.
    const double value = GetData(s, 0, 0), max = GetData(s, 0, 1);
    if (!Finite(value) || !Finite(max) || max <= 0 || value <= 0) return 0;
    return static_cast<float>(std::min(1.0, value / max)) * fadeProgress();
}

void RingChart::OnPopulateMesh(engine::VertexHelper& vh) {
    vh.Clear();
    const engine::Rect r = LocalRect(*this);
    const engine::Vec2 centre(r.xMin() + r.width / 2, r.yMin() + r.height / 2);
    const float outerMost = std::min(r.width, r.height) / 2;
    // Fewer than 8 pieces per turn are not accepted, whatever the field says.
    const int steps = std::max(8, segments);
    auto arc = [&](float outer, float inner, float fraction, engine::Color colour) {
        // Pieces are shared out by arc length to keep the curve equally smooth: a quarter turn at
        // 96 steps takes 24. At least one piece is needed, since n is a divisor below.
        const int n = std::max(1, static_cast<int>(std::ceil(static_cast<float>(steps) * fraction)));
        const float turn = 6.2831855f * fraction * (clockwise ? 1.0f : -1.0f);
        for (int k = 0; k < n; ++k) {
            // From the top; clockwise the angle runs down from +90 degrees.
            const float a0 = 1.5707964f - turn * static_cast<float>(k) / static_cast<float>(n);
            // Same formula as a0 with k + 1, so neighbouring pieces meet without a gap. A
            // clockwise quarter turn ends at angle 0, the right-hand side.
            const float a1 = 1.5707964f - turn * static_cast<float>(k + 1) / static_cast<float>(n);
            auto at = [&](float radius, float a) {
                return engine::Vec2(centre.x + radius * std::cos(a), centre.y + radius * std::sin(a));
            };
            AddQuad(vh, at(inner, a0), at(outer, a0), at(outer, a1), at(inner, a1), colour);
        }
    };
    for (int s = 0; s < static_cast<int>(series.size()); ++s) {
        // With a radius of 50, width 14 and gap 4, the outer radii are 50, 32 and 14, and the
        // third ring reaches the centre. A fourth would get -4, which ends the loop.
        const float outer = outerMost - static_cast<float>(s) * (ringWidth + ringGap);
        const float inner = std::max(0.0f, outer - ringWidth);
        if (outer <= 0) break;
        // The full ring goes first so that the coloured arc covers it.
        arc(outer, inner, 1.0f, ringColor);
        const float f = ArcFraction(s);
        if (f > 0) arc(outer, inner, f, series[static_cast<size_t>(s)].color);
    }
}

std::unique_ptr<engine::Component> RingChart::Clone() const {
    auto copy = std::make_unique<RingChart>();
    CopyChartTo(*copy);
    copy->ringWidth = ringWidth;
    copy->ringGap = ringGap;
    copy->ringColor = ringColor;
    copy->segments = segments;
    copy->clockwise = clockwise;
    return copy;
}

}  // namespace charts
