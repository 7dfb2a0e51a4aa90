/*
 * Drives two record pages fed by web requests: a calorie page with a year's chart, a label filter
 * and sortable workout rows, and a history page with a year's workouts and totals. Opening the
 * calorie page loads a food picture, whose completion or failure leads to the chart and label
 * requests; a reveal, a label tap or a chart tap requests rows. The page's uuid carries the chosen
 * label between requests, and timeDic links a chart day to its time span. Replies arrive later, so
 * the callbacks hold weak handles and stop when their page is gone.
 */
#include "account/records/RecordPages.h"

#include <algorithm>
#include <ctime>

#include "account/records/RecordFigures.h"
#include "backend/api/MorvexaWebAPI.h"
#include "engine/canvas/Input.h"
#include "engine/canvas/Layout.h"
#include "engine/canvas/LayoutGroup.h"
#include "engine/canvas/RectTransform.h"
#include "engine/core/Log.h"
#include "engine/core/Routine.h"
#include "engine/core/Templates.h"
#include "services/userdata/UserDataConfigComponent.h"
#include "shell/BrakmoorTool.h"
#include "shell/GameEntry.h"
#include "shell/UIFormAssetNames.h"
#include "shell/helpers/MorvexaExtension.h"
#include "ui/behaviours/Toggles.h"
#include "ui/theme/PageKit.h"

namespace {

using engine::GameObject;
using namespace std::chrono;

std::string L(const std::string& key) { return GameEntry::GetLocalText(key); }
// Asks the user data component first and falls back to the plain local text when that component is
// absent.
std::string Localization(const std::string& key) {
    auto* user = GameEntry::UserData.Get();
    return user ? user->GetLocalization(key) : L(key);
}

const std::string kSettlement = UIFormAssetNames::UIView_F02_4_DataSettlement;

}  // namespace

// ---- clock ----

RecordClock::DateTime RecordClock::Now() {
    if (Override) return Override();
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    // The UTC offset is added so that the count of seconds reads as local wall time: at UTC+8,
    // tm_gmtoff adds 28800.
    return DateTime(seconds(static_cast<int64_t>(t) + local.tm_gmtoff));
}

RecordClock::DateTime RecordClock::MinusYears(DateTime t, int years) {
    // The calendar day and the time of day are split, because years can be subtracted from a
    // calendar date but not from a count of seconds. The time of day is added back at the end.
    const auto day = floor<days>(t);
    year_month_day ymd{day};
    year_month_day back = ymd - std::chrono::years(years);
    // One year before 29 February 2024 is 29 February 2023, which does not exist, so the month's
    // last day, the 28th, is used.
    if (!back.ok()) back = back.year() / back.month() / last;  // 29 February
    return local_days(back) + (t - day);
}

RecordClock::DateTime RecordClock::MinusDays(DateTime t, int count) { return t - days(count); }

std::string RecordClock::Text(DateTime t) { return Brakmoor::Tool::FormatDate(t, "yyyy-MM-dd HH:mm:ss"); }

// ---- MyDetails ----

const std::string MyDetails::kTemplate = "Assets/_Brakmoor/Prefab/My/Item/MyDetails.prefab";

void MyDetails::set_logListItem(const backend::LogListItem& item) {
    logListItem_ = item;
    if (auto* t = Data.Get()) t->set_text(item.createdTime);
    if (auto* t = K.Get()) t->set_text(item.calorieVideo);
    if (auto* t = Time.Get()) t->set_text(std::to_string(item.playTime));
    if (auto* t = Total.Get()) t->set_text(item.videoName);
    auto* tag = smartModeParent.Get();
    // Two styles carry a tag, "1" and "3". For others the tag is hidden explicitly, so a row that
    // is filled again does not keep the tag of its previous workout.
    if (item.playStyle == "1" || item.playStyle == "3") {
        if (auto* t = smartMode.Get()) t->set_text(Localization(item.playStyle == "1" ? "SmartMode" : "Online Battle"));
        if (tag) tag->SetActive(true);
    } else if (tag) {
        tag->SetActive(false);
    }
    MorvexaExtension::RefreshLayout(gameObject());
}

