/*
 * Runs the newcomer set-up as a chain of four forms, plus a separate form for the weekly targets.
 * Each form fills its widgets from the stored profile when it opens, and "NextStep" writes them
 * back before the next form is pushed, so a later step can rely on the earlier ones being saved.
 * The forms stay open beneath each other until the end, which is why the closing counts grow with
 * the step. ChosenPurposes is the state shared between steps: step 1 clears it, step 3 sets it and
 * step 4 reads it to pick the recommended courses. Both target forms share FillTargets and
 * SaveTargets, so they agree on the units.
 */
#include "account/newcomer/NewcomerPages.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "account/settings/ChoiceLists.h"
#include "account/settings/HealthUnits.h"
#include "account/settings/SelectSex.h"
#include "backend/api/MorvexaWebAPI.h"
#include "backend/cache/GlobalCoroutine.h"
#include "engine/popup/PopupKit.h"
#include "framework/SettingComponent.h"
#include "services/userdata/UserDataConfigComponent.h"
#include "shell/GameEntry.h"
#include "shell/MorvexaConfig.h"
#include "shell/MorvexaUIComponent.h"
#include "shell/UIFormAssetNames.h"
#include "shell/UIStack.h"
#include "shell/deeplink/SearchUIMessage.h"
#include "ui/lists/Pickers.h"

namespace {

// Closes the top form of the page group `count` times (the chain's own
// forms, top first).
void CloseForms(int count) {
    auto* ui = GameEntry::UI.Get();
    auto* group = ui ? ui->GetUIGroup(MorvexaConfig::UIGroupName) : nullptr;
    // The current form is read afresh each round, because closing one brings up the next. The loop
    // ends early when the group runs empty. It does not check which forms it closes, so `count`
    // must match the chain's depth at the caller.
    for (int i = 0; i < count && group && group->CurrentUIForm(); ++i) ui->CloseUIForm(group->CurrentUIForm(), true);
}

void Push(const std::string& asset) {
    if (auto* stack = GameEntry::UIStack.Get()) stack->PushAndOpen(asset);
}

}  // namespace

// ---- SetSliderValue ----

void SetSliderValue::Awake() {
    auto* s = Slider.Get();
    // `bound_` keeps a second Awake from adding the listener twice, which would write the text
    // twice per change. It stays false while no slider is assigned, so a later call can still
    // bind.
    if (!s || bound_) return;
    bound_ = true;
    engine::Weak<SetSliderValue> self(this);
    s->onValueChanged.AddListener([self](float v) {
        if (auto* me = self.Get()) me->OnSliderValueChange(v);
    });
}

void SetSliderValue::SetVlaue(float v) {
    if (auto* s = Slider.Get()) s->set_value(v);
    // Reads the value back instead of using `v`, so the text shows what the slider really holds
    // after clamping.
    OnSliderValueChange(GetValue());
}

float SetSliderValue::GetValue() const {
    auto* s = Slider.Get();
    return s ? s->value() : 0;
}

void SetSliderValue::OnSliderValueChange(float v) {
    auto* t = SliderValueText.Get();
    if (!t) return;
    char number[32];
    // The scale affects the text alone, not the slider: with ValueScale 100 a slider at 3 reads
    // "300" while GetValue still returns 3.
    std::snprintf(number, sizeof number, "%.0f", static_cast<double>(ValueScale * v));
    t->set_text(number + GameEntry::GetLocalText(Suffix));
}

void SaveTargets(const SetSliderValue* week, const SetSliderValue* calories) {
    auto* user = GameEntry::UserData.Get();
    if (!user) return;
    // A null widget leaves its stored target untouched. The casts cut the fraction before the
    // calories are multiplied, so a slider at 3 stores 300 and 3.9 would store 300 too.
    if (week) user->SaveTargetWeek(static_cast<int>(week->GetValue()));
    if (calories) user->SaveTargetCalories(static_cast<int>(calories->GetValue()) * 100);
}

// ---- Step 1 ----

std::string SelectSexAndDateVIew::ShortDate(std::chrono::year_month_day date) {
    const int y = static_cast<int>(date.year());
    const unsigned m = static_cast<unsigned>(date.month());
    const unsigned d = static_cast<unsigned>(date.day());
    auto* user = GameEntry::UserData.Get();
    const std::string language = user ? user->GetLocalAbbData().value_or("") : std::string();
    char text[32];
    // Tests the prefix, so "zh" and longer codes starting with it put the year first. Without a
    // user or a language the text is empty and the month comes first.
    if (language.rfind("zh", 0) == 0) std::snprintf(text, sizeof text, "%d/%u/%u", y, m, d);
    else std::snprintf(text, sizeof text, "%u/%u/%d", m, d, y);
    return text;
}

