/*
 * Shows the user's photo, nickname, sex, birthday and area, and lets each be changed. Opening the
 * page reloads the user data and fills the rows from it. A click on a text row loads a pop-up with
 * the stored value; its save callback updates the row at once and then writes the value to the
 * user data. The photo goes through the gallery instead. The area pop-up holds a two-wheel picker
 * that starts itself after a short wait, so its start position must be set before that. Callbacks
 * hold the page weakly and look the user data up afresh, so a save still goes through when the
 * page has closed.
 */
#include "account/settings/PersonalData.h"

#include <algorithm>
#include <cmath>

#include "account/settings/PopDialog.h"
#include "backend/cache/WebTextureManager.h"
#include "engine/canvas/LayoutGroup.h"
#include "engine/canvas/RectTransform.h"
#include "engine/canvas/Sprite.h"
#include "engine/core/App.h"
#include "engine/core/Log.h"
#include "engine/core/Templates.h"
#include "engine/core/Utf8.h"
#include "platform/system/GalleryPick.h"
#include "services/mobile/MobileServices.h"
#include "services/userdata/UserDataConfigComponent.h"
#include "shell/GameEntry.h"
#include "shell/UIFormAssetNames.h"
#include "shell/helpers/MorvexaExtension.h"
#include "ui/theme/PageKit.h"

namespace {

using engine::GameObject;

std::string L(const std::string& key) { return GameEntry::GetLocalText(key); }

// Keeps the field's text within `limit` UTF-16 units, on top of whatever
// validation it has (the field's own limit counts code points).
void LimitUtf16(engine::InputField* field, int limit) {
    // Copied before the field is overwritten, so the new validator can call the old one. Calling
    // this twice on a field stacks two limits, and the smaller wins.
    auto previous = field->onValidateInput;
    field->onValidateInput = [previous, limit](const std::string& text, int pos, char32_t ch) -> char32_t {
        char32_t c = previous ? previous(text, pos, ch) : ch;
        if (c == 0) return 0;
        // Returning 0 drops the character. One above 0xFFFF takes a surrogate pair, so it counts
        // as 2: with a limit of 10 and 9 units in the field, a plain letter fits (10), but an
        // emoji (11) is refused.
        return static_cast<int>(engine::Utf16UnitCount(text)) + (c > 0xFFFF ? 2 : 1) > limit ? 0 : c;
    };
}

// Gives an empty string when there is no user data or no stored language; ShortDateText then
// writes the month first.
std::string StoredLanguage() {
    auto* user = GameEntry::UserData.Get();
    auto code = user ? user->GetLocalAbbData() : std::nullopt;
    return code.value_or(std::string());
}

}  // namespace

// ---- Nickname ----

void InputFieldPop::Awake() {
    BindSave(this, bound_);
    if (auto* field = Nickname.Get()) {
        MorvexaExtension::AddFilterSymbol(field);
        // Has to come after the symbol filter, since it wraps the validation present at that
        // moment. A validator assigned later would replace the limit.
        LimitUtf16(field, kNicknameLimit);
    }
}

// Polls the text every frame, so Save follows typing without a change listener.
void InputFieldPop::Update() {
    auto* field = Nickname.Get();
    if (auto* save = SaveBtn.Get()) save->set_interactable(field && !field->text().empty());
}

void InputFieldPop::SetPopValue(const std::string& nickname, std::function<void(std::string)> callback) {
    OnChangeNickName = std::move(callback);
    if (auto* field = Nickname.Get()) field->set_text(nickname);
    // Sets the Save button's state at once instead of on the next frame, so an empty stored
    // nickname opens with Save disabled.
    Update();
}

void InputFieldPop::OnSaveBtnClick() {
    auto* field = Nickname.Get();
    // Checked again because the button's state is as old as the last Update. An empty name leaves
    // the pop-up open.
    if (!field || field->text().empty()) return;
    if (OnChangeNickName) OnChangeNickName(field->text());
    HidePopupOf(this);
}

