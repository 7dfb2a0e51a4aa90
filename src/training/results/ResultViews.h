#pragma once

#include <any>
#include <string>

#include "backend/records/PlayLogRecords.h"
#include "engine/canvas/Image.h"
#include "engine/canvas/Text.h"
#include "engine/core/GameObject.h"
#include "training/handover/WorkoutHandOver.h"
#include "training/results/IReplayView.h"
#include "ui/charts/Charts.h"

// The summary's input, built by a results page once its log was stored.
struct PlayReplayOverData {
    float Duration = 0;  // seconds (the log's playTime)
    float Score = 0;     // the log's totalScore
    float Calories = 0;  // the log's calorieScore
    backend::SaveLogRankData SaveLogData;

    PlayReplayOverData() = default;
    PlayReplayOverData(float duration, float score, float calories, backend::SaveLogRankData answer)
        : Duration(duration), Score(score), Calories(calories), SaveLogData(std::move(answer)) {}
};

// The workout summary: time, score, calories as a food, rank and the two
// record marks.
class PlayReplayOver : public engine::Component, public IReplayView {
public:
    engine::Weak<engine::Component> owner;
    PlayReplayOverData data;
    engine::Weak<engine::Text> DurationText, ScoreText, CaloriesText, RankText, CaloriesHamburgerText;
    engine::Weak<engine::GameObject> NewRank, NewScore;
    engine::Weak<engine::Image> CaloriesIcon;

    // Anything but a PlayReplayOverData is logged and ignored.
    void SetData(engine::Component* owner, const std::any& data) override;
    void Show() override {}
    void Hide() override {}
    void SetPoseData(const OnCatchPoseEvent*) override {}
};

// The heart-rate analysis, read from the data node "VarD06_HeartData": zone
// minutes as five bars, the curve as a line, the highest and the mean rate
// as rings whose drawn arc is the part not reached.
class PlayReplayHeart : public engine::Component, public IReplayView {
public:
    engine::Weak<engine::Component> owner;
    engine::Weak<charts::BarChart> lianchart1;
    engine::Weak<charts::LineChart> lianchart2;
    engine::Weak<charts::RingChart> lianchart3, lianchart4;
    engine::Weak<engine::Text> HeartText1, HeartText2, HeartText3, HeartText4, HeartText5;
    engine::Weak<engine::Text> maxHeartText, maxHeartPText, avgHeartText, avgHeartPText;

    void SetData(engine::Component* owner, const std::any& data) override;
    // Fills the charts and texts from the data node (zeros without one).
    void ShowHeartData();
    void ShowHeartData(const D06_HeartData& heart);
    void Show() override {}
    void Hide() override {}
    void SetPoseData(const OnCatchPoseEvent*) override {}
};

// One replay clip: its accuracy and times; shown, it plays the clip on the
// course video player.
class PlayReplayVideo : public engine::Component, public IReplayView {
public:
    engine::Weak<engine::Component> owner;
    ReplayData data;
    engine::Weak<engine::Text> AccuracyText, StartTimeText, EndTimeText;

    void SetData(engine::Component* owner, const std::any& data) override;
    void Show() override;
    void Hide() override;
    void SetPoseData(const OnCatchPoseEvent*) override {}
};