void SelectSexAndDateVIew::OnInit(const std::any& userData) {
    UIViewForm::OnInit(userData);
    engine::Weak<SelectSexAndDateVIew> self(this);
    if (auto* b = DateTimePickerBtn.Get())
        b->onClick.AddListener([self] {
            if (auto* me = self.Get())
                if (auto* view = me->SelectTimeView.Get()) view->Show();
        });
    if (auto* b = TimePickerOkBtn.Get())
        b->onClick.AddListener([self] {
            auto* me = self.Get();
            if (!me) return;
            // Confirming is what makes the date count: the label is updated and isChangeDate lets
            // SaveData store the birthday. Cancel merely hides the picker and leaves both alone.
            if (auto* t = me->DateText.Get()) t->set_text(ShortDate(me->GetDate()));
            if (auto* view = me->SelectTimeView.Get()) view->Hide();
            me->isChangeDate = true;
        });
    if (auto* b = TimePickerCancelBtn.Get())
        b->onClick.AddListener([self] {
            if (auto* me = self.Get())
                if (auto* view = me->SelectTimeView.Get()) view->Hide();
        });
}

void SelectSexAndDateVIew::OnOpen(const std::any& userData) {
    UIViewForm::OnOpen(userData);
    // Both resets come before the user check, so a new run starts clean even without a profile.
    // Otherwise a date confirmed or purposes chosen in an earlier run would carry over into this
    // one.
    isChangeDate = false;
    SelectSportsView::ChosenPurposes.reset();
    if (auto* view = SelectTimeView.Get()) view->SetVisible(false);
    auto* user = GameEntry::UserData.Get();
    if (!user) return;
    // The profile stores 0 for a man and SaveData writes 1 for the other choice, so the two places
    // must change together.
    SetSex(user->GetSex().first == 0);
    const auto birthday = user->GetBirthday().first;  // 1991-01-01 when none
    if (auto* picker = DateTimePicker.Get()) picker->SetInitDate(birthday);
    // The label may show the default birthday of a user who has none. As isChangeDate is still
    // false, going on without confirming does not store that default.
    if (auto* t = DateText.Get()) t->set_text(ShortDate(birthday));
}

void SelectSexAndDateVIew::SetSex(bool isMan) {
    if (auto* s = selectSex.Get()) s->SetSex(isMan);
}

bool SelectSexAndDateVIew::GetSex() const {
    auto* s = selectSex.Get();
    // Without a selector the answer is true, which SaveData stores as 0.
    return !s || s->GetSex();
}

// Updates the picker and the label but does not raise isChangeDate, so a date set this way is not
// saved on its own account.
void SelectSexAndDateVIew::SetDate(int year, int month, int day) {
    if (auto* picker = DateTimePicker.Get()) picker->SetDate(year, month, day);
    using namespace std::chrono;
    if (auto* t = DateText.Get())
        t->set_text(ShortDate(year_month_day{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                                             std::chrono::day{static_cast<unsigned>(day)}}));
}

std::chrono::year_month_day SelectSexAndDateVIew::GetDate() const {
    auto* picker = DateTimePicker.Get();
    if (picker) return picker->SelectedValue();
    using namespace std::chrono;
    // The same date the profile gives when no birthday is stored.
    return year_month_day{year{1991}, month{1}, day{1}};
}

void SelectSexAndDateVIew::SaveData() {
    auto* user = GameEntry::UserData.Get();
    if (!user) return;
    user->SaveSex(GetSex() ? 0 : 1);
    if (isChangeDate) user->SaveBirthday(GetDate());
}

void SelectSexAndDateVIew::OnButtonClickMessage(const engine::UIButtonMessage& msg) {
    UIViewForm::OnButtonClickMessage(msg);
    if (msg.ButtonName == "NextStep") {
        SaveData();
        Push(UIFormAssetNames::UIView_F03_1_SelectHeight);
    } else if (msg.ButtonName == "Skip") {
        // One step back is enough here, as no other form of the chain lies beneath this one.
        if (auto* stack = GameEntry::UIStack.Get()) stack->Back();
    }
}