// ---- Sex ----

void SelectSexPop::Awake() { BindSave(this, bound_); }

// The selector works with a bool in which true stands for 0; any other number selects the second
// choice.
void SelectSexPop::SetPopValue(int sex, std::function<void(int)> callback) {
    OnChangeNickName = std::move(callback);
    if (auto* select = SelectSex.Get()) select->SetSex(sex == 0);
}

void SelectSexPop::OnSaveBtnClick() {
    auto* select = SelectSex.Get();
    // The reverse of SetPopValue: true gives 0, false gives 1. A missing selector also gives 1.
    if (OnChangeNickName) OnChangeNickName(select && select->GetSex() ? 0 : 1);
    HidePopupOf(this);
}

// ---- Birthday ----

void SelectBirthdayPop::Awake() { BindSave(this, bound_); }

void SelectBirthdayPop::SetPopValue(std::chrono::year_month_day birthday,
                                    std::function<void(std::chrono::year_month_day)> callback) {
    OnChangeBirthday = std::move(callback);
    if (auto* picker = SelectBirthday.Get()) picker->SetInitDate(birthday);
}

// Without a picker there is no date to report, so the callback is skipped, but the pop-up hides
// all the same.
void SelectBirthdayPop::OnSaveBtnClick() {
    auto* picker = SelectBirthday.Get();
    if (picker && OnChangeBirthday) OnChangeBirthday(picker->SelectedValue());
    HidePopupOf(this);
}

// ---- Province and city ----

double MorvexaCityPicker::Now() const {
    auto* app = engine::App::Current();
    if (!app) return 0;
    return _UseUnscaledTime ? app->time().unscaledTime : app->time().time;
}

// Starts invisible, fades in and finds the wheels by path. Despite their names, the "Year" wheel
// holds the provinces and the "Month" wheel the cities. The lists are not filled here but by
// AutoInit.
void MorvexaCityPicker::Awake() {
    if (auto* user = GameEntry::UserData.Get()) _DateToInitWith = user->GetSysAreaCitys();
    auto* group = GetComponent<engine::CanvasGroup>();
    if (!group) group = gameObject()->AddComponent<engine::CanvasGroup>();
    _CanvasGroup = group;
    group->set_alpha(0);
    Fade(0, 1, nullptr);
    auto* panel = gameObject()->FindChild("Adapters/Date/Panel");
    auto wheel = [panel](const char* name) -> AreaPickerAdapter* {
        auto* go = panel ? panel->FindChild(name) : nullptr;
        return go ? go->GetComponent<AreaPickerAdapter>() : nullptr;
    };
    year_ = wheel("Year");
    month_ = wheel("Month");
    _AllAdapters = {year_, month_};
    for (auto& w : _AllAdapters)
        if (auto* a = w.Get()) a->useUnscaledTime = _UseUnscaledTime;
    // Turning the province wheel swaps the city list. The weak pointer covers a wheel event that
    // arrives after the picker is destroyed.
    if (auto* y = year_.Get()) {
        engine::Weak<MorvexaCityPicker> self(this);
        y->OnSelectedValueChanged.AddListener([self](int i) {
            if (auto* me = self.Get()) me->FillCities(i);
        });
    }
    if (_AutoInit) StartCoroutine(AutoInit());
}

// Waits two frames and then 0.2 seconds, on the clock _UseUnscaledTime selects, before filling the
// wheels. The fields are read after the wait, so a SetInitDate call made in the meantime still
// counts.
engine::Routine MorvexaCityPicker::AutoInit() {
    co_await engine::WaitFrame();
    co_await engine::WaitFrame();
    if (_UseUnscaledTime)
        co_await engine::WaitSecondsRealtime(0.2);
    else
        co_await engine::WaitSeconds(0.2);
    InitWithDate(_DateToInitWith);
}

