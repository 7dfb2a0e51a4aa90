/*
 * Wheel pickers whose value is whichever row lies at the middle of the viewport. CentredPickerList
 * pads both ends so that the outer rows can get there, finds the middle row and scrolls a given
 * row to it. SelectHeight and AreaPickerAdapter read that row again in each PostUpdate to refresh
 * the shown value and the row colours, so setting a value means starting a scroll, and the value
 * follows as the rows move. MorvexaDateTimePicker combines three such wheels into a date.
 */
#include "ui/lists/Pickers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/canvas/RectTransform.h"
#include "engine/core/App.h"
#include "engine/core/Log.h"

namespace {

template <class T>
T* FindBelow(engine::GameObject* root, const char* path) {
    if (!root) return nullptr;
    engine::GameObject* child = root->FindChild(path);
    return child ? child->GetComponent<T>() : nullptr;
}

// Drops trailing zeros: 64.0 becomes "64" and 170.5 stays "170.5", where F1 always writes one
// decimal.
std::string PlainNumber(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

std::string F1(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}

engine::Color Lerp(engine::Color a, engine::Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

}  // namespace

// --- CentredPickerList ---

void CentredPickerList::OnInitialize() {
    // A viewport of 300 with rows of 60 gives 120 at each end, so the first row covers 120 to 180
    // around the middle at 150. Rows larger than the viewport get no padding.
    const float pad = std::max(0.0f, (ViewportSize() - defaultItemSize) / 2);
    paddingStart = pad;
    paddingEnd = pad;
}

// Null before the list is initialised or while no row is visible; callers must handle that.
engine::BaseItemViewsHolder* CentredPickerList::MiddleHolder() const {
    if (!IsInitialized() || VisibleItemsCount() == 0) return nullptr;
    const double centre = ContentOffset() + ViewportSize() / 2.0;
    engine::BaseItemViewsHolder* best = nullptr;
    double bestDistance = 0;
    for (int i = 0; i < VisibleItemsCount(); ++i) {
        engine::BaseItemViewsHolder* h = GetItemViewsHolder(i);
        const double start = ItemStart(h->ItemIndex);
        const double end = start + ItemSize(h->ItemIndex);
        // Zero when the centre lies within the row, else the gap to its nearer edge, so a centre
        // between two rows still finds one. Exactly on a shared border both rows give 0, and the
        // strict comparison below keeps the earlier one.
        const double distance = centre < start ? start - centre : (centre >= end ? centre - end : 0);
        if (!best || distance < bestDistance) {
            best = h;
            bestDistance = distance;
        }
    }
    return best;
}

void CentredPickerList::CentreOn(int itemIndex, float duration) { SmoothScrollTo(itemIndex, duration, 0.5f, 0.5f); }

// --- SelectHeight ---

std::string SelectHeight::MyParams::GetFloatValue(int index, bool withF1) const {
    // Rows count tenths from StartValue: with 500, row 142 is 642 tenths, which is 64.2.
    const double v = (index + StartValue) / 10.0;
    return withF1 ? F1(v) : PlainNumber(v);
}

void SelectHeight::SelectHeightItemViewsHolder::CollectViews() {
    titleText.Reset(FindBelow<engine::Text>(root(), "TitleText"));
    BackgroundImage.Reset(FindBelow<engine::Image>(root(), "BackgroundImage"));
}

void SelectHeight::Start() {
    CentredPickerList::Start();
    // The rows must exist before SetValue, which scrolls to one of them.
    ResetItems(std::max(0, _Params.ValueCount));
    SetValue(_startValue);
}

float SelectHeight::GetValue() const {
    auto* middle = MiddleHolder();
    // Falls back to the first row's value while there is no middle row.
    return _Params.GetValue(middle ? middle->ItemIndex : 0);
}

void SelectHeight::SetValue(float v) {
    // With no rows the upper bound of the clamp would lie below the lower one, which std::clamp
    // does not allow.
    if (_Params.ValueCount <= 0) return;
    double t = static_cast<double>(v) * 10.0;
    // NaN would pass through the clamp, and converting it to int is undefined; such input, and
    // infinity, selects the first row.
    if (!std::isfinite(t)) t = _Params.StartValue;
    t = std::clamp(t, static_cast<double>(_Params.StartValue),
                   static_cast<double>(_Params.StartValue + _Params.ValueCount - 1));
    // Cut to the tenth below, with the tolerance of a float's last digits:
    // 64.2f is 641.99997 tenths and must land on 642, 170.55 on 1705.
    const int row = static_cast<int>(std::floor(t + 1e-3)) - _Params.StartValue;
    // GetValue reads the row at the middle, so it can return earlier values until this scroll has
    // arrived.
    CentreOn(row, 0.2f);
}

// Only waits; the rows are made in Start from ValueCount.
engine::Routine SelectHeight::RetrieveDataAndUpdate(int /*count*/) { co_await engine::WaitSeconds(0.5f); }

std::unique_ptr<engine::BaseItemViewsHolder> SelectHeight::CreateViewsHolder(int itemIndex) {
    engine::GameObject* prefab = _Params.ItemPrefab.Get();
    if (!prefab) {
        engine::Log::Error("SelectHeight: no row template", "UI");
        return nullptr;
    }
    auto holder = std::make_unique<SelectHeightItemViewsHolder>();
    holder->Init(*prefab, ContentRect(), itemIndex);
    return holder;
}

void SelectHeight::UpdateViewsHolder(engine::BaseItemViewsHolder& holder) {
    auto& row = static_cast<SelectHeightItemViewsHolder&>(holder);
    // Counts from the first row, so the labelled rows are whole units when StartValue is a
    // multiple of ten: from 500, row 20 is labelled "52".
    const bool whole = row.ItemIndex % 10 == 0;
    if (auto* tick = row.BackgroundImage.Get()) tick->transform()->localScale = whole ? engine::Vec3{1, 2, 1} : engine::Vec3{1, 1, 1};
    // The other rows are cleared explicitly, because a reused row may still carry a label; the
    // tick's scale is reset for the same reason.
    if (auto* label = row.titleText.Get()) label->set_text(whole ? _Params.GetFloatValue(row.ItemIndex, false) : "");
}

void SelectHeight::PostUpdate() {
    auto* middle = MiddleHolder();
    if (!middle) return;
    if (auto* text = _Params.SelectedText.Get()) text->set_text(F1(_Params.GetValue(middle->ItemIndex)) + _Params.Suffix);
    // Colours all visible rows, not just the new middle one, so the row that left the middle loses
    // its highlight.
    for (int i = 0; i < VisibleItemsCount(); ++i) {
        auto* row = static_cast<SelectHeightItemViewsHolder*>(GetItemViewsHolder(i));
        if (auto* tick = row->BackgroundImage.Get()) tick->set_color(row == middle ? _Params.MidColor : _Params.NomColor);
    }
}

// --- AreaPickerAdapter ---

void AreaPickerAdapter::MyItemViewsHolder1::CollectViews() {
    engine::GameObject* go = root();
    if (!go) return;
    background.Reset(go->GetComponent<engine::Image>());
    titleText.Reset(go->GetComponentInChildren<engine::Text>(true));
}

void AreaPickerAdapter::SetTexts(std::vector<std::string> texts) {
    // Made on first use; later calls replace the texts in the same helper.
    if (!Data) Data = std::make_unique<engine::SimpleDataHelper<std::string>>(*this);
    Data->ResetItems(std::move(texts));
}

// Changes only the number of rows, never below four, and leaves the texts alone: a count of 2
// gives four rows.
void AreaPickerAdapter::ChangeItemsCountWithChecks(int newCount) { ResetItems(std::max(4, newCount)); }

std::unique_ptr<engine::BaseItemViewsHolder> AreaPickerAdapter::CreateViewsHolder(int itemIndex) {
    engine::GameObject* prefab = _Params.ItemPrefab.Get();
    if (!prefab) {
        engine::Log::Error("AreaPickerAdapter: no row template", "UI");
        return nullptr;
    }
    auto holder = std::make_unique<MyItemViewsHolder1>();
    holder->Init(*prefab, ContentRect(), itemIndex);
    return holder;
}

void AreaPickerAdapter::UpdateViewsHolder(engine::BaseItemViewsHolder& holder) {
    auto& row = static_cast<MyItemViewsHolder1&>(holder);
    auto* label = row.titleText.Get();
    if (!label) return;
    const int at = _Params.GetItemValueAtIndex(row.ItemIndex);
    // The row count may exceed the texts (ChangeItemsCountWithChecks):
    // such rows stay blank rather than read past the data.
    label->set_text(Data && Data->InRange(at) ? (*Data)[at] : std::string());
}

void AreaPickerAdapter::OnBeforeRecycleOrDisableViewsHolder(engine::BaseItemViewsHolder& holder, int /*newItemIndex*/) {
    // The next PostUpdate that shows this row starts a new fade from its colour at that time
    // instead of continuing the old one.
    static_cast<MyItemViewsHolder1&>(holder).hasTarget = false;
}

void AreaPickerAdapter::PostUpdate() {
    auto* middle = MiddleHolder();
    if (!middle) return;
    const int before = selectedValue_;
    selectedValue_ = _Params.GetItemValueAtIndex(middle->ItemIndex);
    engine::App* app = engine::App::Current();
    // Without a running app no time passes, so the fades stand still.
    const float dt = app ? (useUnscaledTime ? app->time().unscaledDeltaTime : app->time().deltaTime) : 0;
    for (int i = 0; i < VisibleItemsCount(); ++i) {
        auto* row = static_cast<MyItemViewsHolder1*>(GetItemViewsHolder(i));
        auto* bg = row->background.Get();
        if (!bg) continue;
        engine::Color target = row == middle ? _Params.selectedColor : _Params.nonSelectedColor;
        const engine::Color now = bg->color();
        // Only red, green and blue are faded; the row keeps whatever alpha it has now.
        target.a = now.a;
        // Restarts the fade when the row enters or leaves the middle. It starts from the colour
        // shown now, so a change of direction halfway does not jump.
        if (!row->hasTarget || row->fadeTo.r != target.r || row->fadeTo.g != target.g || row->fadeTo.b != target.b) {
            row->fadeFrom = now;
            row->fadeTo = target;
            row->fadeElapsed = 0;
            row->hasTarget = true;
        }
        // Capped at the full duration, which keeps the fraction given to Lerp at 1 or below.
        row->fadeElapsed = std::min(kFadeSeconds, row->fadeElapsed + dt);
        engine::Color c = Lerp(row->fadeFrom, row->fadeTo, row->fadeElapsed / kFadeSeconds);
        c.a = now.a;
        bg->set_color(c);
    }
    // Raised once per change and last, so listeners already read the new selectedValue_ and the
    // rows are coloured.
    if (selectedValue_ != before) OnSelectedValueChanged.Invoke(selectedValue_);
}

// --- MorvexaDateTimePicker ---

namespace {
// The text at index i is the number i + 1, hence the shifts by one in SetDate and SelectedValue.
std::vector<std::string> Numbers(int count) {
    std::vector<std::string> out;
    out.reserve(static_cast<size_t>(count));
    for (int i = 1; i <= count; ++i) out.push_back(std::to_string(i));
    return out;
}
}  // namespace

void MorvexaDateTimePicker::Start() {
    if (auto* y = YearAdapter.Get()) y->SetTexts(Numbers(kYears));
    if (auto* m = MonthAdapter.Get()) m->SetTexts(Numbers(12));
    if (auto* d = DayAdapter.Get()) d->SetTexts(Numbers(31));
    filled_ = true;
    // Start only fills the wheels; the scroll to the initial date is left to Update.
    pendingInit_ = true;
}

void MorvexaDateTimePicker::Update() {
    if (!pendingInit_) return;
    // Scrolling waits until every wheel present is initialised, since the padding that centres
    // rows is set in OnInitialize. A missing wheel does not hold up the others.
    for (auto* w : {YearAdapter.Get(), MonthAdapter.Get(), DayAdapter.Get()})
        if (w && !w->IsInitialized()) return;
    pendingInit_ = false;
    // Without a date, or with an impossible one such as 31 February, the wheels stay where they
    // are.
    if (_DateToInitWith && _DateToInitWith->ok())
        SetDate(static_cast<int>(_DateToInitWith->year()), static_cast<int>(static_cast<unsigned>(_DateToInitWith->month())),
                static_cast<int>(static_cast<unsigned>(_DateToInitWith->day())));
}

void MorvexaDateTimePicker::SetInitDate(std::optional<std::chrono::year_month_day> date) {
    _DateToInitWith = date;
    // Before Start the date is only stored, as Start sets the flag itself; afterwards the next
    // Update scrolls to the new date.
    if (filled_) pendingInit_ = true;
}

// Clamps each part on its own and does not match the day to the month, so the day wheel can stand
// at 31 while the month is February.
void MorvexaDateTimePicker::SetDate(int year, int month, int day) {
    if (auto* y = YearAdapter.Get()) y->CentreOn(std::clamp(year, 1, kYears) - 1, kScrollSeconds);
    if (auto* m = MonthAdapter.Get()) m->CentreOn(std::clamp(month, 1, 12) - 1, kScrollSeconds);
    if (auto* d = DayAdapter.Get()) d->CentreOn(std::clamp(day, 1, 31) - 1, kScrollSeconds);
}

std::chrono::year_month_day MorvexaDateTimePicker::SelectedValue() const {
    // A missing wheel counts as 1.
    const int year = std::clamp(YearAdapter ? YearAdapter->SelectedValue() + 1 : 1, 1, kYears);
    const unsigned month = static_cast<unsigned>(std::clamp(MonthAdapter ? MonthAdapter->SelectedValue() + 1 : 1, 1, 12));
    unsigned day = static_cast<unsigned>(std::clamp(DayAdapter ? DayAdapter->SelectedValue() + 1 : 1, 1, 31));
    const std::chrono::year_month_day_last last{std::chrono::year{year}, std::chrono::month_day_last{std::chrono::month{month}}};
    // Shortens the day to the month's length, so the result is always a real date: day 31 with
    // February gives 28 in 2023 and 29 in 2024. The day wheel itself does not move.
    day = std::min(day, static_cast<unsigned>(last.day()));
    return std::chrono::year_month_day{std::chrono::year{year}, std::chrono::month{month}, std::chrono::day{day}};
}