// ---- Step 2 ----

void SelectHeightView::OnOpen(const std::any& userData) {
    UIViewForm::OnOpen(userData);
    // Started on the global host rather than on this form, with a weak reference in place of
    // `this`, because the routine may resume after the form has closed.
    if (auto* host = GlobalCoroutine::Instance()) host->StartCoroutine(InitWaitInited(engine::Weak<SelectHeightView>(this)));
}

engine::Routine SelectHeightView::InitWaitInited(engine::Weak<SelectHeightView> view) {
    co_await engine::WaitSeconds(kInitWait);
    // The routine outlives pages: the form may have gone meanwhile.
    auto* me = view.Get();
    auto* user = GameEntry::UserData.Get();
    if (!me || !user) co_return;
    // The profile holds millimetres and grams while the rulers work in centimetres and kilograms:
    // 1755 becomes 175.5 and 64200 becomes 64.2. SaveUserData converts the other way.
    me->SetHeight(static_cast<float>(user->GetHeight()) / 10.0f);
    me->SetWeight(static_cast<float>(user->GetWeight()) / 1000.0f);
}

float SelectHeightView::GetHeight() const {
    auto* r = selectHeight.Get();
    return r ? r->GetValue() : 0;
}
float SelectHeightView::GetWeight() const {
    auto* r = selectWeight.Get();
    return r ? r->GetValue() : 0;
}
void SelectHeightView::SetHeight(float cm) {
    if (auto* r = selectHeight.Get()) r->SetValue(cm);
}
void SelectHeightView::SetWeight(float kg) {
    if (auto* r = selectWeight.Get()) r->SetValue(kg);
}

void SelectHeightView::SaveUserData() {
    auto* user = GameEntry::UserData.Get();
    if (!user) return;
    // Rounded to the nearest millimetre and gram: the product in single
    // precision cut toward zero would store 64.2 kg as 64199 g.
    user->SaveHeight(health_units::CentimetresToMillimetres(GetHeight()));
    user->SaveWeight(health_units::KilogramsToGrams(GetWeight()));
}

void SelectHeightView::OnButtonClickMessage(const engine::UIButtonMessage& msg) {
    UIViewForm::OnButtonClickMessage(msg);
    if (msg.ButtonName == "NextStep") {
        SaveUserData();
        Push(UIFormAssetNames::UIView_F00_SelectSports);
    } else if (msg.ButtonName == "Skip") {
        // Closes this form and step 1 beneath it.
        CloseForms(2);
    }
}

// ---- Step 3 ----

void SelectSportsView::OnOpen(const std::any& userData) {
    UIViewForm::OnOpen(userData);
    auto* user = GameEntry::UserData.Get();
    if (!user) return;
    // Each widget gets the available options together with the user's stored choice.
    if (auto* list = ExperienceUIComp.Get()) list->SetExperienceSports(user->GetSysExperienceSports(), user->GetExperienceSports());
    if (auto* tiles = _sportPurposeUIComp.Get()) tiles->SetSportPurpose(user->GetSysSportPurpose(), user->GetSportPurpose());
}

void SelectSportsView::SaveUserData() {
    auto* user = GameEntry::UserData.Get();
    if (!user) return;
    if (auto* list = ExperienceUIComp.Get()) user->SaveExperienceSports(list->GetValue());
    if (auto* tiles = _sportPurposeUIComp.Get()) {
        // Kept as well as saved, so that ChangeForm can use the choice at once. The values are
        // positions in the profile's list of purposes, not uuids. Without the tiles it stays unset
        // and ChangeForm falls back to the profile.
        ChosenPurposes = tiles->GetValue();
        user->SaveSportPurpose(*ChosenPurposes);
    }
}

void SelectSportsView::OnButtonClickMessage(const engine::UIButtonMessage& msg) {
    UIViewForm::OnButtonClickMessage(msg);
    if (msg.ButtonName == "NextStep") {
        SaveUserData();
        Push(UIFormAssetNames::UIView_F01_1_SelectSetTarget);
    } else if (msg.ButtonName == "Skip") {
        CloseForms(3);
    }
}

// ---- Step 4 ----