// An index outside the province list leaves the city wheel as it is instead of emptying it.
void MorvexaCityPicker::FillCities(int provinceIndex) {
    auto* m = month_.Get();
    if (!m || !_DateToInitWith) return;
    const auto& provinces = _DateToInitWith->Provinces;
    if (provinceIndex < 0 || provinceIndex >= static_cast<int>(provinces.size())) return;
    m->SetTexts(provinces[static_cast<size_t>(provinceIndex)].Citys);
}

// Stores the data and start positions without touching the wheels. Once AutoInit has run, new
// values show only after another InitWithDate.
void MorvexaCityPicker::SetInitDate(const std::optional<backend::AreaProvince>& data, int provinceIndex, int cityIndex) {
    _DateToInitWith = data;
    _provinceIndex = provinceIndex;
    _cityIndex = cityIndex;
}

// Stops both wheels first, so a scroll still running doesn't compete with the new one. Texts go in
// before CentreOn, which needs rows to scroll to. The index for the city list is clamped: position
// 5 with 3 provinces uses province 2, and with no provinces index 0 is rejected by FillCities.
void MorvexaCityPicker::InitWithDate(const std::optional<backend::AreaProvince>& data) {
    auto* y = year_.Get();
    auto* m = month_.Get();
    for (auto* w : {y, m})
        if (w) w->StopMovement();
    _DateToInitWith = data;
    if (!data || !y || !m) return;
    std::vector<std::string> names;
    for (const auto& p : data->Provinces) names.push_back(p.Province);
    y->SetTexts(std::move(names));
    y->CentreOn(_provinceIndex, SCROLL_DURATION1);
    // The city scroll's end is measured on the list it starts with, so that
    // list is the chosen province's (a first province with fewer cities
    // would cut it short); the province wheel's moves refill it on the way.
    FillCities(std::clamp(_provinceIndex, 0, std::max(0, static_cast<int>(data->Provinces.size()) - 1)));
    m->CentreOn(_cityIndex, SCROLL_DURATION2);
}

// Builds "province-city", the form AreaIndices takes apart again. An empty string means no valid
// choice.
std::string MorvexaCityPicker::SelectedValue() const {
    auto* y = year_.Get();
    auto* m = month_.Get();
    if (!_DateToInitWith || !y || !m) return {};
    const auto& provinces = _DateToInitWith->Provinces;
    const int p = y->SelectedValue();
    if (p < 0 || p >= static_cast<int>(provinces.size())) return {};
    const auto& province = provinces[static_cast<size_t>(p)];
    // Checked against the selected province's own cities, because the wheel's position may come
    // from the list of the province before it.
    const int c = m->SelectedValue();
    if (c < 0 || c >= static_cast<int>(province.Citys.size())) return {};
    return province.Province + "-" + province.Citys[static_cast<size_t>(c)];
}

// Only one fade runs at a time. Starting another replaces the running one, and its pending
// callback is dropped without being called.
void MorvexaCityPicker::Fade(float from, float to, std::function<void()> done) {
    _Animating = true;
    _AnimStart = from;
    _AnimEnd = to;
    _AnimStartTime = Now();
    _ActionOnAnimDone = std::move(done);
}

void MorvexaCityPicker::Update() {
    if (!_Animating) return;
    // Clamped so that a late frame ends exactly on _AnimEnd rather than beyond it.
    const float t = std::clamp(static_cast<float>((Now() - _AnimStartTime) / ANIM_DURATION), 0.0f, 1.0f);
    // Eases in with the fourth power: halfway through a fade from 0 to 1 the alpha is 0.0625, and
    // most of the change comes near the end.
    if (auto* group = _CanvasGroup.Get()) group->set_alpha(_AnimStart + (_AnimEnd - _AnimStart) * t * t * t * t);
    if (t < 1) return;
    // The state is cleared and the callback moved to a local before the call, since the callback
    // may start a new fade or, as in ReturnCurrent, destroy this picker.
    _Animating = false;
    auto done = std::move(_ActionOnAnimDone);
    _ActionOnAnimDone = nullptr;
    if (done) done();
}

