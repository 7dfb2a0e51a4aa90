#pragma once

#include <any>
#include <functional>
#include <optional>
#include <string>

#include "backend/records/RecordStatsRecords.h"
#include "engine/canvas/Button.h"
#include "engine/canvas/Image.h"
#include "engine/canvas/ScrollRect.h"
#include "engine/canvas/Text.h"
#include "engine/core/MulticastEvent.h"
#include "engine/core/Routine.h"
#include "shell/UIViewForm.h"

class F01_1MyClass;

namespace charts {
class RingChart;
}

// The last figures the my page got from the server, kept for the process.
struct MyPageGlobalData {
    static inline std::optional<backend::SelectUserSportsInformation> selectUserSportsInformation;
};

// The "my" tab: name and photo, this week's figures with the progress ring
// against the weekly targets, the all-time totals, the favourite and
// trained course lists (F01_1MyClass) and the buttons to the record,
// ranking, message and settings pages.
class MypageF01 : public UIViewForm {
public:
    struct FitnessRanking {
        engine::Weak<engine::Text> rightUP, leftDownValue, leftDownUnit, rightDownValue;
    };
    struct HistoricalData {
        engine::Weak<engine::GameObject> panel;
        engine::Weak<engine::Text> centerNumber, leftDownValue, centerDownValue, rightDownValue;
    };

    engine::Weak<engine::Text> myName;
    engine::Weak<engine::Image> myPhoto;
    engine::Weak<charts::RingChart> ringChart;
    engine::Weak<engine::ScrollRect> scroll;  // the page's own scroll
    // The course-list part inside this page's view (set by the template: the
    // part's own Instance is only set once it wakes, after this form's init).
    engine::Weak<F01_1MyClass> courseList;
    FitnessRanking fitnessRanking;
    HistoricalData historicalData;
    engine::Weak<engine::Button> SetGoalButton, fitnessRankingButton, consumebutton, HistoryDataButton,
        SystemNewsButton, SettingHome, mySetPageButton;
    MulticastEvent<> onInit;
    MulticastEvent<> onOpen;

    void OnInit(const std::any& userData) override;
    void OnOpen(const std::any& userData) override;
    void InternalSetVisible(bool visible) override;
    void OnButtonClickMessage(const engine::UIButtonMessage& msg) override;
    // A tab page: the bar switches away from it.
    void Back() override {}

    void Refresh();
    void SetDatas();

    // 1 to 100 as the number, anything else the localised "No ranking".
    static std::string RankingShow(int rank);
    // The ring's share in percent: (logins / target days) x (today's calories
    // / target calories) x 100 in single precision; not a number or infinite
    // gives 0, capped at 100. A `calorieDay` that is empty or not a number
    // counts as 0.
    static float RingValue(int weekLoginNum, const std::string& calorieDay, int targetWeek, int targetCalories);

private:
    engine::Routine Relayout(engine::Weak<engine::Text> text);
};

// The my page's form class of the original layout with no behaviour of its
// own.
class MyClassF01 : public UIViewForm {};

// Registers the my page and the stand-ins of the record and message pages
// it leads to (each registered only while no real page holds its path).
void RegisterMyPageTemplates();
