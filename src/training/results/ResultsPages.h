#pragma once

#include <any>
#include <optional>
#include <vector>

#include "engine/canvas/Button.h"
#include "engine/canvas/Text.h"
#include "engine/canvas/Toggle.h"
#include "engine/popup/UIView.h"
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
    std::optional<D06_OpenData> openData;

    void OnOpen(const std::any& userData) override;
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

private:
    void OnTitleChanged(bool on);
    void UpdateButtons();
    static IReplayView* ReplayViewOf(engine::UIView* view);
    int frame_ = 0;
};

// Registers the results page templates under their asset paths.
void RegisterResultsTemplates();