// Fades out from the current alpha, so closing during the fade-in causes no jump. The value is
// read when the fade ends, not when it starts, and is reported before the object is destroyed.
void MorvexaCityPicker::ReturnCurrent() {
    const float from = _CanvasGroup ? _CanvasGroup->alpha() : 1;
    engine::Weak<MorvexaCityPicker> self(this);
    Fade(from, 0, [self] {
        auto* me = self.Get();
        if (!me) return;
        if (me->OnDateSelected) me->OnDateSelected(me->SelectedValue());
        GameObject::Destroy(me->gameObject());
    });
}

// ---- Area pop-up ----

void SelectAreaPop::Awake() { BindSave(this, bound_); }

// Hands the start position to the picker, which scrolls there once its own start-up wait is over.
void SelectAreaPop::SetPopValue(const std::optional<backend::AreaProvince>& data, int provinceIndex, int cityIndex,
                                std::function<void(std::string)> callback) {
    OnChangeBirthday = std::move(callback);
    if (auto* picker = SelectBirthday.Get()) picker->SetInitDate(data, provinceIndex, cityIndex);
}

void SelectAreaPop::OnSaveBtnClick() {
    auto* picker = SelectBirthday.Get();
    const std::string value = picker ? picker->SelectedValue() : std::string();
    // Without area data the wheels hold nothing: saving that would wipe
    // the stored area, so nothing is handed back.
    if (!value.empty() && OnChangeBirthday) OnChangeBirthday(value);
    HidePopupOf(this);
}

// ---- Page ----

std::optional<std::pair<int, int>> MyInfoPersonalDataForm::AreaIndices(const std::optional<backend::AreaProvince>& data,
                                                                      const std::string& area) {
    // The start position for a blank area: first province, first city. It also stays in place for
    // whatever is not found below.
    std::pair<int, int> at{0, 0};
    const bool blank = area.find_first_not_of(" \t\r\n") == std::string::npos;
    if (blank) return at;
    std::vector<std::string> parts;
    size_t from = 0;
    // Splits at every dash. "A-B" gives two parts and goes on; "A" gives one and "A-B-C" three,
    // and both end as nullopt.
    for (size_t dash = area.find('-'); dash != std::string::npos; dash = area.find('-', from)) {
        parts.push_back(area.substr(from, dash - from));
        from = dash + 1;
    }
    parts.push_back(area.substr(from));
    if (parts.size() != 2) return std::nullopt;
    // Comes after the shape check, so malformed text is reported as unreadable even when there is
    // no area data.
    if (!data) return at;
    const auto& provinces = data->Provinces;
    for (size_t p = 0; p < provinces.size(); ++p) {
        if (provinces[p].Province != parts[0]) continue;
        // A known province with an unknown city gives that province and city 0. For duplicates,
        // the first matching province is used, but the last matching city, as the inner loop runs
        // on.
        at.first = static_cast<int>(p);
        const auto& cities = provinces[p].Citys;
        for (size_t c = 0; c < cities.size(); ++c)
            if (cities[c] == parts[1]) at.second = static_cast<int>(c);
        break;
    }
    return at;
}

std::string MyInfoPersonalDataForm::ShortDateText(std::chrono::year_month_day date, const std::string& languageCode) {
    const int y = static_cast<int>(date.year());
    const unsigned m = static_cast<unsigned>(date.month());
    const unsigned d = static_cast<unsigned>(date.day());
    // A prefix test, so "zh" and "zh-CN" both put the year first: 9 May 2001 becomes "2001/5/9",
    // and "5/9/2001" in other languages. Numbers are not padded with zeros.
    if (languageCode.rfind("zh", 0) == 0) return std::to_string(y) + "/" + std::to_string(m) + "/" + std::to_string(d);
    return std::to_string(m) + "/" + std::to_string(d) + "/" + std::to_string(y);
}

