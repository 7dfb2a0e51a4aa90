/*
 * Shows the stored height and weight, lets the user pick new ones on a ruler, and charts the
 * weight history. Stored values are whole millimetres and grams, while the rulers show centimetres
 * and kilograms in tenths, so values are converted when a ruler opens and again when its pick is
 * saved. Opening the page clears the chart, loads the user data and then requests the history,
 * which ShowWeights draws. Callbacks hold the page weakly, as it may be gone before a reply or a
 * pick arrives. The templates must be registered before the page or its pop-ups can be built.
 */
#include "account/settings/HealthData.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "account/settings/HealthUnits.h"
#include "account/settings/PopDialog.h"
#include "backend/api/MorvexaWebAPI.h"
#include "engine/canvas/LayoutGroup.h"
#include "engine/canvas/RectTransform.h"
#include "engine/core/Templates.h"
#include "services/userdata/UserDataConfigComponent.h"
#include "shell/GameEntry.h"
#include "shell/UIFormAssetNames.h"
#include "ui/theme/PageKit.h"

namespace {

using engine::GameObject;

// Looks the text up at the time of the call. The builders call it while building, so they get the
// language in use then.
std::string L(const std::string& key) { return GameEntry::GetLocalText(key); }

// The ruler ranges: 100.0 to 250.0 cm and 20.0 to 200.0 kg.
constexpr int kHeightStart = 1000, kHeightCount = 1501;
// Both ends are counted, in tenths: 200 + 1801 - 1 = 2000 is 200.0 kg, and for height 1000 + 1501
// - 1 = 2500 is 250.0 cm.
constexpr int kWeightStart = 200, kWeightCount = 1801;

}  // namespace

// ---- Pop-up ----

void SelectHeightAndWeightPop::Awake() { BindSave(this, bound_); }

// Serves both rulers, so `height` is in kilograms when the weight is being picked. The new
// callback replaces the one from an earlier opening, so a pick reaches only the latest caller.
void SelectHeightAndWeightPop::SetPopValue(float height, std::function<void(float)> onBtnClick) {
    OnChangeHeight = std::move(onBtnClick);
    if (auto* ruler = SelectHeight.Get()) ruler->SetSstartValue(height);
}

void SelectHeightAndWeightPop::OnSaveBtnClick() {
    auto* ruler = SelectHeight.Get();
    // The pick is handed over first, before the user info is refreshed and the pop-up hidden.
    // Without a ruler or a callback nothing is saved, but the pop-up still closes.
    if (ruler && OnChangeHeight) OnChangeHeight(ruler->GetValue());
    RefreshUserInfo();
    HidePopupOf(this);
}

// ---- Page ----

std::string HealthDataForm::AxisDate(const std::string& date) {
    // "yyyy-MM-dd" with anything after it (a time).
    int y = 0, m = 0, d = 0;
    // With a month and day of 03-07 this gives "3/7", the leading zeros being lost in the numbers.
    // The day is checked against 31 whatever the month; text that is too short or does not parse
    // is returned unchanged.
    if (date.size() >= 10 && std::sscanf(date.c_str(), "%4d-%2d-%2d", &y, &m, &d) == 3 && m >= 1 && m <= 12 && d >= 1 &&
        d <= 31)
        return std::to_string(m) + "/" + std::to_string(d);
    return date;
}

std::string HealthDataForm::ChartTitleText(const backend::UserWeightChange& history) {
    std::string title = L("Weight data sheet");
    const auto& list = history.data;
    // Takes the first and last entries in the order given, without sorting, and shows their dates
    // in full. An empty history leaves the bare title.
    if (list.size() >= 2) title += "(" + list.front().date + " - " + list.back().date + ")";
    if (list.size() == 1) title += "(" + list.front().date + ")";
    return title;
}

void HealthDataForm::OnInit(const std::any& userData) {
    UIViewForm::OnInit(userData);
    if (auto* user = GameEntry::UserData.Get()) {
        if (auto* t = HeightText.Get()) t->set_text(health_units::HeightText(user->GetHeight()));
        if (auto* t = WeightText.Get()) t->set_text(health_units::WeightText(user->GetWeight()));
    }
    // The listeners capture a weak reference, so a click that arrives after the page is destroyed
    // does nothing.
    engine::Weak<HealthDataForm> self(this);
    if (auto* b = HeightBtn.Get())
        b->onClick.AddListener([self] {
            if (auto* me = self.Get()) me->ClickHeight();
        });
    if (auto* b = WeightBtn.Get())
        b->onClick.AddListener([self] {
            if (auto* me = self.Get()) me->ClickWeight();
        });
}

