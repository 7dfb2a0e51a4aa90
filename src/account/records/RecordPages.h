#pragma once

#include <any>
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "backend/records/HomeRecords.h"
#include "backend/records/RecordStatsRecords.h"
#include "engine/canvas/Button.h"
#include "engine/canvas/Image.h"
#include "engine/canvas/Slider.h"
#include "engine/canvas/Text.h"
#include "shell/UIViewForm.h"
#include "ui/charts/Charts.h"
#include "ui/lists/MorvexaOSAListAdapter.h"

class ButtonChangeColor;

// The moment the record pages measure their windows from: the local wall
// clock, unless a test sets `Override`.
struct RecordClock {
    using DateTime = std::chrono::local_seconds;
    static inline std::function<DateTime()> Override;
    static DateTime Now();
    static DateTime MinusYears(DateTime t, int years);
    static DateTime MinusDays(DateTime t, int days);
    // "yyyy-MM-dd HH:mm:ss"
    static std::string Text(DateTime t);
};

// One workout row, shared by the calorie and history pages.
class MyDetails : public engine::Component {
public:
    engine::Weak<engine::Text> Total, Data, Time, K, smartMode;
    engine::Weak<engine::GameObject> smartModeParent;
    engine::Weak<engine::Button> btn;

    const backend::LogListItem& logListItem() const { return logListItem_; }
    // Stores the workout and fills the row.
    void set_logListItem(const backend::LogListItem& item);
    void DestorySelf();

    // Template of a row (asset path); a builder registered by the records area.
    static const std::string kTemplate;

private:
    backend::LogListItem logListItem_;
};

class F02_ConsumeDetails;

// One button of the calorie page's label bar.
class SelectChildComponent : public engine::Component {
public:
    engine::Weak<F02_ConsumeDetails> f02_Consume;
    backend::CourseLabelTargetListData courseLabel;
    engine::Weak<engine::Text> tableText;
    engine::Weak<engine::Button> btn;

    void Start() override;
    // The window is taken at each tap (one year back from now): a button
    // kept for the page's life would otherwise keep its first day's window
    // and never show a later workout.
    void OnTap();
    void DestorySelf();

    static const std::string kTemplate;

private:
    bool bound_ = false;
};

// The calorie details page: all-time calories as food, the calories of
// every day of the last year, a label filter and the recent workouts.
class F02_ConsumeDetails : public UIViewForm {
public:
    using DateTime = RecordClock::DateTime;
    struct GrandTotal {
        engine::Weak<engine::Text> total, center, rightUp, centerDown;
        engine::Weak<engine::Image> foodImg;
    };
    struct StartTimeAndEndTime {
        DateTime startTime{}, endTime{};
    };

    GrandTotal grandTotal;
    engine::Weak<engine::Slider> sliderTK;
    engine::Weak<engine::GameObject> selectParent;
    engine::Weak<engine::GameObject> timkAndK_Parent;
    std::vector<engine::Weak<MyDetails>> myDetailss;
    engine::Weak<charts::LineChart> lineChart;
    // The first and last day under the chart, and the tapped day.
    engine::Weak<engine::Text> firstDay, lastDay, tappedDay;
    std::vector<backend::RowsItem> rowsItems;
    engine::Weak<ButtonChangeColor> changeColor;
    std::string uuid;
    std::map<std::string, StartTimeAndEndTime> timeDic;
    bool isFrestCreate = true;

    void OnInit(const std::any& userData) override;
    void OnOpen(const std::any& userData) override;
    void OnReveal() override;
    // A developer aid: the key B rebuilds the label bar's layout at once.
    void OnUpdate(float elapseSeconds, float realElapseSeconds) override;

    void Init();
    void GetUserPlayLog(DateTime start, DateTime end, const std::string& labelUuid);
    void ShowRowsData(DateTime start, DateTime end, const std::string& type, const std::string& labelUuid);
    void GetChartField();
    void OnClick(const std::string& label);
    void SortTimeAndK(float value);
    void SortT();
    void SortK();
    void CreateChartField(const std::vector<backend::CourseLabelTargetListData>& labels);
    void InsTimeAndK_Data(const backend::SelectUserPlayLogData& data);
    void RefrishThis();
    // Rebuilds the label bar's layout (after a frame, and at once).
    void RebuildLabelBar();

    // The all-time calories text of the opening data: the my page's totals
    // panel (its "centerNumber" text), or the text itself.
    static std::string CenterNumberOf(const std::any& userData);
    // Counts requests answered after the page changed, for tests.
    int playLogReplies = 0;
    int chartReplies = 0;
    int labelReplies = 0;

private:
    void ShowChart(DateTime start, DateTime end, std::vector<backend::RowsItem> rows);
    void MarkRowsForLayout();
    void SortBy(const std::function<bool(const backend::LogListItem&, const backend::LogListItem&)>& less);
};

// One row of the history list: the view of a MyDetails.
class F02_3_OSAHistorical : public engine::Component, public IOSAListItem {
public:
    engine::Weak<MyDetails> myDetails;
    void SetData(const std::any& model, int index) override;
    std::unique_ptr<engine::Component> Clone() const override;

    static const std::string kTemplate;
};

// The day, week and month buttons above the history charts: bound to
// nothing, they change nothing.
class F02_3SelectButtonCtrl : public engine::Component {
public:
    std::vector<engine::Weak<engine::Button>> Btns;
    std::function<void(int)> selectCount;
    void Start() override;
};

// The training history page: the counts of the last year and its workouts.
class F02_3History : public UIViewForm {
public:
    engine::Weak<engine::Text> time, cumulative, consume;
    engine::Weak<MorvexaOSAListAdapter> osa;
    backend::SelectUserPlayLog data;
    engine::Weak<F02_3SelectButtonCtrl> selectButton;
    // Nothing fills these charts; they stay hidden.
    engine::Weak<charts::LineChart> chartDay, chartWeek, chartMonth;
    engine::Weak<engine::GameObject> LineChartParent;
    int historyReplies = 0;

    void OnInit(const std::any& userData) override;
    void OnOpen(const std::any& userData) override;
    void OnReveal() override;
    void OnButtonClickMessage(const engine::UIButtonMessage& msg) override;

    void GetHistory();
    void InitOSA();
};

// The templates of the calorie and history pages and of their rows.
void RegisterRecordListTemplates();