std::string MyInfoPersonalDataForm::SexLabel(int sex) { return L(sex != 0 ? "woman" : "man"); }

void MyInfoPersonalDataForm::OnInit(const std::any& userData) {
    UIViewForm::OnInit(userData);
    engine::Weak<MyInfoPersonalDataForm> self(this);
    auto bind = [&self](engine::Button* button, std::function<void(MyInfoPersonalDataForm&)> click) {
        if (!button) return;
        // Copies the weak pointer and the handler into the listener, as both locals are gone by
        // the time of a click.
        button->onClick.AddListener([self, click] {
            if (auto* me = self.Get()) click(*me);
        });
    };
    bind(ChangeIconBtn.Get(), [](MyInfoPersonalDataForm& me) { me.PickImage(512); });
    bind(NicknameBtn.Get(), [](MyInfoPersonalDataForm& me) { me.ClickNickNameBtn(); });
    bind(SexBtn.Get(), [](MyInfoPersonalDataForm& me) { me.ClickSexBtn(); });
    bind(BirthDayBtn.Get(), [](MyInfoPersonalDataForm& me) { me.ClickBirthdayBtn(); });
    bind(AreaBtn.Get(), [](MyInfoPersonalDataForm& me) { me.ClickAreaBtn(); });
}

void MyInfoPersonalDataForm::OnOpen(const std::any& userData) {
    UIViewForm::OnOpen(userData);
    RefreshData();
}

void MyInfoPersonalDataForm::RefreshData() { RefreshUserdata(nullptr); }

// The rows are filled in the callback of InitUserData, so until then they keep their old text. If
// the user data is missing, or the page is gone when the callback runs, onDone is not called.
void MyInfoPersonalDataForm::RefreshUserdata(std::function<void()> onDone) {
    auto* user = GameEntry::UserData.Get();
    if (!user) return;
    engine::Weak<MyInfoPersonalDataForm> self(this);
    user->InitUserData(
        [self, onDone] {
            auto* me = self.Get();
            auto* u = GameEntry::UserData.Get();
            if (!me || !u) return;
            if (auto* t = me->NickNameText.Get()) t->set_text(u->GetNickName());
            if (auto* t = me->SexText.Get()) t->set_text(SexLabel(u->GetSex().first));
            if (auto* t = me->BirthDayText.Get()) t->set_text(ShortDateText(u->GetBirthday().first, StoredLanguage()));
            if (auto* t = me->AreaText.Get()) t->set_text(u->GetArea());
            // The picture is loaded separately, and onDone doesn't depend on its arrival. An empty
            // icon address, or a load that yields no sprite, keeps the present picture.
            const std::string icon = u->GetUserIcon();
            if (!icon.empty())
                WebTextureManager::GetSprite(icon, [self](engine::SpritePtr sprite) {
                    auto* page = self.Get();
                    auto* image = page ? page->IconImage.Get() : nullptr;
                    if (!image || !sprite) return;
                    image->set_sprite(sprite);
                    // White shows the picture in its own colours, in place of the grey tone the
                    // template gives the empty frame.
                    image->set_color(engine::Color::White());
                });
            if (onDone) onDone();
        },
        nullptr);
}

// Uses the whole texture as the sprite. The texture must not be null, as its size is read
// unchecked; PickImage makes sure of that.
void MyInfoPersonalDataForm::ShowIcon(const engine::TexturePtr& texture) {
    auto* image = IconImage.Get();
    if (!image) return;
    image->set_sprite(engine::Sprite::Create(texture, {0, 0, static_cast<float>(texture->Width()),
                                                      static_cast<float>(texture->Height())},
                                             {0, 0}));
    image->set_color(engine::Color::White());
}