void HealthDataForm::OnOpen(const std::any& userData) {
    UIViewForm::OnOpen(userData);
    RefreshWeightChangeData();
}

void HealthDataForm::ClearChart() {
    if (auto* chart = LineTable.Get()) chart->ClearData();
    // The date labels are separate objects that the chart knows nothing about, so they have to be
    // removed along with its data.
    if (auto* labels = XAxisLabels.Get())
        while (labels->childCount() > 0) GameObject::DestroyImmediate(labels->GetChild(labels->childCount() - 1));
}

void HealthDataForm::RefreshWeightChangeData() {
    ClearChart();
    auto* user = GameEntry::UserData.Get();
    if (!user) return;
    engine::Weak<HealthDataForm> self(this);
    // The history is requested only from the callback of the user data load. Until the reply
    // arrives the chart stays empty.
    user->InitUserData(
        [self] {
            // Checked before the request as well as after it, so a page that is already gone does
            // not start one.
            if (!self.Get()) return;
            MorvexaWebAPI::GetUserWeightChange([self](const backend::UserWeightChange& reply) {
                if (auto* me = self.Get()) me->ShowWeights(reply);
            });
        },
        nullptr);
}

void HealthDataForm::ShowWeights(const backend::UserWeightChange& history) {
    // Cleared again because two refreshes may be under way at once; without this the second reply
    // would add its points to those of the first.
    ClearChart();
    auto* chart = LineTable.Get();
    if (!chart) return;
    double low = 0, high = 0;
    for (size_t i = 0; i < history.data.size(); ++i) {
        // Grams to kilograms: 70300 becomes 70.3.
        const double kg = history.data[i].weight / 1000.0;
        // The first reading seeds both limits. Starting from the zeros above would hold `low` at 0
        // and flatten the line.
        low = i == 0 ? kg : std::min(low, kg);
        high = i == 0 ? kg : std::max(high, kg);
        chart->AddData(0, kg);
        chart->AddXAxisData(AxisDate(history.data[i].date));
    }
    // The line spans the chart from a whole kilogram below the lightest
    // to one above the heaviest, so a change of a few hundred grams shows.
    chart->minValue = std::max(0.0, std::floor(low) - 1);
    // Readings of 70.3 and 71.2 kg give an axis from 69 to 73. An empty history leaves both limits
    // at 0 and gives 0 to 1, so the range is never zero.
    chart->maxValue = std::ceil(high) + 1;
    if (auto* title = ChartTitle.Get()) title->set_text(ChartTitleText(history));
    if (auto* labels = XAxisLabels.Get()) {
        // Labels under the points, as many as fit: every k-th one.
        const int n = static_cast<int>(history.data.size());
        // Rounds n / 6 up, so there are at most six labels: 6 readings give step 1, 7 give step 2
        // (labels 0, 2, 4, 6), and 13 give step 3 (five labels).
        const int step = std::max(1, (n + 5) / 6);
        for (int i = 0; i < n; i += step) {
            auto* label = theme::AddLabel(*labels, "Label" + std::to_string(i), chart->xAxisLabels[static_cast<size_t>(i)],
                                          theme::TextRole::Caption, theme::color::TextSecondary,
                                          engine::TextAnchor::MiddleCenter);
            // The point's x can be used as it is because the label strip has the same width and
            // centre as the chart.
            label->rectTransform()->SetPlacement({0.5f, 0.5f}, {0.5f, 0.5f}, {160, 60}, {chart->PointAt(0, i).x, 0});
        }
    }
    chart->AnimationFadeIn();
}

