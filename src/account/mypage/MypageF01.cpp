/*
 * Fills and wires the "my" tab from two sources: the profile held in the app gives the name, photo
 * and weekly targets, and a server reply gives the figures. Init binds the course list and the
 * buttons; becoming visible then scrolls back to the start and asks the server again. The reply
 * goes into MyPageGlobalData first and SetDatas draws from that store, so SetDatas does nothing
 * until a first reply has arrived. Callbacks hold weak references, because a reply or a click may
 * come after the page is gone.
 */
#include "account/mypage/MypageF01.h"

#include <cmath>
#include <cstdlib>

#include "account/mypage/F01_1MyClass.h"
#include "backend/api/MorvexaWebAPI.h"
#include "engine/canvas/Layout.h"
#include "engine/canvas/RectTransform.h"
#include "engine/core/GameObject.h"
#include "services/userdata/UserDataConfigComponent.h"
#include "shell/GameEntry.h"
#include "shell/MorvexaConfig.h"
#include "shell/MorvexaUIComponent.h"
#include "shell/UIFormAssetNames.h"
#include "shell/helpers/BrakmoorExtension.h"
#include "ui/charts/Charts.h"
#include "ui/coursewidgets/CourseWidgets.h"

namespace {

std::string My(const char* name) { return UIFormAssetNames::GetAssetBundleNameMy(name); }

// A text that is unassigned or already destroyed is skipped, so one missing label does not stop
// the rest from being filled.
void SetText(const engine::Weak<engine::Text>& weak, const std::string& text) {
    if (auto* t = weak.Get()) t->set_text(text);
}

// The number a text holds in full, or none ("12", " 12.5 "; not "12kcal").
std::optional<float> ParseNumber(const std::string& text) {
    if (text.empty()) return std::nullopt;
    const char* begin = text.c_str();
    char* end = nullptr;
    const float value = std::strtof(begin, &end);
    // strtof leaves `end` at the start when it read no number, which tells "n/a" from a real 0. It
    // does accept the words "nan" and "inf", so callers must still expect those values.
    if (end == begin) return std::nullopt;
    while (*end == ' ') ++end;
    if (*end != '\0') return std::nullopt;
    return value;
}

}  // namespace

std::string MypageF01::RankingShow(int rank) {
    if (rank >= 1 && rank <= 100) return std::to_string(rank);
    return GameEntry::GetLocalText("No ranking");
}

float MypageF01::RingValue(int weekLoginNum, const std::string& calorieDay, int targetWeek, int targetCalories) {
    // Not a number (a server sending "n/a") counts as nothing burnt rather
    // than failing the whole panel.
    const float calories = ParseNumber(calorieDay).value_or(0.0f);
    // The day counts are cast before dividing, since 3 / 5 in integers would be 0. With 3 logins
    // of 5 and 150 of 300 kilocalories, 0.6 x 0.5 x 100 gives 30.
    float ring = (static_cast<float>(weekLoginNum) / static_cast<float>(targetWeek)) *
                 (calories / static_cast<float>(targetCalories)) * 100.0f;
    // A target of 0 ends up here as infinity or not a number. The check must precede the cap:
    // std::min would turn infinity into a full ring of 100 and let not a number through.
    if (std::isnan(ring) || std::isinf(ring)) ring = 0;
    return std::min(ring, 100.0f);
}

void MypageF01::OnInit(const std::any& userData) {
    UIViewForm::OnInit(userData);
    // Beneath the tab bar and whatever else shares the group's canvas.
    gameObject()->SetAsFirstSibling();
    if (auto* list = courseList.Get()) {
        list->loadOverAction.Subscribe([] {});
        engine::Weak<F01_1MyClass> weak(list);
        onInit.Subscribe([weak] {
            if (auto* l = weak.Get()) l->OnInit();
        });
        onOpen.Subscribe([weak] {
            if (auto* l = weak.Get()) l->OnOpen();
        });
    }
    // Must follow the subscriptions above, or the course list would miss its init.
    onInit.Invoke();

    engine::Weak<MypageF01> self(this);
    // Skips a button that is not assigned. The page is looked up again at click time, so the
    // action receives a live page or does not run.
    auto bind = [self](const engine::Weak<engine::Button>& button, std::function<void(MypageF01&)> action) {
        if (auto* b = button.Get())
            b->onClick.AddListener([self, action] {
                if (auto* me = self.Get()) action(*me);
            });
    };
    bind(SetGoalButton, [](MypageF01&) {
        // Over the page, not on the stack: its back button closes it.
        if (auto* ui = GameEntry::UI.Get())
            ui->OpenUIForm(UIFormAssetNames::UIView_F01_2_SelectSetTarget, MorvexaConfig::UIGroupName);
    });
    bind(fitnessRankingButton, [](MypageF01& me) { me.PushAndOpen(My(UIFormAssetNames::UIView_F02_1_FitnessTimeRanking)); });
    bind(consumebutton, [](MypageF01& me) {
        // The panel travels along as the opened form's user data.
        me.PushAndOpen(My(UIFormAssetNames::UIView_F02_ConsumeDetails), me.historicalData.panel);
    });
    bind(HistoryDataButton, [](MypageF01& me) { me.PushAndOpen(My(UIFormAssetNames::UIView_F02_3_HistoricalData)); });
    bind(SystemNewsButton, [](MypageF01& me) { me.PushAndOpen(My(UIFormAssetNames::UIView_F00_MessageType)); });
    bind(SettingHome, [](MypageF01& me) { me.PushAndOpen(UIFormAssetNames::UIView_E00_SettingHome); });
    bind(mySetPageButton, [](MypageF01& me) { me.PushAndOpen(UIFormAssetNames::UIView_E02_1_PersonalData); });
}