void MyInfoPersonalDataForm::PickImage(int maxSize) {
    engine::Weak<MyInfoPersonalDataForm> self(this);
    MobileServices::GalleryPick().PickImage("Select a icon image", "image/*", [self, maxSize](const std::string& path) {
        // An empty path means there is no picture to load, so the icon stays as it is.
        if (path.empty()) return;
        auto picked = platform::LoadPickedImage(path, maxSize);
        if (!picked.texture) return;
        // Saving needs the encoded bytes, showing needs the texture. With a texture but no bytes
        // the picture is shown and not saved; with the page gone it is saved and not shown.
        if (!picked.bytes.empty())
            if (auto* user = GameEntry::UserData.Get()) user->SaveUserIcon(picked.bytes);
        if (auto* me = self.Get()) me->ShowIcon(picked.texture);
    });
}

void MyInfoPersonalDataForm::ClickNickNameBtn() {
    auto* user = GameEntry::UserData.Get();
    // The spelling of this name has to match the registration in RegisterPersonalDataTemplates, or
    // the pop-up isn't found.
    auto* pop = TakePop<InputFieldPop>("CahngeNickname");
    if (!user || !pop) return;
    engine::Weak<MyInfoPersonalDataForm> self(this);
    pop->SetPopValue(user->GetNickName(), [self](std::string name) {
        // The row changes before the save is made and doesn't wait for its result.
        if (auto* me = self.Get())
            if (auto* t = me->NickNameText.Get()) t->set_text(name);
        if (auto* u = GameEntry::UserData.Get()) u->SaveNickName(name);
    });
    pop->GetComponent<engine::UIPopup>()->Show();
}

void MyInfoPersonalDataForm::ClickSexBtn() {
    auto* user = GameEntry::UserData.Get();
    auto* pop = TakePop<SelectSexPop>("ChangeSex");
    if (!user || !pop) return;
    engine::Weak<MyInfoPersonalDataForm> self(this);
    // The pop-up hands back 0 or 1, which goes to both the label and the user data.
    pop->SetPopValue(user->GetSex().first, [self](int sex) {
        if (auto* me = self.Get())
            if (auto* t = me->SexText.Get()) t->set_text(SexLabel(sex));
        if (auto* u = GameEntry::UserData.Get()) u->SaveSex(sex);
    });
    pop->GetComponent<engine::UIPopup>()->Show();
}

void MyInfoPersonalDataForm::ClickBirthdayBtn() {
    auto* user = GameEntry::UserData.Get();
    auto* pop = TakePop<SelectBirthdayPop>("ChangeBirthday");
    if (!user || !pop) return;
    engine::Weak<MyInfoPersonalDataForm> self(this);
    // Writes the row with the same ShortDateText call as the refresh, so the date looks alike
    // before and after a reload.
    pop->SetPopValue(user->GetBirthday().first, [self](std::chrono::year_month_day date) {
        if (auto* me = self.Get())
            if (auto* t = me->BirthDayText.Get()) t->set_text(ShortDateText(date, StoredLanguage()));
        if (auto* u = GameEntry::UserData.Get()) u->SaveBirthday(date);
    });
    pop->GetComponent<engine::UIPopup>()->Show();
}

void MyInfoPersonalDataForm::ClickAreaBtn() {
    auto* user = GameEntry::UserData.Get();
    if (!user) return;
    // One copy serves both the lookup and the pop-up, so the positions found fit the lists the
    // wheels will show.
    const auto data = user->GetSysAreaCitys();
    const auto at = AreaIndices(data, user->GetArea());
    // An area that isn't two parts joined by a dash stops here, before a pop-up is taken. A blank
    // one passes and opens at the first entries.
    if (!at) {
        engine::Log::Warning("stored area not readable: " + user->GetArea());
        return;
    }
    auto* pop = TakePop<SelectAreaPop>("ChangeArea");
    if (!pop) return;
    engine::Weak<MyInfoPersonalDataForm> self(this);
    pop->SetPopValue(data, at->first, at->second, [self](std::string area) {
        if (auto* me = self.Get())
            if (auto* t = me->AreaText.Get()) t->set_text(area);
        if (auto* u = GameEntry::UserData.Get()) u->SaveArea(area);
    });
    pop->GetComponent<engine::UIPopup>()->Show();
}