namespace {

// Opens ruler pop-up `name` at the stored value (`unit` stored units make
// one shown); a pick shows in `text` and is saved converted by `toStored`.
void OpenRuler(HealthDataForm& page, const std::string& name, int stored, double unit, const char* suffix,
               engine::Weak<engine::Text> HealthDataForm::*text, int (*toStored)(float),
               void (UserDataConfigComponent::*save)(int)) {
    // The name must be one that RegisterRulerPop was given, as the pop-up is fetched by it.
    auto* pop = TakePop<SelectHeightAndWeightPop>(name);
    if (!pop) return;
    engine::Weak<HealthDataForm> self(&page);
    // A stored height of 1725 with unit 10 opens the ruler at 172.5. The callback keeps `suffix`
    // as a bare pointer and outlives this call, so it must be a string literal or something as
    // long-lived.
    pop->SetPopValue(static_cast<float>(stored / unit), [self, suffix, text, toStored, save](float v) {
        if (auto* me = self.Get())
            if (auto* t = (me->*text).Get()) t->set_text(health_units::PickedText(v) + suffix);
        // Kept outside the page check: the pick is saved even when the page that opened the ruler
        // is gone.
        if (auto* u = GameEntry::UserData.Get()) (u->*save)(toStored(v));
    });
    // Shown last, when the ruler already stands at the stored value and the callback is in place.
    pop->GetComponent<engine::UIPopup>()->Show();
}

}  // namespace

void HealthDataForm::ClickHeight() {
    // Reads the value at each click, so the ruler opens at what is stored now and not at what it
    // was when the page was made.
    if (auto* user = GameEntry::UserData.Get())
        OpenRuler(*this, "Height", user->GetHeight(), 10, "cm", &HealthDataForm::HeightText,
                  &health_units::CentimetresToMillimetres, &UserDataConfigComponent::SaveHeight);
}

void HealthDataForm::ClickWeight() {
    if (auto* user = GameEntry::UserData.Get())
        OpenRuler(*this, "Weight", user->GetWeight(), 1000, "kg", &HealthDataForm::WeightText,
                  &health_units::KilogramsToGrams, &UserDataConfigComponent::SaveWeight);
}

// ---- Templates ----

namespace {

// A ruler pop-up: the ticks, the picked value above them.
void RegisterRulerPop(const std::string& name, const std::string& titleKey, int start, int count,
                      const std::string& suffix) {
    engine::PopupTemplate pop;
    // Captures by value because the builder runs after this function has returned, when references
    // to its parameters would dangle.
    pop.build = [=](GameObject& root, engine::UIPopup&) {
        auto* behaviour = root.AddComponent<SelectHeightAndWeightPop>();
        GameObject* area = AddPopDialog(root, L(titleKey), behaviour->SaveBtn, {1000, 900});
        auto* value = theme::AddLabel(*area, "Value", "", theme::TextRole::Title, theme::color::Primary,
                                      engine::TextAnchor::MiddleCenter);
        value->rectTransform()->SetPlacement({0, 1}, {1, 1}, {0, 120}, {0, -60});
        auto* rulerGo = GameObject::Create("SelectHeight", area);
        rulerGo->ReplaceTransform<engine::RectTransform>()->SetPlacement({0.5f, 0.5f}, {0.5f, 0.5f}, {900, 260},
                                                                         {0, -60});
        // A tick: a thin bar, with the whole value's label under every tenth.
        auto* tick = GameObject::Create("Tick", rulerGo);
        tick->ReplaceTransform<engine::RectTransform>()->set_sizeDelta({30, 260});
        auto* bar = GameObject::Create("BackgroundImage", tick);
        bar->ReplaceTransform<engine::RectTransform>()->SetPlacement({0.5f, 1}, {0.5f, 1}, {4, 60}, {0, -30});
        bar->AddComponent<engine::Image>();
        auto* label = theme::AddLabel(*tick, "TitleText", "", theme::TextRole::Caption, theme::color::TextSecondary,
                                      engine::TextAnchor::MiddleCenter);
        label->rectTransform()->SetPlacement({0.5f, 0}, {0.5f, 0}, {120, 70}, {0, 60});
        // Only a model for the ruler's ticks, so it is hidden.
        tick->SetActive(false);
        auto* ruler = rulerGo->AddComponent<SelectHeight>();
        ruler->orientation = engine::RecyclingList::Orientation::Horizontal;
        // Equal to the tick's width above, and the two must change together. At 30 per tenth, the
        // 900 wide ruler shows about 3 cm or 3 kg at a time.
        ruler->defaultItemSize = 30;
        ruler->_Params.ItemPrefab = tick;
        ruler->_Params.StartValue = start;
        ruler->_Params.ValueCount = count;
        ruler->_Params.Suffix = suffix;
        ruler->_Params.MidColor = theme::color::Primary;
        ruler->_Params.NomColor = theme::color::TextSecondary;
        // The ruler gets the label above it, which is why that label is built first.
        ruler->_Params.SelectedText = value;
        behaviour->SelectHeight = ruler;
        // The centre mark.
        auto* mark = theme::AddPanel(*area, "Mark", theme::color::Primary, 2, {6, 110});
        mark->rectTransform()->SetPlacement({0.5f, 0.5f}, {0.5f, 0.5f}, {6, 110}, {0, 25});
        // The mark lies over the ruler, so it must let drags through to it.
        mark->raycastTarget = false;
    };
    engine::PopupKit::Register(name, pop);
}

}  // namespace