void MypageF01::OnOpen(const std::any& userData) {
    UIViewForm::OnOpen(userData);
    onOpen.Invoke();
}

void MypageF01::InternalSetVisible(bool visible) {
    UIViewForm::InternalSetVisible(visible);
    if (!visible) return;
    BrakmoorExtension::ResetVerticalPosition(scroll.Get());
    Refresh();
    // Refresh reloads the figures and the profile, so the list adapters below this page are
    // redrawn separately. Those not initialised yet are passed over.
    for (auto* list : gameObject()->GetComponentsInChildren<MorvexaOSAListAdapter>(true))
        if (list->IsInitialized()) list->Refresh();
}

void MypageF01::Refresh() {
    engine::Weak<MypageF01> self(this);
    // The reply is stored even if the page has gone meanwhile. On failure the empty handler leaves
    // the stored figures and the labels as they were.
    MorvexaWebAPI::UserInformation(
        [self](const backend::SelectUserSportsInformation& reply) {
            MyPageGlobalData::selectUserSportsInformation = reply;
            if (auto* me = self.Get()) me->SetDatas();
        },
        [](const backend::ResponseData&) {});
    // Does not wait for the request above: name and photo come from the local profile.
    auto* user = GameEntry::UserData.Get();
    if (!user) return;
    SetText(myName, user->GetNickName());
    // No photo: the placeholder stays (an empty address is no request).
    const std::string icon = user->GetUserIcon();
    if (!icon.empty()) BrakmoorExtension::SetWebImage(myPhoto.Get(), icon);
}

void MypageF01::SetDatas() {
    if (!MyPageGlobalData::selectUserSportsInformation) return;
    const auto& d = MyPageGlobalData::selectUserSportsInformation->data;
    SetText(fitnessRanking.rightUP, RankingShow(d.rank));
    // An empty value is shown as 0, matching how RingValue counts it. Other text appears just as
    // the server sent it.
    SetText(fitnessRanking.leftDownValue, d.calorieDay.empty() ? "0" : d.calorieDay);
    SetText(fitnessRanking.rightDownValue, std::to_string(d.weekLoginNum));
    SetText(historicalData.centerNumber, std::to_string(d.calorieAll));
    SetText(historicalData.leftDownValue, std::to_string(d.totalLoginTime));
    SetText(historicalData.centerDownValue, std::to_string(d.totalLoginNum));
    SetText(historicalData.rightDownValue, std::to_string(d.continuousLoginNum));
    // Started after the texts are set, so that the rebuild measures the new strings.
    StartCoroutine(Relayout(fitnessRanking.leftDownValue));
    StartCoroutine(Relayout(fitnessRanking.leftDownUnit));

    auto* user = GameEntry::UserData.Get();
    if (auto* ring = ringChart.Get(); ring && user) {
        // The targets come from the profile, so without a user the ring stays as it was while the
        // texts above are already updated.
        const float value = RingValue(d.weekLoginNum, d.calorieDay, user->GetTargetWeek(), user->GetTargetCalories());
        ring->UpdateData(0, 0, 0, value);
        ring->UpdateData(0, 0, 1, 100);
        ring->AnimationFadeIn();
    }
}

// The weak reference is taken by value so that it lives in the coroutine across the wait.
engine::Routine MypageF01::Relayout(engine::Weak<engine::Text> text) {
    auto* t = text.Get();
    if (!t) co_return;
    // The unit follows the number's new width once the layout has run.
    auto* parentRect = dynamic_cast<engine::RectTransform*>(t->gameObject()->transform()->parent());
    engine::LayoutRebuilder::ForceRebuildLayoutImmediate(parentRect ? parentRect : t->rectTransform());
    // The text is switched off for one frame and on again. `t` must not be used past the wait,
    // since the object may be destroyed by then; hence the second lookup.
    t->gameObject()->SetActive(false);
    co_await engine::WaitFrame();
    if (auto* again = text.Get()) again->gameObject()->SetActive(true);
}

void MypageF01::OnButtonClickMessage(const engine::UIButtonMessage& msg) {
    UIViewForm::OnButtonClickMessage(msg);
    ButtonJumpUtility::GoToCourseDetial(msg, this);
    if (msg.ButtonName == "share") GameEntry::SharePictureByUserData();
}