namespace {

void FillTargets(SetSliderValue* week, SetSliderValue* calories, bool clampCalories) {
    auto* user = GameEntry::UserData.Get();
    if (!user) return;
    if (week) week->SetVlaue(static_cast<float>(user->GetTargetWeek()));
    if (!calories) return;
    // The slider counts whole hundreds, so the integer division drops the rest: 1250 becomes 12.
    // SaveTargets multiplies by 100 again.
    float hundreds = static_cast<float>(user->GetTargetCalories() / 100);
    // std::clamp needs the slider's minimum to be no greater than its maximum.
    if (auto* s = calories->Slider.Get(); s && clampCalories) hundreds = std::clamp(hundreds, s->minValue(), s->maxValue());
    calories->SetVlaue(hundreds);
}

}  // namespace

void SetTargetView::OnOpen(const std::any& userData) {
    UIViewForm::OnOpen(userData);
    FillTargets(week.Get(), calories.Get(), true);
}

void SetTargetView::SaveUserData() { SaveTargets(week.Get(), calories.Get()); }

void SetTargetView::ChangeForm() {
    auto* ui = GameEntry::UI.Get();
    auto* user = GameEntry::UserData.Get();
    if (!ui || !user) return;
    std::vector<std::string> uuids;
    // An empty but present choice counts as a choice: it gives an empty uuid list, not the
    // profile's purposes. Positions outside the option list are dropped, so {0, 2} with two
    // options yields just the first uuid.
    if (SelectSportsView::ChosenPurposes) {
        const auto options = user->GetSysSportPurpose();
        for (int i : *SelectSportsView::ChosenPurposes)
            if (options && i >= 0 && static_cast<size_t>(i) < options->sportPurposeItems.size())
                uuids.push_back(options->sportPurposeItems[static_cast<size_t>(i)].uuid);
    } else {
        uuids = user->GetSportPurposeUUIDs();
    }
    SearchUIMessage message(SearchUIMessage::Kind::CourseLabUUIDs, user->GetLocalization("Course recommendation"), "",
                            uuids, true);
    ui->OpenUIForm(UIFormAssetNames::GetAssetBundleName(UIFormAssetNames::View_SearchResults),
                   MorvexaConfig::UIGroupName, message);
}

void SetTargetView::OnButtonClickMessage(const engine::UIButtonMessage& msg) {
    UIViewForm::OnButtonClickMessage(msg);
    if (msg.ButtonName == "NextStep") {
        // Marks the set-up as done and writes the settings out at once. Skipping this step leaves
        // the flag as it was.
        if (auto* settings = GameEntry::Setting.Get()) {
            settings->SetBool(NewcomerCompleteKey, true);
            settings->Save();
        }
        // The order matters. Saving reads the sliders, so it comes before the forms close. The
        // results page opens in the same group, so it must come after CloseForms, which would
        // otherwise count it among the four. ChangeForm reads no member of this form, only shared
        // state.
        SaveUserData();
        CloseForms(4);
        ChangeForm();
        // Sent after the targets are saved. With null for both arguments, nothing here reacts to
        // the outcome.
        MorvexaWebAPI::EvaluationUpdate(nullptr, nullptr);
    } else if (msg.ButtonName == "Skip") {
        CloseForms(4);
    }
}

// ---- Weekly targets on their own ----

void SetTargetView_OnlyForm::OnInit(const std::any& userData) {
    UIViewForm::OnInit(userData);
    engine::Weak<SetTargetView_OnlyForm> self(this);
    if (auto* b = backBtn.Get())
        b->onClick.AddListener([self] {
            if (auto* me = self.Get()) me->BackEvent();
        });
}

void SetTargetView_OnlyForm::BackEvent() {
    // Closes this very form through the UI component, not through the page stack, and does not
    // call SaveUserData.
    if (auto* ui = GameEntry::UI.Get()) ui->CloseUIForm(this, true);
}

void SetTargetView_OnlyForm::OnOpen(const std::any& userData) {
    UIViewForm::OnOpen(userData);
    // Passes false, so FillTargets does not limit the calories itself and SetVlaue receives the
    // stored hundreds as they are.
    FillTargets(week.Get(), calories.Get(), false);
}

void SetTargetView_OnlyForm::SaveUserData() { SaveTargets(week.Get(), calories.Get()); }

void SetTargetView_OnlyForm::OnButtonClickMessage(const engine::UIButtonMessage& msg) {
    UIViewForm::OnButtonClickMessage(msg);
    // This form has no "NextStep", so a back message is what triggers the save; other buttons
    // store nothing here.
    if (engine::PopupKit::IsBackButton(msg)) SaveUserData();
}