// ---- Templates ----

namespace {

// A wheel of texts `size` big with its row template: a faint band behind the
// row and the label over it.
AreaPickerAdapter* AddWheel(GameObject& parent, const std::string& name, engine::Vec2 pos, engine::Vec2 size) {
    auto* go = GameObject::Create(name, &parent);
    auto* rect = go->ReplaceTransform<engine::RectTransform>();
    rect->SetPlacement({0.5f, 0.5f}, {0.5f, 0.5f}, size, pos);
    auto* row = GameObject::Create("Row", go);
    // The row height of 112 appears again as defaultItemSize below and as the height of the centre
    // band; the three must change together, or the band no longer frames the selected row.
    row->ReplaceTransform<engine::RectTransform>()->set_sizeDelta({size.x, 112});
    row->AddComponent<engine::Image>()->set_color(engine::Color(1, 1, 1, 0));
    theme::AddLabel(*row, "Label", "", theme::TextRole::Body, theme::color::TextPrimary,
                    engine::TextAnchor::MiddleCenter);
    // The row serves as the pattern for the wheel's items, so it is itself kept hidden.
    row->SetActive(false);
    auto* wheel = go->AddComponent<AreaPickerAdapter>();
    wheel->defaultItemSize = 112;
    wheel->_Params.ItemPrefab = row;
    wheel->_Params.selectedColor = engine::Color(theme::color::Primary.r, theme::color::Primary.g,
                                                 theme::color::Primary.b, 1);
    wheel->_Params.nonSelectedColor = theme::color::SurfaceHigh;
    return wheel;
}

// The highlight band behind the centre row of the wheels.
void AddCentreBand(GameObject& parent, float width) {
    auto* band = theme::AddPanel(parent, "Band", theme::color::SurfaceHigh, theme::radius::Medium, {width, 112});
    // Keeps the band from catching the touches meant for the wheels.
    band->raycastTarget = false;
}

}  // namespace

