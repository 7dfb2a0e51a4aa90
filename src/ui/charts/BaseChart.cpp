/*
 * Holds the data, fade and click handling that the chart kinds build on. Changes to items or
 * labels go through methods that end in RefreshChart, which marks the mesh dirty so that it is
 * rebuilt from the stored series. AnimationFadeIn resets the fade and Update advances it, while
 * the derived charts read fadeProgress when they draw. The free functions at the end turn corner
 * points and segments into triangles.
 */
#include "ui/charts/BaseChart.h"

#include <algorithm>
#include <cmath>

#include "engine/canvas/RectTransform.h"
#include "engine/core/App.h"

namespace charts {

// Fills gaps as well: index 2 on an empty chart creates serie0, serie1 and serie2. The index must
// not be negative, which the callers here check first. The reference is valid until the series
// vector grows again.
Serie& BaseChart::EnsureSerie(int index) {
    while (static_cast<int>(series.size()) <= index) {
        Serie s;
        s.name = "serie" + std::to_string(series.size());
        series.push_back(std::move(s));
    }
    return series[static_cast<size_t>(index)];
}

void BaseChart::ClearData() {
    for (auto& s : series) s.data.clear();
    xAxisLabels.clear();
    RefreshChart();
}

void BaseChart::ClearSerieData(int serieIndex) {
    if (serieIndex >= 0 && serieIndex < static_cast<int>(series.size())) series[static_cast<size_t>(serieIndex)].data.clear();
    RefreshChart();
}

void BaseChart::ClearXAxisLabels() {
    xAxisLabels.clear();
    RefreshChart();
}

void BaseChart::AddXAxisData(const std::string& label) {
    xAxisLabels.push_back(label);
    RefreshChart();
}

void BaseChart::AddData(int serieIndex, double value) {
    if (serieIndex < 0) return;
    EnsureSerie(serieIndex).data.push_back({{value}});
    RefreshChart();
}

void BaseChart::AddData(int serieIndex, double value, double max) {
    if (serieIndex < 0) return;
    EnsureSerie(serieIndex).data.push_back({{value, max}});
    RefreshChart();
}

// Grows whatever is missing before writing: dataIndex 2, dimension 1 on an empty series makes
// three items, and the third gets the values (0, value). The two items before it stay without
// values.
bool BaseChart::UpdateData(int serieIndex, int dataIndex, int dimension, double value) {
    if (serieIndex < 0 || dataIndex < 0 || dimension < 0) return false;
    auto& items = EnsureSerie(serieIndex).data;
    if (static_cast<int>(items.size()) <= dataIndex) items.resize(static_cast<size_t>(dataIndex) + 1);
    auto& values = items[static_cast<size_t>(dataIndex)].data;
    if (static_cast<int>(values.size()) <= dimension) values.resize(static_cast<size_t>(dimension) + 1, 0.0);
    values[static_cast<size_t>(dimension)] = value;
    RefreshChart();
    return true;
}

double BaseChart::GetData(int serieIndex, int dataIndex, int dimension) const {
    if (serieIndex < 0 || dataIndex < 0 || dimension < 0 || serieIndex >= static_cast<int>(series.size())) return 0;
    const auto& items = series[static_cast<size_t>(serieIndex)].data;
    if (dataIndex >= static_cast<int>(items.size())) return 0;
    const auto& values = items[static_cast<size_t>(dataIndex)].data;
    return dimension < static_cast<int>(values.size()) ? values[static_cast<size_t>(dimension)] : 0;
}

void BaseChart::AnimationFadeIn() {
    // A duration of 0 or less shows the chart in full at once and keeps Update from dividing by
    // it.
    fading_ = fadeDuration > 0;
    fade_ = fading_ ? 0.0f : 1.0f;
    RefreshChart();
}

void BaseChart::Update() {
    if (!fading_) return;
    auto* app = engine::App::Current();
    const float dt = app ? app->time().unscaledDeltaTime : 0.0f;
    // With a duration of 0.6 s, a frame of 0.03 s adds 0.05, so the fade takes about 20 updates;
    // the cap stops a long frame from overshooting 1.
    fade_ = std::min(1.0f, fade_ + dt / fadeDuration);
    if (fade_ >= 1.0f) fading_ = false;
    RefreshChart();
}

int BaseChart::ItemIndexAtX(float) const { return -1; }

void BaseChart::OnPointerClick(engine::PointerEventData& eventData) {
    if (!onPointClick) return;
    std::string label;
    engine::Vec2 local;
    if (auto* rect = rectTransform();
        rect && engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(*rect, eventData.position, local)) {
        const int index = ItemIndexAtX(local.x);
        if (index >= 0 && index < static_cast<int>(xAxisLabels.size())) label = xAxisLabels[static_cast<size_t>(index)];
    }
    // Called even when no item or label was found, so the page has to accept an empty label.
    onPointClick(eventData, label);
}

void BaseChart::CopyChartTo(BaseChart& other) const {
    CopyGraphicTo(other);
    other.series = series;
    other.xAxisLabels = xAxisLabels;
    // The fade's progress is not copied: a copy made during a fade starts fully drawn.
    other.fadeDuration = fadeDuration;
}

void AddQuad(engine::VertexHelper& vh, engine::Vec2 a, engine::Vec2 b, engine::Vec2 c, engine::Vec2 d,
             engine::Color color) {
    const engine::Color32 c32 = engine::Color32::FromColor(color);
    // The corners must run around the outline in order, because both triangles share the diagonal
    // from a to c.
    const int first = vh.currentVertCount();
    for (engine::Vec2 p : {a, b, c, d}) vh.AddVert(engine::Vec3(p.x, p.y, 0), c32, engine::Vec2());
    vh.AddTriangle(first, first + 1, first + 2);
    vh.AddTriangle(first + 2, first + 3, first);
}

void AddSegment(engine::VertexHelper& vh, engine::Vec2 p, engine::Vec2 q, float width, engine::Color color) {
    const float dx = q.x - p.x, dy = q.y - p.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    // A segment without length has no direction, and the division below would fail.
    if (length <= 0) return;
    // Half the width along the normal: from (0,0) to (10,0) with width 4 the offset is (0,2),
    // giving a band from y -2 to 2.
    const float nx = -dy / length * width / 2, ny = dx / length * width / 2;
    AddQuad(vh, engine::Vec2(p.x + nx, p.y + ny), engine::Vec2(q.x + nx, q.y + ny), engine::Vec2(q.x - nx, q.y - ny),
            engine::Vec2(p.x - nx, p.y - ny), color);
}

}  // namespace charts
