/*
 * Fills the pages that show one workout: its result, its exercise intensity and its comparison
 * charts. Each page takes a LogListItem as its open argument, requests figures by the item's uuid
 * and writes the reply into charts and labels when it arrives. The result page keeps its item and
 * hands it to the other two when their buttons are tapped. A reply or picture can come after its
 * page is gone, so the callbacks hold weak pointers and check them first.
 */
#include "account/records/SettlementPages.h"

#include "account/records/RecordFigures.h"
#include "backend/api/MorvexaWebAPI.h"
#include "backend/cache/WebTextureManager.h"
#include "engine/canvas/Sprite.h"
#include "engine/core/Log.h"
#include "pose/core/EngineUtils.h"
#include "services/userdata/UserDataConfigComponent.h"
#include "shell/BrakmoorTool.h"
#include "shell/GameEntry.h"
#include "shell/UIFormAssetNames.h"

namespace {

using namespace record_figures;

// Prefers the user data component's text and falls back to the general lookup while there is no
// such component.
std::string Localization(const std::string& key) {
    auto* user = GameEntry::UserData.Get();
    return user ? user->GetLocalization(key) : GameEntry::GetLocalText(key);
}

// The pointer form of any_cast gives null for an empty or differently typed argument instead of
// throwing. The result points into data, so a caller that needs the item later has to copy it.
const backend::LogListItem* ItemOf(const std::any& data) { return std::any_cast<backend::LogListItem>(&data); }

// Writes the pair into one data point, the first number as dimension 0 and the second as dimension
// 1. A chart that no longer exists is skipped.
void SetRing(const engine::Weak<charts::RingChart>& weak, Ring ring) {
    auto* chart = weak.Get();
    if (!chart) return;
    chart->UpdateData(0, 0, 0, ring.first);
    chart->UpdateData(0, 0, 1, ring.second);
    chart->AnimationFadeIn();
}

void SetText(const engine::Weak<engine::Text>& weak, const std::string& text) {
    if (auto* t = weak.Get()) t->set_text(text);
}

}  // namespace

void F02_4_PlayMode::SetData(const std::string& playStyle) {
    // A style other than these four leaves the key empty, and the label is then cleared so that it
    // doesn't keep the mode of an earlier workout.
    std::string key;
    if (playStyle == "0") key = "NormalMode";
    else if (playStyle == "1") key = "SmartMode";
    else if (playStyle == "2") key = "ARMode";
    else if (playStyle == "3") key = "Online Battle";
    SetText(text, key.empty() ? std::string() : Localization(key));
}

void F02_4_PlayCount::SetData(const std::string& count) {
    // The count stands between two localised pieces, so a language can put words before it, after
    // it or on both sides.
    SetText(text, GameEntry::GetLocalText("times1") + count + GameEntry::GetLocalText("times2"));
}

// ---- result page ----

void F02_4_0_NormalModeSettlement::OnInit(const std::any& userData) {
    engine::Weak<F02_4_0_NormalModeSettlement> self(this);
    // The listener reads logListItem at the moment of the tap, not when it is bound. One binding
    // therefore serves each workout the page shows later, and the opened page gets its own copy of
    // the item.
    auto bind = [self](engine::Button* button, const std::string& asset) {
        if (!button) return;
        button->onClick.AddListener([self, asset] {
            if (auto* me = self.Get()) me->PushAndOpen(asset, std::any(me->logListItem));
        });
    };
    bind(strengthButton.Get(), UIFormAssetNames::GetAssetBundleNameMy(UIFormAssetNames::UIView_F02_4_2_ExerciseIntensityAnalysis));
    bind(historyButton.Get(), UIFormAssetNames::GetAssetBundleNameMy(UIFormAssetNames::UIView_F02_4_3_HistoricalDataAnalysis));
    UIViewForm::OnInit(userData);
}

