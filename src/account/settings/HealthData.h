#pragma once

#include <functional>
#include <string>

#include "backend/records/RecordStatsRecords.h"
#include "engine/canvas/Button.h"
#include "engine/canvas/Text.h"
#include "shell/UIViewForm.h"
#include "ui/charts/Charts.h"
#include "ui/lists/Pickers.h"

// The height and weight pop-ups ("Height", "Weight"): a ruler in tenths.
class SelectHeightAndWeightPop : public engine::Component {
public:
    engine::Weak<::SelectHeight> SelectHeight;
    engine::Weak<engine::Button> SaveBtn;
    std::function<void(float)> OnChangeHeight;

    void Awake() override;
    void SetPopValue(float height, std::function<void(float)> onBtnClick);
    void OnSaveBtnClick();

private:
    bool bound_ = false;
};

// Height and weight (stored in millimetres and grams, shown in centimetres
// and kilograms) and the weight history as a line chart.
class HealthDataForm : public UIViewForm {
public:
    engine::Weak<engine::Button> HeightBtn, WeightBtn;
    engine::Weak<engine::Text> HeightText, WeightText;
    engine::Weak<charts::LineChart> LineTable;
    engine::Weak<engine::Text> ChartTitle;          // above the chart
    engine::Weak<engine::GameObject> XAxisLabels;   // the dates below it, one label per point

    void OnInit(const std::any& userData) override;
    void OnOpen(const std::any& userData) override;
    void RefreshWeightChangeData();
    void ClickHeight();
    void ClickWeight();

    // The chart's title for a history (the dates as the server sent them).
    static std::string ChartTitleText(const backend::UserWeightChange& history);
    // "M/d" of a "yyyy-MM-dd…" date; the text itself when it is no date.
    static std::string AxisDate(const std::string& date);

private:
    void ShowWeights(const backend::UserWeightChange& history);
    void ClearChart();
};

void RegisterHealthTemplates();