void RegisterHealthTemplates() {
    engine::Templates::Register(UIFormAssetNames::UIView_E02_3_HealthData, [](GameObject& root) {
        theme::SetUpPage(root);
        theme::AddTitleBar(root, L("Health data"));
        auto* column = theme::AddScrollColumn(root, "List", theme::size::TitleBar + theme::space::M, 0,
                                              theme::space::M).content;
        auto* form = root.AddComponent<HealthDataForm>();
        form->UIDirection = UIDirection::Vertical;
        auto height = theme::AddListRow(*column, "HeightBtn", L("Height"), {}, "height");
        form->HeightBtn = height.button;
        form->HeightText = height.detail;
        auto weight = theme::AddListRow(*column, "WeightBtn", L("Weight"), {}, "monitor_weight");
        form->WeightBtn = weight.button;
        form->WeightText = weight.detail;

        // The chart card: title, the line, the dates under it.
        auto* card = GameObject::Create("Chart", column);
        card->ReplaceTransform<engine::RectTransform>()->set_sizeDelta({0, 760});
        // The scroll column sizes its rows by their layout values, so the card's height is given
        // here too.
        auto* le = card->AddComponent<engine::LayoutElement>();
        le->set_minHeight(760);
        le->set_preferredHeight(760);
        theme::AddPanel(*card, "Bg", theme::color::Surface, theme::radius::Large)->rectTransform()->Stretch(
            theme::space::PageMargin, 0, theme::space::PageMargin, 0);
        auto* title = theme::AddLabel(*card, "Title", L("Weight data sheet"), theme::TextRole::Body,
                                      theme::color::TextPrimary, engine::TextAnchor::MiddleCenter);
        // Two page margins narrower on each side: one for the card's own inset and one as padding
        // inside it.
        title->rectTransform()->SetPlacement({0, 1}, {1, 1}, {-4 * theme::space::PageMargin, 100}, {0, -70});
        form->ChartTitle = title;
        auto* chartGo = GameObject::Create("LineTable", card);
        chartGo->ReplaceTransform<engine::RectTransform>()->SetPlacement({0.5f, 0.5f}, {0.5f, 0.5f}, {760, 440},
                                                                         {0, 0});
        auto* chart = chartGo->AddComponent<charts::LineChart>();
        // Series 0 is the one ShowWeights fills; creating it now lets its colour be set before
        // there is any data.
        chart->EnsureSerie(0).color = theme::color::Primary;
        chart->lineWidth = 5;
        chart->pointSize = 16;
        chart->axisColor = theme::color::Divider;
        // Drags that start on the chart go on to the scrolling column behind it.
        chart->raycastTarget = false;
        form->LineTable = chart;
        auto* labels = GameObject::Create("XAxisLabels", card);
        // Has to keep the chart's width of 760 and its horizontal centre, or the dates would drift
        // away from their points. The chart reaches 220 below the card's centre and this strip
        // begins at 240.
        labels->ReplaceTransform<engine::RectTransform>()->SetPlacement({0.5f, 0.5f}, {0.5f, 0.5f}, {760, 60},
                                                                        {0, -270});
        form->XAxisLabels = labels;
    });
    // The suffix only labels the ruler here; ClickHeight and ClickWeight pass the same one for the
    // page's text, so a change belongs in both places.
    RegisterRulerPop("Height", "Height", kHeightStart, kHeightCount, "cm");
    RegisterRulerPop("Weight", "Weight", kWeightStart, kWeightCount, "kg");
}
