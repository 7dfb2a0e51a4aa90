#pragma once

#include <any>
#include <optional>
#include <vector>

#include "engine/canvas/Button.h"
#include "engine/canvas/Text.h"
#include "engine/canvas/Toggle.h"
#include "engine/popup/UIView.h"
#include "framework/Event.h"
#include "pose/core/KeyPoint.h"
#include "pose/overlay/DrawBonesUGUI.h"
#include "pose/workout/MatchPose.h"
#include "pose/workout/SpeedMotionMatch.h"
#include "shell/UIViewForm.h"
#include "training/handover/WorkoutHandOver.h"
#include "training/results/ResultViews.h"
#include "ui/coursewidgets/CourseWidgets.h"

// The results page after a motion-mode workout: summary, heart rate and the
// good and bad replay clips, paged by buttons and title taps; a clip can be
// saved to the gallery; the next video starts by button or after 15 s.
class D06 : public UIViewForm {
public:
    static constexpr int kClipSlots = 3;
    static constexpr float kAutoNextSeconds = 15;
    static constexpr float kPageOffset = 600;  // how far a view slides in or out

    std::vector<engine::Weak<engine::Toggle>> Titles;
    std::vector<engine::Weak<engine::UIView>> Views;
    int CurrentViewIndex = 0;
    engine::Weak<engine::ToggleGroup> toggleGroup;
    engine::Weak<engine::Toggle> OverToggle, HeartToggle;
    engine::Weak<engine::UIView> OverView, HeartView;
    engine::Weak<engine::Toggle> OkTitle[kClipSlots], FailTitle[kClipSlots];
    engine::Weak<engine::UIView> OkViews[kClipSlots], FailViews[kClipSlots];
    engine::Weak<CircularProgressBar> AutoNextCountDown;
    engine::Weak<engine::GameObject> SaveBtn, ReplayBtn;
    engine::Weak<engine::Text> CourseNameText, ProcessText;
    bool SkipOneFrame = false;
    // Swipes of either hand page; each follows its own hand so that one
    // swipe pages once.
    Morvexa::SpeedMotionMatchEx SpeedMotionMatchRight, SpeedMotionMatchLeft;
    engine::Weak<MatchPose> MatchPoseSave, MatchPoseStartNext;
    std::vector<engine::Weak<Morvexa::DrawBonesTipsUGUI>> DrawBones;
    std::optional<D06_OpenData> openData;

    void OnInit(const std::any& userData) override;
    void OnOpen(const std::any& userData) override;
    void InternalSetVisible(bool visible) override;
    void OnClose(bool isShutdown, const std::any& userData) override;
    void OnReveal() override;
    void OnUpdate(float elapseSeconds, float realElapseSeconds) override;
    void OnButtonClickMessage(const engine::UIButtonMessage& msg) override;

    void ShowView(int index);
    void ShowNextView();
    void ShowLastView();
    void SaveVideo();
    // The countdown is stopped for good by any input.
    void HideCountDown();

    void OnCatchPose(const void* sender, fw::GameEventArgs& e);
    void OnSwipe(Morvexa::MotionDirection direction);

private:
    void OnTitleChanged(bool on);
    void UpdateButtons();
    static IReplayView* ReplayViewOf(engine::UIView* view);
    int frame_ = 0;
};

// The kind of workout the cinema and AR coach pages hand to D06_1.
enum class CourseType { Smart = 0, Normal = 1, AR = 2 };

// The results page after a cinema-mode or AR-coach workout: summary and
// heart rate only, with next video (also after 15 s) and train again in
// the same kind of workout.
class D06_1 : public UIViewForm {
public:
    std::vector<engine::Weak<engine::Toggle>> Titles;
    std::vector<engine::Weak<engine::UIView>> Views;
    int CurrentViewIndex = 0;
    engine::Weak<engine::ToggleGroup> toggleGroup;
    engine::Weak<engine::Toggle> OverToggle, HeartToggle;
    engine::Weak<engine::UIView> OverView, HeartView;
    engine::Weak<CircularProgressBar> AutoNextCountDown;
    engine::Weak<engine::Text> CourseNameText, ProcessText;
    ::CourseType CourseType = ::CourseType::Smart;

    void OnOpen(const std::any& userData) override;
    void OnClose(bool isShutdown, const std::any& userData) override;
    void OnReveal() override;
    void OnButtonClickMessage(const engine::UIButtonMessage& msg) override;

    void ShowView(int index);
    void NextCourse();
    void HideCountDown();

private:
    void OnTitleChanged(bool on);
};

// The held-pose targets: poses nobody takes during a workout (nor the
// camera-less demo's recorded user), so the page never acts by itself.
// Save: a handstand (the body upside down); start next: lying on the side
// (the body horizontal, head to the left).
std::vector<Morvexa::KeyPoint> ResultsSavePoseKeyPoints();
std::vector<Morvexa::KeyPoint> ResultsStartNextPoseKeyPoints();

// Registers the results page templates under their asset paths.
void RegisterResultsTemplates();