void MyDetails::DestorySelf() { GameObject::Destroy(gameObject()); }

// ---- SelectChildComponent ----

const std::string SelectChildComponent::kTemplate = "Assets/_Brakmoor/Prefab/My/Item/SelectChild.prefab";

void SelectChildComponent::Start() {
    // A second Start must not add a second listener, or one tap would send its requests twice.
    if (bound_) return;
    bound_ = true;
    if (auto* b = btn.Get())
        b->onClick.AddListener([self = engine::Weak<SelectChildComponent>(this)] {
            if (auto* me = self.Get()) me->OnTap();
        });
}

void SelectChildComponent::OnTap() {
    auto* page = f02_Consume.Get();
    if (!page) return;
    const auto now = RecordClock::Now();
    page->ShowRowsData(RecordClock::MinusYears(now, 1), now, "day", courseLabel.uuid);
    // Stored on the page so that later reveals and chart taps keep the chosen label. The chart
    // covers a year, but the rows requested next cover seven days.
    page->uuid = courseLabel.uuid;
    page->GetUserPlayLog(RecordClock::MinusDays(now, 7), now, page->uuid);
}

void SelectChildComponent::DestorySelf() { GameObject::Destroy(gameObject()); }

// ---- F02_ConsumeDetails ----

void F02_ConsumeDetails::OnInit(const std::any& userData) {
    UIViewForm::OnInit(userData);
    if (auto* s = sliderTK.Get())
        s->onValueChanged.AddListener([self = engine::Weak<F02_ConsumeDetails>(this)](float v) {
            if (auto* me = self.Get()) me->SortTimeAndK(v);
        });
}

std::string F02_ConsumeDetails::CenterNumberOf(const std::any& userData) {
    // The pointer form of any_cast returns null on a type mismatch instead of throwing, so the
    // accepted types can be tried in turn. Opening data of another type, or a panel without the
    // named text, ends as an empty text.
    if (const auto* text = std::any_cast<std::string>(&userData)) return *text;
    const GameObject* panel = nullptr;
    if (const auto* go = std::any_cast<GameObject*>(&userData)) panel = *go;
    else if (const auto* weak = std::any_cast<engine::Weak<GameObject>>(&userData)) panel = weak->Get();
    if (!panel) return {};
    for (auto* text : panel->GetComponentsInChildren<engine::Text>(true))
        if (text->gameObject()->name() == "centerNumber") return text->text();
    return {};
}

void F02_ConsumeDetails::OnOpen(const std::any& userData) {
    UIViewForm::OnOpen(userData);
    const std::string all = CenterNumberOf(userData);
    if (auto* t = grandTotal.center.Get()) t->set_text(all);
    // Count and name are known at the call, the picture later; the chart and
    // the labels follow the picture, and a picture that does not load must
    // not cost the page its chart.
    auto food = std::make_shared<std::pair<int, std::string>>();
    // The pair is shared because the callbacks outlive this call: done holds a copy of the
    // pointer, so count and name are still there when the picture arrives.
    engine::Weak<F02_ConsumeDetails> self(this);
    auto done = [self, food](std::shared_ptr<engine::Sprite> sprite) {
        auto* me = self.Get();
        if (!me) return;
        if (auto* img = me->grandTotal.foodImg.Get(); img && sprite) {
            img->set_sprite(sprite);
            img->set_color(engine::Color(1, 1, 1, 1));
        }
        if (auto* t = me->grandTotal.centerDown.Get())
            t->set_text(Localization("Equivalent to") + " " + std::to_string(food->first) + " " + L(food->second));
        me->Init();
    };
    // The total is truncated to a whole number, so "1234.5" asks for 1234 and an empty or
    // unreadable total asks for 0.
    Brakmoor::Tool::Calories2FoodSprite(record_figures::Integer(all), food->first, food->second, done,
                                        [done](const std::string& error) {
                                            engine::Log::Warning("food picture not loaded: " + error);
                                            // The failure path runs the same completion without a
                                            // sprite: the image stays as it was, while the label
                                            // is set and Init runs.
                                            done(nullptr);
                                        });
}