void F02_4_0_NormalModeSettlement::OnOpen(const std::any& userData) {
    UIViewForm::OnOpen(userData);
    // Stored before anything else, as the mode, the request and the labels below read it from the
    // member. An argument of another type leaves the earlier item in place.
    if (const auto* item = ItemOf(userData)) logListItem = *item;
    const std::string& style = logListItem.playStyle;
    // Only the four known one-character styles are turned into a Mode, for example '2' - '0' = 2,
    // so the enum's values must match the style numbers. Another style leaves the panels as they
    // are.
    if (style == "0" || style == "1" || style == "2" || style == "3") SelectMode(static_cast<Mode>(style[0] - '0'));
    SetData(logListItem);
    // The user.
    auto* user = GameEntry::UserData.Get();
    SetText(myName, user ? user->GetNickName() : std::string());
    if (user && myPhoto.Get())
        WebTextureManager::GetSprite(user->GetUserIcon(), [photo = myPhoto](std::shared_ptr<engine::Sprite> sprite) {
            // The picture may arrive late or not at all. The callback holds only the weak photo,
            // and a null sprite leaves the present picture.
            if (auto* img = photo.Get(); img && sprite) img->set_sprite(sprite);
        });
    // The title.
    SetText(playTime, logListItem.createdTime);
    if (auto* mode = playMode.Get()) mode->SetData(style);
    // Bound once; the tap reads the workout shown then.
    if (!leaderboardBound_) {
        // OnOpen can run again for the same page, and without this flag each run would add one
        // more listener, so that a single tap would open the leaderboard several times.
        leaderboardBound_ = true;
        if (auto* b = smartMode.LeftButton.Get())
            b->onClick.AddListener([self = engine::Weak<F02_4_0_NormalModeSettlement>(this)] {
                if (auto* me = self.Get())
                    me->PushAndOpen(UIFormAssetNames::UIView_F02_4_1_ScoreLeaderboard, std::any(me->logListItem.uuid));
            });
    }
}

// Smart and online battle share the smart panel, and the other modes get the normal one. The
// history button is for smart mode alone, while the strength button is missing only in online
// battle.
void F02_4_0_NormalModeSettlement::SelectMode(Mode mode) {
    const bool smart = mode == Mode::smartMode || mode == Mode::OnlineBattleMode;
    if (auto* go = normalModelParent.Get()) go->SetActive(!smart);
    if (auto* go = smartModelParent.Get()) go->SetActive(smart);
    if (auto* b = strengthButton.Get()) b->gameObject()->SetActive(mode != Mode::OnlineBattleMode);
    if (auto* b = historyButton.Get()) b->gameObject()->SetActive(mode == Mode::smartMode);
}

void F02_4_0_NormalModeSettlement::SetData(const backend::LogListItem& item) {
    // The figures on the page stay as they were until the reply reaches Fill.
    engine::Weak<F02_4_0_NormalModeSettlement> self(this);
    MorvexaWebAPI::SelectSettlement(
        item.uuid,
        [self](const backend::SelectSettlement& reply) {
            if (auto* me = self.Get()) me->Fill(reply.data);
        },
        nullptr);
}

void F02_4_0_NormalModeSettlement::Fill(const backend::SelectSettlementData& d) {
    ++settlementReplies;
    // Both are passed to the food lookup and read right after it, so they have to be set by the
    // time that call returns. Only the sprite may come later, through the callback.
    int count = 0;
    std::string food;
    engine::Weak<F02_4_0_NormalModeSettlement> self(this);
    // The callback captures nothing of the count: it only places the picture.
    Brakmoor::Tool::Calories2FoodSprite(Integer(d.calorieVideo), count, food,
                                        [self](std::shared_ptr<engine::Sprite> sprite) {
                                            auto* me = self.Get();
                                            if (!me) return;
                                            for (auto* icon : {me->normalMode.calorieFoodIcon.Get(),
                                                               me->smartMode.calorieFoodIcon.Get()})
                                                if (icon) {
                                                    icon->set_sprite(sprite);
                                                    // White at full alpha shows the sprite in its own
                                                    // colours, even on an icon that was kept clear until
                                                    // now.
                                                    icon->set_color(engine::Color(1, 1, 1, 1));
                                                }
                                        });
    const std::string equivalent = JoinWords({Localization("Equivalent to"), std::to_string(count), Localization(food)});
    const std::string duration = Duration(d.playTime);
    // The smart panel is also a NormalMode, so one loop writes the shared figures to both. The
    // hidden panel is filled too, which makes the result independent of the mode selected.
    for (NormalMode* panel : {&normalMode, static_cast<NormalMode*>(&smartMode)}) {
        SetText(panel->k, d.calorieVideo);
        SetText(panel->time, duration);
        SetText(panel->calorieFood, equivalent);
    }
    SetText(smartMode.ScoreNumber, d.totalScore);
    SetText(smartMode.Left, d.rank);
    SetText(totalName, d.courseName);
    SetRing(smartMode.LeftDowm, CompletionRing(d.isComplete));
    SetRing(smartMode.middleDown, AmountRing(d.amountExercise));
    SetRing(smartMode.rightDown, AccuracyRing(d.accuracyScore));
    if (auto* plays = playCount.Get()) plays->SetData(d.playCount);
}

