#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/canvas/Image.h"
#include "engine/canvas/Text.h"
#include "engine/canvas/UiEvent.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Routine.h"
#include "engine/recycler/RecyclingList.h"

// A list whose value is the row in the middle of its view. The content is
// padded by half a view at both ends so that the first and the last row
// can be centred too.
class CentredPickerList : public engine::RecyclingList {
public:
    // The visible row under the centre of the view (for a full view of an
    // odd number of rows, visible row count / 2), or null.
    engine::BaseItemViewsHolder* MiddleHolder() const;
    // Scrolls until the row's centre is at the view's centre.
    void CentreOn(int itemIndex, float duration);

protected:
    void OnInitialize() override;
};

// A ruler for a number in tenths: row i stands for (i + StartValue) / 10.
class SelectHeight : public CentredPickerList {
public:
    struct MyParams {
        engine::Weak<engine::GameObject> ItemPrefab;
        int StartValue = 120;
        int ValueCount = 200;
        std::string Suffix;
        engine::Color MidColor{1, 1, 1, 1};
        engine::Color NomColor{0.5f, 0.5f, 0.5f, 1};
        engine::Weak<engine::Text> SelectedText;

        float GetValue(int index) const { return static_cast<float>((index + StartValue) / 10.0); }
        // With one decimal ("170.5") when withF1, else as plain number text
        // ("170", "170.5").
        std::string GetFloatValue(int index, bool withF1) const;
    };

    class SelectHeightItemViewsHolder : public engine::BaseItemViewsHolder {
    public:
        engine::Weak<engine::Text> titleText;
        engine::Weak<engine::Image> BackgroundImage;
        void CollectViews() override;
    };

    MyParams _Params;
    float _startValue = 0;

    void SetSstartValue(float v) { _startValue = v; }
    float GetValue() const;
    // Clamped to the ruler; scrolls there in 0.2 s.
    void SetValue(float v);
    // Test helper: waits 0.5 s.
    engine::Routine RetrieveDataAndUpdate(int count);

    void Start() override;

protected:
    std::unique_ptr<engine::BaseItemViewsHolder> CreateViewsHolder(int itemIndex) override;
    void UpdateViewsHolder(engine::BaseItemViewsHolder& holder) override;
    void PostUpdate() override;
};

// A wheel of texts whose value is startItemNumber + (middle row) x increment.
class AreaPickerAdapter : public CentredPickerList {
public:
    struct MyParams1 {
        engine::Weak<engine::GameObject> ItemPrefab;
        int startItemNumber = 0;
        int increment = 1;
        engine::Color selectedColor{1, 1, 1, 1};
        engine::Color nonSelectedColor{0.6f, 0.6f, 0.6f, 1};
        std::string Suffix;

        int GetItemValueAtIndex(int index) const { return startItemNumber + index * increment; }
    };

    class MyItemViewsHolder1 : public engine::BaseItemViewsHolder {
    public:
        engine::Weak<engine::Image> background;
        engine::Weak<engine::Text> titleText;
        // Background cross-fade (colour only; alpha stays).
        engine::Color fadeFrom{};
        engine::Color fadeTo{};
        float fadeElapsed = 0;
        bool hasTarget = false;
        void CollectViews() override;
    };

    static constexpr float kFadeSeconds = 0.1f;

    MyParams1 _Params;
    // The texts; made and filled by the owner (their count is the row count).
    std::unique_ptr<engine::SimpleDataHelper<std::string>> Data;
    // Makes Data when missing and replaces its texts.
    void SetTexts(std::vector<std::string> texts);

    int SelectedValue() const { return selectedValue_; }
    engine::UiEvent<int> OnSelectedValueChanged;

    // Sets the row count, at least 4; rows past the texts show nothing.
    void ChangeItemsCountWithChecks(int newCount);

protected:
    std::unique_ptr<engine::BaseItemViewsHolder> CreateViewsHolder(int itemIndex) override;
    void UpdateViewsHolder(engine::BaseItemViewsHolder& holder) override;
    void OnBeforeRecycleOrDisableViewsHolder(engine::BaseItemViewsHolder& holder, int newItemIndex) override;
    void PostUpdate() override;

private:
    int selectedValue_ = 0;
};

// Year, month and day wheels; the selected date is made of their values
// (a day past the month's end is taken as its last day).
class MorvexaDateTimePicker : public engine::Component {
public:
    static constexpr float kScrollSeconds = 0.2f;
    static constexpr int kYears = 9999;

    // The wheels (set by the template); filled with "1".."9999", "1".."12"
    // and "1".."31" on start.
    engine::Weak<AreaPickerAdapter> YearAdapter;
    engine::Weak<AreaPickerAdapter> MonthAdapter;
    engine::Weak<AreaPickerAdapter> DayAdapter;

    std::optional<std::chrono::year_month_day> _DateToInitWith;

    // The date shown once the wheels are ready (at once when they are).
    void SetInitDate(std::optional<std::chrono::year_month_day> date);
    // Scrolls the wheels to items year-1, month-1 and day-1 in 0.2 s each.
    void SetDate(int year, int month, int day);
    std::chrono::year_month_day SelectedValue() const;

    void Start() override;
    void Update() override;

private:
    bool filled_ = false;
    bool pendingInit_ = false;
};