// Runs once for each completed picture request, so again when the page is reopened. It starts with
// an empty label, which leaves the chart unfiltered by the page, and requests no rows.
void F02_ConsumeDetails::Init() {
    const auto now = RecordClock::Now();
    ShowRowsData(RecordClock::MinusYears(now, 1), now, "day", "");
    GetChartField();
    if (auto* chart = lineChart.Get())
        chart->onPointClick = [self = engine::Weak<F02_ConsumeDetails>(this)](engine::PointerEventData&,
                                                                             const std::string& label) {
            if (auto* me = self.Get()) me->OnClick(label);
        };
}

// Requests the last seven days of rows for the label in uuid, so the filter chosen earlier still
// applies when the page is shown again.
void F02_ConsumeDetails::OnReveal() {
    UIViewForm::OnReveal();
    const auto now = RecordClock::Now();
    GetUserPlayLog(RecordClock::MinusDays(now, 7), now, uuid);
}

void F02_ConsumeDetails::OnUpdate(float elapseSeconds, float realElapseSeconds) {
    UIViewForm::OnUpdate(elapseSeconds, realElapseSeconds);
    if (engine::Input::GetKeyDown(engine::KeyCode::B))
        if (auto* bar = selectParent.Get()) MorvexaExtension::RefreshLayout(bar);
}

void F02_ConsumeDetails::GetUserPlayLog(DateTime start, DateTime end, const std::string& labelUuid) {
    engine::Weak<F02_ConsumeDetails> self(this);
    MorvexaWebAPI::SelectUserPlayLog(
        RecordClock::Text(start), RecordClock::Text(end), labelUuid,
        [self](const backend::SelectUserPlayLog& reply) {
            auto* me = self.Get();
            if (!me) return;
            ++me->playLogReplies;
            // Returning before the rows are rebuilt is what keeps them; the reply has already been
            // counted.
            if (reply.data.logList.empty()) return;  // the previous window's rows stay
            me->InsTimeAndK_Data(reply.data);
            // New rows stand in the order of the reply, so the slider's current choice is applied
            // to them again.
            if (auto* s = me->sliderTK.Get()) me->SortTimeAndK(s->value());
        },
        nullptr);
}

void F02_ConsumeDetails::ShowRowsData(DateTime start, DateTime end, const std::string& type,
                                      const std::string& labelUuid) {
    engine::Weak<F02_ConsumeDetails> self(this);
    // The window is captured along with the page, so ShowChart builds its days over the same span
    // that was requested.
    MorvexaWebAPI::GetRowsData(start, end, type, labelUuid, [self, start, end](std::vector<backend::RowsItem> rows) {
        if (auto* me = self.Get()) me->ShowChart(start, end, std::move(rows));
    });
}

void F02_ConsumeDetails::ShowChart(DateTime start, DateTime end, std::vector<backend::RowsItem> rows) {
    ++chartReplies;
    // Rebuilt for each reply, so that a chart tap does not find a span from the previous label. If
    // two rows share a createdTime, the later one wins.
    timeDic.clear();
    for (const auto& r : rows) timeDic[r.createdTime] = {r.startTime, r.endTime};
    // Must come before the rows are moved into rowsItems, since it reads them.
    auto buckets = Brakmoor::Tool::CreateRowsData(rows, start, end, "day", "yyyy-MM-dd");
    rowsItems = std::move(rows);
    auto* chart = lineChart.Get();
    if (!chart) return;
    // The old axis and points go first; otherwise the new days would be appended to those of the
    // previous reply.
    chart->ClearData();
    for (const auto& b : buckets) {
        chart->AddXAxisData(b.createdTime);
        chart->AddData(0, b.totalCalorie);
    }
    chart->AnimationFadeIn();
    // With no days, both captions are emptied rather than left showing the previous window.
    if (auto* t = firstDay.Get()) t->set_text(buckets.empty() ? "" : buckets.front().createdTime);
    if (auto* t = lastDay.Get()) t->set_text(buckets.empty() ? "" : buckets.back().createdTime);
}