std::string F02_4_0_NormalModeSettlement::ShareKey(const std::string& playStyle) {
    // The qualification is needed: inside the class the plain name finds this method, which would
    // then call itself without end.
    shareKey = record_figures::ShareKey(playStyle);
    if (shareKey.empty()) engine::Log::Error("shareKey is null");
    return shareKey;
}

// The base class sees every message first. Only the button named "share" is handled here, with the
// key chosen from the style of the workout on show.
void F02_4_0_NormalModeSettlement::OnButtonClickMessage(const engine::UIButtonMessage& msg) {
    UIViewForm::OnButtonClickMessage(msg);
    if (msg.ButtonName != "share") return;
    const std::string key = ShareKey(logListItem.playStyle);
    GameEntry::SharePictureBySettleIntelligentModelData(logListItem.uuid, key);
    engine::Log::Info("share:" + key);
}

// ---- intensity page ----

void F02_4_2_ExerciseIntensityAnalysis::OnOpen(const std::any& userData) {
    UIViewForm::OnOpen(userData);
    const auto* item = ItemOf(userData);
    // Without an item a default one is used, so the page doesn't go on with the workout of an
    // earlier opening.
    GetData(item ? *item : backend::LogListItem{});
}

// The flag works the opposite way to the name: true shows the objects in notHeartData, which stand
// for a workout without heart data.
void F02_4_2_ExerciseIntensityAnalysis::HeartDataActive(bool active) {
    for (auto& w : notHeartData)
        if (auto* go = w.Get()) go->SetActive(active);
}

void F02_4_2_ExerciseIntensityAnalysis::GetData(const backend::LogListItem& item) {
    // Hidden again for each request, since an earlier workout without heart data may have left
    // them showing.
    HeartDataActive(false);
    engine::Weak<F02_4_2_ExerciseIntensityAnalysis> self(this);
    MorvexaWebAPI::SelectExerciseIntensity(
        item.uuid,
        [self](const backend::SelectExerciseIntensity& reply) {
            auto* me = self.Get();
            if (!me) return;
            ++me->replies;
            // The reply has to be stored before the three setters run, as they take their input
            // from datas.
            me->datas = reply;
            me->SetIntensityZone();
            me->SetHeratLine();
            me->SetHeartPercentage();
            const std::string& avg = reply.data.exerciseAverage;
            // The test is on the text: an empty average or exactly "0" counts as no heart data.
            if (avg.empty() || avg == "0") me->HeartDataActive(true);
        },
        nullptr);
}

void F02_4_2_ExerciseIntensityAnalysis::SetIntensityZone() {
    auto* chart = heartZone.Get();
    if (!chart) return;
    const auto& d = datas.data;
    const std::string stages[] = {d.exerciseStage1, d.exerciseStage2, d.exerciseStage3, d.exerciseStage4,
                                  d.exerciseStage5};
    // The five points are overwritten in place without clearing the chart, so all five are written
    // for each reply.
    for (int i = 0; i < 5; ++i) chart->UpdateData(0, i, 0, ZoneValue(stages[i]));
    chart->AnimationFadeIn();
}

void F02_4_2_ExerciseIntensityAnalysis::SetHeratLine() {
    auto* chart = heartLine.Get();
    if (!chart) return;
    // AddData appends, so without this the points of an earlier reply would stay in front of the
    // new ones. Each entry then adds one value and one axis label, which keeps the two in step.
    chart->ClearData();
    for (const auto& [key, value] : NumberMap(datas.data.heartPointLog.heartNumMap)) {
        chart->AddData(0, value);
        chart->AddXAxisData(key);
    }
    chart->AnimationFadeIn();
}

void F02_4_2_ExerciseIntensityAnalysis::SetHeartPercentage() {
    auto* user = GameEntry::UserData.Get();
    // Without a user the maximum is worked out for age 0.
    const double ageMax = Morvexa::EngineUtils::MaxHeartRate(user ? user->GetAge() : 0);
    const auto h = HeartPercentage(datas.data.exerciseMax, datas.data.exerciseAverage, ageMax);
    // Both rings get the same second number, h.top, so the maximum and the average are drawn on
    // one scale.
    SetRing(heartPercentageMax, {h.max, h.top});
    SetRing(heartPercentageAvg, {h.avg, h.top});
    SetText(maxHeart, h.maxText);
    SetText(avgHeart, h.avgText);
    SetText(maxHeartPercentage, h.maxPercent);
    SetText(avgHeartPercentage, h.avgPercent);
}

