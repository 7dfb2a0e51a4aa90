#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "account/settings/SelectSex.h"
#include "backend/records/ProfileRecords.h"
#include "engine/canvas/Button.h"
#include "engine/canvas/CanvasGroup.h"
#include "engine/canvas/Image.h"
#include "engine/canvas/InputField.h"
#include "engine/canvas/Text.h"
#include "shell/UIViewForm.h"
#include "ui/lists/Pickers.h"

// The longest nickname, in UTF-16 code units (what the server counts).
inline constexpr int kNicknameLimit = 64;

// The nickname pop-up ("CahngeNickname"): symbols cannot be typed, the
// save button works only while the text is not empty.
class InputFieldPop : public engine::Component {
public:
    engine::Weak<engine::InputField> Nickname;
    engine::Weak<engine::Button> SaveBtn;
    std::function<void(std::string)> OnChangeNickName;

    void Awake() override;
    void Update() override;
    void SetPopValue(const std::string& nickname, std::function<void(std::string)> callback);
    void OnSaveBtnClick();

private:
    bool bound_ = false;
};

// The sex pop-up ("ChangeSex"): 0 for man, 1 for woman.
class SelectSexPop : public engine::Component {
public:
    engine::Weak<::SelectSex> SelectSex;
    engine::Weak<engine::Button> SaveBtn;
    std::function<void(int)> OnChangeNickName;

    void Awake() override;
    void SetPopValue(int sex, std::function<void(int)> callback);
    void OnSaveBtnClick();

private:
    bool bound_ = false;
};

// The birthday pop-up ("ChangeBirthday") on the year-month-day wheels.
class SelectBirthdayPop : public engine::Component {
public:
    engine::Weak<MorvexaDateTimePicker> SelectBirthday;
    engine::Weak<engine::Button> SaveBtn;
    std::function<void(std::chrono::year_month_day)> OnChangeBirthday;

    void Awake() override;
    void SetPopValue(std::chrono::year_month_day birthday, std::function<void(std::chrono::year_month_day)> callback);
    void OnSaveBtnClick();

private:
    bool bound_ = false;
};

// Province and city on two wheels (the province wheel's value picks the
// city wheel's list). Fades in when made and out on ReturnCurrent.
class MorvexaCityPicker : public engine::Component {
public:
    static constexpr float SCROLL_DURATION1 = 0.2f;
    static constexpr float SCROLL_DURATION2 = 0.35f;
    static constexpr float ANIM_DURATION = 0.25f;

    std::optional<backend::AreaProvince> _DateToInitWith;
    int _provinceIndex = 0;
    int _cityIndex = 0;
    bool _AutoInit = true;
    bool _UseUnscaledTime = true;
    engine::Weak<engine::CanvasGroup> _CanvasGroup;
    std::vector<engine::Weak<AreaPickerAdapter>> _AllAdapters;
    std::function<void(const std::string&)> OnDateSelected;

    AreaPickerAdapter* YearAdapter() const { return year_.Get(); }
    AreaPickerAdapter* MonthAdapter() const { return month_.Get(); }

    void Awake() override;
    void Update() override;

    void SetInitDate(const std::optional<backend::AreaProvince>& data, int provinceIndex, int cityIndex);
    void InitWithDate(const std::optional<backend::AreaProvince>& data);
    // "<province>-<city>" of the two wheels; "" without area data.
    std::string SelectedValue() const;
    void ReturnCurrent();

private:
    engine::Routine AutoInit();
    void FillCities(int provinceIndex);
    void Fade(float from, float to, std::function<void()> done);
    double Now() const;

    engine::Weak<AreaPickerAdapter> year_, month_;
    bool _Animating = false;
    float _AnimStart = 0, _AnimEnd = 1;
    double _AnimStartTime = 0;
    std::function<void()> _ActionOnAnimDone;
};

// The area pop-up ("ChangeArea").
class SelectAreaPop : public engine::Component {
public:
    engine::Weak<MorvexaCityPicker> SelectBirthday;
    engine::Weak<engine::Button> SaveBtn;
    std::function<void(std::string)> OnChangeBirthday;

    void Awake() override;
    void SetPopValue(const std::optional<backend::AreaProvince>& data, int provinceIndex, int cityIndex,
                     std::function<void(std::string)> callback);
    void OnSaveBtnClick();

private:
    bool bound_ = false;
};

// The personal data page: icon, nickname, sex, birthday and area, each
// changed in its pop-up and sent to the server through the user data store.
class MyInfoPersonalDataForm : public UIViewForm {
public:
    engine::Weak<engine::Button> ChangeIconBtn, NicknameBtn, SexBtn, BirthDayBtn, AreaBtn;
    engine::Weak<engine::Image> IconImage;
    engine::Weak<engine::Text> NickNameText, SexText, BirthDayText, AreaText;

    void OnInit(const std::any& userData) override;
    void OnOpen(const std::any& userData) override;

    void RefreshData();
    void RefreshUserdata(std::function<void()> onDone);
    void PickImage(int maxSize);
    void ClickNickNameBtn();
    void ClickSexBtn();
    void ClickBirthdayBtn();
    void ClickAreaBtn();

    // Where the area button opens the picker: the stored "<province>-<city>"
    // as positions in `data` (0 for a name not found); none when the text is
    // not blank and does not split into exactly two parts on "-".
    static std::optional<std::pair<int, int>> AreaIndices(const std::optional<backend::AreaProvince>& data,
                                                         const std::string& area);
    // A date in the short pattern of the language: "yyyy/M/d" for Chinese,
    // "M/d/yyyy" otherwise.
    static std::string ShortDateText(std::chrono::year_month_day date, const std::string& languageCode);
    static std::string SexLabel(int sex);

private:
    void ShowIcon(const engine::TexturePtr& texture);
};

// The page template and its four pop-ups.
void RegisterPersonalDataTemplates();