void F02_ConsumeDetails::GetChartField() {
    engine::Weak<F02_ConsumeDetails> self(this);
    MorvexaWebAPI::GetCourseLabelTargetList([self](const backend::CourseLabelTargetList& reply) {
        auto* me = self.Get();
        if (!me) return;
        ++me->labelReplies;
        me->CreateChartField(reply.data);
        me->RebuildLabelBar();
    });
}

// Lays the bar out at once and again a frame later, by which time buttons destroyed or created in
// this frame have had a chance to settle.
void F02_ConsumeDetails::RebuildLabelBar() {
    auto* bar = selectParent.Get();
    if (!bar) return;
    MorvexaExtension::RefreshLayout(bar);
    engine::Weak<GameObject> weak(bar);
    // The handle is passed as a parameter, not captured: the coroutine keeps its own copy of
    // parameters, while captures would live in the lambda object, which is gone after this
    // statement. The bar is looked up again after the wait, as it may have been destroyed
    // meanwhile.
    StartCoroutine([](engine::Weak<GameObject> target) -> engine::Routine {
        co_await engine::WaitFrame();
        if (auto* go = target.Get()) MorvexaExtension::RefreshLayout(go);
    }(weak));
}

void F02_ConsumeDetails::OnClick(const std::string& label) {
    if (auto* t = tappedDay.Get()) t->set_text(label);
    auto it = timeDic.find(label);
    // A charted day without a matching row has no span, so the tap changes the caption but leaves
    // the rows alone.
    if (it == timeDic.end()) return;
    GetUserPlayLog(it->second.startTime, it->second.endTime, uuid);
}

void F02_ConsumeDetails::SortTimeAndK(float value) {
    // The cast drops the fraction: 0.9 still sorts by time, and 1 sorts by calories. Values that
    // truncate to another number leave the order as it is.
    const int v = static_cast<int>(value);
    if (v == 1) SortK();
    else if (v == 0) SortT();
}

void F02_ConsumeDetails::SortBy(
    const std::function<bool(const backend::LogListItem&, const backend::LogListItem&)>& less) {
    std::vector<MyDetails*> order;
    for (auto& w : myDetailss)
        if (auto* d = w.Get()) order.push_back(d);
    std::stable_sort(order.begin(), order.end(),
                     [&](MyDetails* a, MyDetails* b) { return less(a->logListItem(), b->logListItem()); });
    // Each moved to the top in ascending order: the largest ends up first.
    for (auto* d : order) d->gameObject()->SetAsFirstSibling();
    MarkRowsForLayout();
}

// The row column is laid out once, at this frame's canvas update: a reply
// lays out and sorts its rows in one go, and a hundred rows laid out twice
// cost more than the rest of the page.
void F02_ConsumeDetails::MarkRowsForLayout() {
    if (auto* parent = timkAndK_Parent.Get())
        engine::LayoutRebuilder::MarkLayoutForRebuild(parent->GetComponent<engine::RectTransform>());
}

void F02_ConsumeDetails::SortT() {
    SortBy([](const auto& a, const auto& b) { return a.playTime < b.playTime; });
}

// Compared as text, so "95" sorts after "120".
void F02_ConsumeDetails::SortK() {
    SortBy([](const auto& a, const auto& b) { return a.calorieVideo < b.calorieVideo; });
}

