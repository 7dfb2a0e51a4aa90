/*
 * Declares the workout result page and its two analysis pages, with two small components that set
 * a mode or count text. The pages hold weak handles to labels, charts and buttons, so they do not
 * own these; the builders registered by RegisterSettlementTemplates create the objects and fill
 * the handles. The result page works from a stored workout's LogListItem, while each analysis page
 * keeps a server record in datas beside its chart setters.
 */
#pragma once

#include <any>
#include <string>
#include <vector>

#include "backend/records/RecordStatsRecords.h"
#include "engine/canvas/Button.h"
#include "engine/canvas/Image.h"
#include "engine/canvas/Text.h"
#include "shell/UIViewForm.h"
#include "ui/charts/Charts.h"

// Sits on the box around the mode chip, two levels above the text it points to, so the builder has
// to wire text; it is not on the component's own object.
class F02_4_PlayMode : public engine::Component {
public:
    engine::Weak<engine::Text> text;
    void SetData(const std::string& playStyle);
};

class F02_4_PlayCount : public engine::Component {
public:
    engine::Weak<engine::Text> text;
    void SetData(const std::string& count);
};

// The summary of one stored workout, opened with its LogListItem.
class F02_4_0_NormalModeSettlement : public UIViewForm {
public:
    enum class Mode { normalMode = 0, smartMode = 1, VrMode = 2, OnlineBattleMode = 3 };
    struct NormalMode {
        engine::Weak<engine::Text> time, k, calorieFood;
        engine::Weak<engine::Image> calorieFoodIcon;
    };
    // Extends NormalMode so that one builder can fill the shared duration, calorie and food
    // handles of either panel.
    struct SmartMode : NormalMode {
        engine::Weak<engine::Text> Left, ScoreNumber;
        engine::Weak<engine::Button> LeftButton;
        engine::Weak<charts::RingChart> LeftDowm, middleDown, rightDown;
    };

    backend::LogListItem logListItem;
    std::string shareKey;
    NormalMode normalMode;
    SmartMode smartMode;
    // Roots of the two panels, which the template lays at the same height; smartModelParent starts
    // inactive, so the normal panel shows first.
    engine::Weak<engine::GameObject> normalModelParent, smartModelParent;
    engine::Weak<engine::Button> strengthButton, historyButton;
    engine::Weak<engine::Text> playTime, totalName, myName;
    engine::Weak<F02_4_PlayCount> playCount;
    engine::Weak<F02_4_PlayMode> playMode;
    engine::Weak<engine::Image> myPhoto;
    int settlementReplies = 0;

    void OnInit(const std::any& userData) override;
    void OnOpen(const std::any& userData) override;
    void OnButtonClickMessage(const engine::UIButtonMessage& msg) override;

    void SelectMode(Mode mode);
    void SetData(const backend::LogListItem& item);
    void Fill(const backend::SelectSettlementData& d);
    std::string ShareKey(const std::string& playStyle);

private:
    bool leaderboardBound_ = false;
};

// The heart-rate zones, curve and percentages of one stored workout.
class F02_4_2_ExerciseIntensityAnalysis : public UIViewForm {
public:
    engine::Weak<charts::BarChart> heartZone;
    engine::Weak<charts::LineChart> heartLine;
    engine::Weak<charts::RingChart> heartPercentageMax, heartPercentageAvg;
    engine::Weak<engine::Text> maxHeart, avgHeart, maxHeartPercentage, avgHeartPercentage;
    backend::SelectExerciseIntensity datas;
    std::vector<engine::Weak<engine::GameObject>> notHeartData;
    int replies = 0;

    void OnOpen(const std::any& userData) override;
    void GetData(const backend::LogListItem& item);
    void HeartDataActive(bool active);
    void SetIntensityZone();
    void SetHeratLine();
    void SetHeartPercentage();
};

// The comparison charts the server supplies for one stored workout.
class F02_4_3_HistoricalDataAnalysis : public UIViewForm {
public:
    engine::Weak<charts::BarChart> scoreComparison, consumptionComparison;
    engine::Weak<charts::LineChart> accuracyComparison, heartRateCurveComparison;
    // Legend boxes for series 0, 1 and 2 of the accuracy chart: this workout, the coach and the
    // user's best.
    engine::Weak<engine::GameObject> t0, t1, t2;
    backend::selectHistoricalData datas;
    int replies = 0;

    void OnOpen(const std::any& userData) override;
    void GetData(const std::string& videoPlayUuid);
    void SetScoreComparison();
    void SetAccuracyComparison();
    void SetConsumptionComparison();
    void SetHeartRateCurveComparison();
};

void RegisterSettlementTemplates();