// ---- comparison page ----

void F02_4_3_HistoricalDataAnalysis::OnOpen(const std::any& userData) {
    const auto* item = ItemOf(userData);
    // Without an item the request is made with an empty uuid.
    GetData(item ? item->uuid : std::string());
    UIViewForm::OnOpen(userData);
}

void F02_4_3_HistoricalDataAnalysis::GetData(const std::string& videoPlayUuid) {
    engine::Weak<F02_4_3_HistoricalDataAnalysis> self(this);
    MorvexaWebAPI::SelectHistoricalData(
        videoPlayUuid,
        [self](const backend::selectHistoricalData& reply) {
            auto* me = self.Get();
            if (!me) return;
            ++me->replies;
            // Stored first, as the four setters below read datas and not the reply.
            me->datas = reply;
            me->SetScoreComparison();
            me->SetAccuracyComparison();
            me->SetConsumptionComparison();
            me->SetHeartRateCurveComparison();
        },
        nullptr);
}

void F02_4_3_HistoricalDataAnalysis::SetScoreComparison() {
    auto* chart = scoreComparison.Get();
    if (!chart) return;
    const auto& m = datas.data.scorePiecewiseMap;
    const std::string stages[] = {m.exerciseStage1, m.exerciseStage2, m.exerciseStage3, m.exerciseStage4,
                                  m.exerciseStage5};
    // An empty stage becomes a zero before it is parsed, so each of the five points gets a number.
    for (int i = 0; i < 5; ++i) chart->UpdateData(0, i, 0, Number(Brakmoor::Tool::EmptyStringToZeroNumber(stages[i])));
    chart->AnimationFadeIn();
}

// Each legend shows while its source has data: a legend hidden for one
// workout comes back for the next one that has it.
void F02_4_3_HistoricalDataAnalysis::SetAccuracyComparison() {
    auto* chart = accuracyComparison.Get();
    if (!chart) return;
    chart->ClearData();
    const auto& d = datas.data;
    // Each row ties a source to its series and legend. The series number decides where the values
    // go, not the order of the rows, which is 0, 2, 1.
    const struct {
        const std::string& info;
        int serie;
        engine::GameObject* legend;
    } sources[] = {{d.accuracyUserVideoLog.info, 0, t0.Get()},
                   {d.accuracyUserLog.info, 2, t2.Get()},
                   {d.accuracyVideoLog.info, 1, t1.Get()}};
    for (const auto& s : sources) {
        const auto members = NumberMap(s.info);
        for (const auto& [key, value] : members) chart->AddData(s.serie, value);
        // A source with three readings adds three points and shows its legend, and one with none
        // adds nothing and hides it.
        if (s.legend) s.legend->SetActive(!members.empty());
    }
    chart->AnimationFadeIn();
}

void F02_4_3_HistoricalDataAnalysis::SetConsumptionComparison() {
    auto* chart = consumptionComparison.Get();
    if (!chart) return;
    // The position in this array is the index of the data point in series 0.
    const int values[] = {datas.data.calorieScore1, datas.data.calorieScore2, datas.data.calorieScore3};
    for (int i = 0; i < 3; ++i) {
        engine::Log::Info("i" + std::to_string(i + 1) + std::to_string(values[i]));
        if (values[i] != 0) chart->UpdateData(0, i, 0, values[i]);
    }
    chart->AnimationFadeIn();
}

void F02_4_3_HistoricalDataAnalysis::SetHeartRateCurveComparison() {
    auto* chart = heartRateCurveComparison.Get();
    if (!chart) return;
    chart->ClearData();
    const auto& d = datas.data;
    // The position in this array is the series number, so reordering it would swap the curves.
    // Pointers avoid copying the texts.
    const std::string* maps[] = {&d.heartPointLog.heartNumMap, &d.heartVideoPointLog.heartNumMap,
                                 &d.tmorvexaHeartUserPointLog.heartNumMap};
    for (int s = 0; s < 3; ++s)
        for (const auto& [key, value] : NumberMap(*maps[s])) chart->AddData(s, value);
    // The animation starts once, after all three curves are in.
    chart->AnimationFadeIn();
}