void RegisterPersonalDataTemplates() {
    engine::Templates::Register(UIFormAssetNames::UIView_E02_1_PersonalData, [](GameObject& root) {
        theme::SetUpPage(root);
        theme::AddTitleBar(root, L("Personal data"));
        auto* column = theme::AddScrollColumn(root, "List", theme::size::TitleBar + theme::space::M, 0).content;
        auto* form = root.AddComponent<MyInfoPersonalDataForm>();
        form->UIDirection = UIDirection::Vertical;
        // The photo row is taller: the picture sits round at its right.
        auto icon = theme::AddListRow(*column, "ChangeIconBtn", L("Photo"), {}, "account_circle");
        if (auto* le = icon.root->GetComponent<engine::LayoutElement>()) {
            le->set_minHeight(200);
            le->set_preferredHeight(200);
        }
        auto* frame = GameObject::Create("Icon", icon.root);
        // Placed from the row's right edge. The 75 is half the picture's width of 150, so its
        // right side ends just left of the space kept for the margin, the icon and a gap.
        frame->ReplaceTransform<engine::RectTransform>()->SetPlacement(
            {1, 0.5f}, {1, 0.5f}, {150, 150},
            {-(theme::space::PageMargin + theme::size::Icon + theme::space::S + 75), 0});
        auto* picture = frame->AddComponent<engine::Image>();
        picture->set_color(theme::color::SurfaceHigh);
        picture->raycastTarget = false;
        theme::AddIcon(*frame, "Placeholder", "person", 96, theme::color::TextSecondary)->raycastTarget = false;
        form->ChangeIconBtn = icon.button;
        form->IconImage = picture;
        // Takes the form's fields by reference and fills them, so that OnInit finds the button and
        // the refresh finds the text.
        auto row = [&](const std::string& name, const std::string& key, std::string_view glyph,
                       engine::Weak<engine::Button>& button, engine::Weak<engine::Text>& text) {
            auto r = theme::AddListRow(*column, name, L(key), {}, glyph);
            button = r.button;
            text = r.detail;
        };
        row("NicknameBtn", "Nickname", "badge", form->NicknameBtn, form->NickNameText);
        row("SexBtn", "Sex", "wc", form->SexBtn, form->SexText);
        row("BirthDayBtn", "Birthday", "cake", form->BirthDayBtn, form->BirthDayText);
        row("AreaBtn", "Area", "place", form->AreaBtn, form->AreaText);
    });

    RegisterDialogPop<InputFieldPop>("CahngeNickname", "Nickname", {1000, 620}, [](GameObject& area, InputFieldPop& pop) {
        auto input = theme::AddInputRow(area, "Nickname", L("Enter a nickname"), "badge", 40, 0);
        pop.Nickname = input.field;
    });
    RegisterDialogPop<SelectSexPop>("ChangeSex", "Sex", {1000, 620}, [](GameObject& area, SelectSexPop& pop) {
        auto* holder = GameObject::Create("SelectSex", &area);
        holder->ReplaceTransform<engine::RectTransform>()->Stretch();
        pop.SelectSex = BuildSelectSex(*holder, L("man"), L("woman"));
    });
    RegisterDialogPop<SelectBirthdayPop>("ChangeBirthday", "Birthday", {1000, 1000},
                                   [](GameObject& area, SelectBirthdayPop& pop) {
                                       auto* holder = GameObject::Create("SelectBirthday", &area);
                                       holder->ReplaceTransform<engine::RectTransform>()->Stretch();
                                       AddCentreBand(*holder, 900);
                                       auto* picker = holder->AddComponent<MorvexaDateTimePicker>();
                                       // The three columns sit side by side inside the 900 wide
                                       // band: Year spans -440 to -140, Month -130 to 130 and Day
                                       // 140 to 400, with gaps of 10.
                                       picker->YearAdapter = AddWheel(*holder, "Year", {-290, 0}, {300, 560});
                                       picker->MonthAdapter = AddWheel(*holder, "Month", {0, 0}, {260, 560});
                                       picker->DayAdapter = AddWheel(*holder, "Day", {270, 0}, {260, 560});
                                       pop.SelectBirthday = picker;
                                   });
    RegisterDialogPop<SelectAreaPop>("ChangeArea", "Area", {1000, 1000}, [](GameObject& area, SelectAreaPop& pop) {
        auto* holder = GameObject::Create("SelectBirthday", &area);
        holder->ReplaceTransform<engine::RectTransform>()->Stretch();
        // The picker finds its wheels at "Adapters/Date/Panel/Year" and "…/Month".
        auto* panel = holder;
        // Each object becomes the parent of the next, which builds the nested path; renaming one
        // breaks the lookup in the picker's Awake.
        for (const char* name : {"Adapters", "Date", "Panel"}) {
            panel = GameObject::Create(name, panel);
            panel->ReplaceTransform<engine::RectTransform>()->Stretch();
        }
        AddCentreBand(*panel, 900);
        // Provinces on the left from -430 to -10, cities on the right from 10 to 430.
        AddWheel(*panel, "Year", {-220, 0}, {420, 560});
        AddWheel(*panel, "Month", {220, 0}, {420, 560});
        // Added after the wheels, because its Awake searches for them and would otherwise find
        // none.
        pop.SelectBirthday = holder->AddComponent<MorvexaCityPicker>();
    });
}
