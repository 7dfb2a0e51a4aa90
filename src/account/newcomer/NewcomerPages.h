#pragma once

#include <any>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "engine/canvas/Button.h"
#include "engine/canvas/Slider.h"
#include "engine/canvas/Text.h"
#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "engine/popup/UIView.h"
#include "shell/UIViewForm.h"

class SelectSex;
class SelectHeight;
class MorvexaDateTimePicker;
class ExperienceSportsUIComp;
class SportPurposeUIComp;

// A slider with its value written beside it: ValueScale x value with no
// decimals, then the localised Suffix.
class SetSliderValue : public engine::Component {
public:
    engine::Weak<engine::Slider> Slider;
    engine::Weak<engine::Text> SliderValueText;
    float ValueScale = 1;
    std::string Suffix;

    void Awake() override;
    // Sets the slider (clamped to its range) and writes the text even when
    // the value did not change.
    void SetVlaue(float v);
    float GetValue() const;
    void OnSliderValueChange(float v);

private:
    bool bound_ = false;
};

// The newcomer set-up, four forms pushed one over the other: "NextStep"
// saves the step and pushes the next, "Skip" on step k closes k forms.

// Step 1: sex and birthday. The birthday is saved only when the date
// picker was confirmed during this open.
class SelectSexAndDateVIew : public UIViewForm {
public:
    engine::Weak<SelectSex> selectSex;
    engine::Weak<engine::Text> DateText;
    engine::Weak<engine::Button> DateTimePickerBtn, TimePickerOkBtn, TimePickerCancelBtn;
    engine::Weak<engine::UIView> SelectTimeView;
    engine::Weak<MorvexaDateTimePicker> DateTimePicker;
    bool isChangeDate = false;

    void OnInit(const std::any& userData) override;
    void OnOpen(const std::any& userData) override;
    void OnButtonClickMessage(const engine::UIButtonMessage& msg) override;

    void SaveData();
    void SetSex(bool isMan);
    void SetDate(int year, int month, int day);
    std::chrono::year_month_day GetDate() const;
    bool GetSex() const;

    // The short date of the interface language ("1/31/1991", "1991/1/31").
    static std::string ShortDate(std::chrono::year_month_day date);
};

// Step 2: height and weight on two rulers in tenths.
class SelectHeightView : public UIViewForm {
public:
    static constexpr float kInitWait = 0.3f;
    engine::Weak<SelectHeight> selectHeight, selectWeight;

    void OnOpen(const std::any& userData) override;
    void OnButtonClickMessage(const engine::UIButtonMessage& msg) override;

    void SaveUserData();
    float GetHeight() const;
    float GetWeight() const;
    void SetHeight(float cm);
    void SetWeight(float kg);

private:
    static engine::Routine InitWaitInited(engine::Weak<SelectHeightView> view);
};

// Step 3: sports experience and training purposes.
class SelectSportsView : public UIViewForm {
public:
    // The purposes saved by this run of the set-up (none before step 3):
    // the profile the app holds learns of them only at its next refresh,
    // and the recommendations at the end must follow the new choice.
    static inline std::optional<std::vector<int>> ChosenPurposes;

    engine::Weak<ExperienceSportsUIComp> ExperienceUIComp;
    engine::Weak<SportPurposeUIComp> _sportPurposeUIComp;

    void OnOpen(const std::any& userData) override;
    void OnButtonClickMessage(const engine::UIButtonMessage& msg) override;
    void SaveUserData();
};

// Step 4: the weekly targets; finishing stores them, marks the set-up done,
// tells the server and opens the courses recommended for the purposes.
class SetTargetView : public UIViewForm {
public:
    static constexpr const char* NewcomerCompleteKey = "NewcomerComplete";
    engine::Weak<SetSliderValue> week, calories;

    void OnOpen(const std::any& userData) override;
    void OnButtonClickMessage(const engine::UIButtonMessage& msg) override;
    void SaveUserData();
    void ChangeForm();
};

// The weekly targets on their own (from the my page): leaving through the
// back arrow saves them, `backBtn` closes without saving.
class SetTargetView_OnlyForm : public UIViewForm {
public:
    engine::Weak<SetSliderValue> week, calories;
    engine::Weak<engine::Button> backBtn;

    void OnInit(const std::any& userData) override;
    void OnOpen(const std::any& userData) override;
    void OnButtonClickMessage(const engine::UIButtonMessage& msg) override;
    void BackEvent();
    void SaveUserData();
};

// Both target sliders store whole days and whole hundreds of kilocalories.
void SaveTargets(const SetSliderValue* week, const SetSliderValue* calories);

void RegisterNewcomerTemplates();
