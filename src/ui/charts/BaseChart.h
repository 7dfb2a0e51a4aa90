#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/canvas/EventInterfaces.h"
#include "engine/canvas/Graphic.h"

namespace charts {

// One data item: its values by dimension. Bars and lines read the first
// value; a ring's item is (value, maximum).
struct SerieData {
    std::vector<double> data;
};

// A named series of items, drawn in its colour.
struct Serie {
    std::string name;
    engine::Color color{0.2f, 0.6f, 1.0f, 1.0f};
    std::vector<SerieData> data;
};

// Base of the chart graphics: named series, x-axis labels, clearing and a
// fade-in that grows the drawn values from nothing over `fadeDuration`
// seconds of unscaled time. A chart draws through the canvas mesh pipeline
// (OnPopulateMesh), so masks, groups and mesh effects apply as to any
// graphic. Labels and axis texts are the page's own Text objects.
class BaseChart : public engine::Graphic, public engine::IPointerClickHandler {
public:
    std::vector<Serie> series;
    std::vector<std::string> xAxisLabels;
    float fadeDuration = 0.6f;

    // A tap on the chart: the x label of the item under the pointer (empty
    // when there is none, or no label for it). Set by the page; not copied
    // with the chart.
    std::function<void(engine::PointerEventData& pointer, const std::string& label)> onPointClick;
    // The index of the item whose slot holds `localX` (the graphic's space);
    // -1 for a kind without an x axis or a chart without items.
    virtual int ItemIndexAtX(float localX) const;
    void OnPointerClick(engine::PointerEventData& eventData) override;

    // The series at `index`, created (named "serie<index>") when missing.
    Serie& EnsureSerie(int index);
    // Empties every series' items and the x labels.
    void ClearData();
    void ClearSerieData(int serieIndex);
    void ClearXAxisLabels();
    void AddXAxisData(const std::string& label);
    // A new item of one value (a bar or a line point).
    void AddData(int serieIndex, double value);
    // A new item of (value, max) (a ring).
    void AddData(int serieIndex, double value, double max);
    // Sets one value of one item; the item and its dimensions are created as
    // needed (missing values read 0). False for a negative index.
    bool UpdateData(int serieIndex, int dataIndex, int dimension, double value);
    // The value, 0 when it does not exist.
    double GetData(int serieIndex, int dataIndex, int dimension = 0) const;

    // Starts the fade-in from nothing; the chart redraws as it grows.
    void AnimationFadeIn();
    // 0..1: the share of every value drawn now (1 when no fade runs).
    float fadeProgress() const { return fade_; }

    void Update() override;

protected:
    void RefreshChart() { SetVerticesDirty(); }
    void CopyChartTo(BaseChart& other) const;

private:
    float fade_ = 1;
    bool fading_ = false;
};

// Quad helpers shared by the chart kinds (positions in the graphic's space).
void AddQuad(engine::VertexHelper& vh, engine::Vec2 a, engine::Vec2 b, engine::Vec2 c, engine::Vec2 d,
             engine::Color color);
// A band of `width` from p to q.
void AddSegment(engine::VertexHelper& vh, engine::Vec2 p, engine::Vec2 q, float width, engine::Color color);

}  // namespace charts