void F02_ConsumeDetails::CreateChartField(const std::vector<backend::CourseLabelTargetListData>& labels) {
    auto* colours = changeColor.Get();
    auto* bar = selectParent.Get();
    if (!colours || !bar) return;
    // Entry 0 is kept, and the rest are removed from the back. When the list starts empty, that
    // entry is the "All" button: after a first run with five labels there are six buttons, and the
    // next run removes five before adding the new ones.
    while (colours->buttons.size() > 1) {
        if (auto* b = colours->buttons.back().Get()) GameObject::Destroy(b->gameObject());
        colours->buttons.pop_back();
    }
    // Builds one button and gives it its page and label, both of which OnTap needs. A template
    // that cannot be built, or has no SelectChildComponent, is skipped, so the list can be shorter
    // than the reply.
    auto add = [&](const backend::CourseLabelTargetListData& label) {
        GameObject* go = engine::Templates::Instantiate(SelectChildComponent::kTemplate, bar);
        if (!go) return;
        go->set_name(label.uuid.empty() ? "All" : "Label_" + label.uuid);
        auto* child = go->GetComponent<SelectChildComponent>();
        if (!child) return;
        child->f02_Consume = this;
        child->courseLabel = label;
        if (auto* t = child->tableText.Get()) t->set_text(label.codeName);
        colours->buttons.push_back(child->btn);
    };
    // Added before the labels so that it comes first, and once per page object: the flag stops a
    // repeated request from adding another.
    if (isFrestCreate) {
        backend::CourseLabelTargetListData all;
        all.codeName = Localization("All");
        all.sort = 1;
        add(all);
        isFrestCreate = false;
    }
    for (const auto& label : labels) add(label);
    // Called last, when the button list is complete, because the loop above and add change that
    // list directly.
    colours->UpdateButtonAction();
}

// Replaces all rows with those of the reply. The old ones are destroyed and their handles cleared
// before the parent is checked, so without a parent the page is left with no rows.
void F02_ConsumeDetails::InsTimeAndK_Data(const backend::SelectUserPlayLogData& data) {
    for (auto& w : myDetailss)
        if (auto* d = w.Get()) d->DestorySelf();
    myDetailss.clear();
    auto* parent = timkAndK_Parent.Get();
    if (!parent) return;
    for (const auto& item : data.logList) {
        GameObject* go = engine::Templates::Instantiate(MyDetails::kTemplate, parent);
        auto* row = go ? go->GetComponent<MyDetails>() : nullptr;
        if (!row) continue;
        row->set_logListItem(item);
        myDetailss.emplace_back(row);
        if (auto* b = row->btn.Get())
            b->onClick.AddListener([self = engine::Weak<F02_ConsumeDetails>(this), item] {
                if (auto* me = self.Get()) me->PushAndOpen(kSettlement, std::any(item));
            });
        if (auto* total = go->FindChild("Total")) {
            MorvexaExtension::RefreshLayout(total);
            if (auto* image = total->FindChild("Image")) MorvexaExtension::RefreshLayout(image);
        }
    }
    // Placed after the loop so that the layout is requested once for the whole set of rows, not
    // once per row.
    RefrishThis();
}

void F02_ConsumeDetails::RefrishThis() {
    RebuildLabelBar();
    MarkRowsForLayout();
}

// ---- history ----

const std::string F02_3_OSAHistorical::kTemplate = "Assets/_Brakmoor/Prefab/My/Item/F02_3_OSAHistorical.prefab";

// A model of another type is ignored, and the row then keeps what it showed before.
void F02_3_OSAHistorical::SetData(const std::any& model, int) {
    const auto* item = std::any_cast<backend::LogListItem>(&model);
    if (!item) return;
    if (auto* d = myDetails.Get()) d->set_logListItem(*item);
}

// Returns a fresh component; the myDetails link of this one is not carried over.
std::unique_ptr<engine::Component> F02_3_OSAHistorical::Clone() const { return std::make_unique<F02_3_OSAHistorical>(); }

void F02_3SelectButtonCtrl::Start() {
    for (auto& w : Btns)
        if (auto* b = w.Get()) b->onClick.AddListener([] {});
}

void F02_3History::OnInit(const std::any& userData) {
    UIViewForm::OnInit(userData);
    if (auto* s = selectButton.Get()) s->selectCount = [](int) {};
}

// Loaded on every open, not once at init: a workout finished since the
// first open shows the next time the page opens.
void F02_3History::OnOpen(const std::any& userData) {
    UIViewForm::OnOpen(userData);
    GetHistory();
}

// Requests one year of workouts with an empty label. The totals and the list come from the same
// reply, so they describe the same window.
void F02_3History::GetHistory() {
    const auto now = RecordClock::Now();
    engine::Weak<F02_3History> self(this);
    MorvexaWebAPI::SelectUserPlayLog(
        RecordClock::Text(RecordClock::MinusYears(now, 1)), RecordClock::Text(now), "",
        [self](const backend::SelectUserPlayLog& reply) {
            auto* me = self.Get();
            if (!me) return;
            ++me->historyReplies;
            // Copied into the page because the list reads its rows from here after the reply is
            // gone.
            me->data = reply;
            if (auto* t = me->time.Get()) t->set_text(std::to_string(reply.data.completeNum));
            if (auto* t = me->cumulative.Get()) t->set_text(std::to_string(reply.data.cumulativeNum));
            if (auto* t = me->consume.Get()) t->set_text(std::to_string(reply.data.totalCalorie));
            me->InitOSA();
        },
        nullptr);
}

// Runs after each reply, once data holds the new workouts. A list that is already initialised is
// reset before it gets its fetch function, so a reopened page starts from the new reply.
void F02_3History::InitOSA() {
    auto* list = osa.Get();
    if (!list) return;
    if (list->IsInitialized()) list->ReSetOSA();
    engine::Weak<F02_3History> self(this);
    list->StartFeach = [self](MorvexaOSAListAdapter::FetchDone done) {
        auto* me = self.Get();
        if (!me) return;
        // Hands over a pointer to the page's own list, not a copy. The page must therefore outlive
        // the list's use of it, and a later reply changes the contents behind the same address.
        done(&me->data.data.logList, true);
    };
}

void F02_3History::OnReveal() {
    UIViewForm::OnReveal();
    // Refreshes the rows already held and sends no request. The check covers a reveal that comes
    // before the list is initialised.
    if (auto* list = osa.Get(); list && list->IsInitialized()) list->Refresh();
}

void F02_3History::OnButtonClickMessage(const engine::UIButtonMessage& msg) {
    UIViewForm::OnButtonClickMessage(msg);
    if (msg.ButtonName == "share") {
        // One reading of the clock serves both ends of the range, so the two dates are a year
        // apart even around midnight.
        const auto now = RecordClock::Now();
        GameEntry::SharePictureByUserHistoryData(Brakmoor::Tool::FormatDate(RecordClock::MinusYears(now, 1), "yyyy-MM-dd"),
                                                 Brakmoor::Tool::FormatDate(now, "yyyy-MM-dd"));
    } else if (msg.ButtonName == "HistoricalData") {
        // The row is found by walking up from the pressed button, so one message name serves all
        // rows. The button must also sit inside a history page, because MyDetails rows are used on
        // the calorie page too.
        auto* go = msg.buttonObject();
        auto* details = go ? go->GetComponentInParent<MyDetails>() : nullptr;
        if (!details || !gameObject() || !go->GetComponentInParent<F02_3History>()) return;
        // The std::any holds its own copy of the workout, so the opened page does not depend on
        // this row, which may be refilled.
        PushAndOpen(kSettlement, std::any(details->logListItem()));
    }
}
