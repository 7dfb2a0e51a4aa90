#include "account/settings/SettingPages.h"

#include "account/settings/AccountPages.h"
#include "account/settings/HealthData.h"
#include "account/settings/MovementInformation.h"
#include "account/settings/PersonalData.h"

#include "backend/api/MorvexaWebAPI.h"
#include "engine/canvas/Layout.h"
#include "engine/canvas/LayoutGroup.h"
#include "engine/canvas/RectTransform.h"
#include "engine/canvas/UiClone.h"
#include "engine/core/App.h"
#include "engine/core/Log.h"
#include "engine/core/Templates.h"
#include "framework/BaseComponent.h"
#include "services/userdata/UserDataConfigComponent.h"
#include "shell/GameEntry.h"
#include "shell/UIFormAssetNames.h"
#include "ui/theme/PageKit.h"

namespace {

using engine::GameObject;

std::string L(const std::string& key) { return GameEntry::GetLocalText(key); }

// Each button pushes its page with no open data (or with `data`).
template <class Form>
void Wire(Form* form, engine::Button* button, const std::string& asset, std::any data = {}) {
    if (!button) return;
    // The listener outlives this call, so it keeps its own copies of the asset path and data and
    // holds the form weakly; once the form is gone, a press does nothing.
    engine::Weak<Form> self(form);
    button->onClick.AddListener([self, asset, data] {
        if (auto* me = self.Get()) me->PushAndOpen(asset, data);
    });
}

// A missing store and a store without a language both give an empty text, so the page can compare
// languages without a special case.
std::string StoredLanguage() {
    auto* user = GameEntry::UserData.Get();
    auto code = user ? user->GetLocalAbbData() : std::nullopt;
    return code.value_or(std::string());
}

}  // namespace

void SettingHomeForm::OnInit(const std::any& userData) {
    UIViewForm::OnInit(userData);
    Wire(this, MyInfoBtn.Get(), UIFormAssetNames::UIView_E02_Myinfo);
    Wire(this, NewEvaluationBtn.Get(), UIFormAssetNames::UIView_F03_SelectDate);
    Wire(this, About.Get(), UIFormAssetNames::UIView_E04_AbotePage);
    // The false tells the language page that it was not opened from login, so a pick there goes to
    // the server too.
    Wire(this, LanguageListBtn.Get(), UIFormAssetNames::UIView_E00_1_LanguageSetting, std::any(false));
}

void MyInfoForm::OnInit(const std::any& userData) {
    UIViewForm::OnInit(userData);
    Wire(this, PersonalData.Get(), UIFormAssetNames::UIView_E02_1_PersonalData);
    Wire(this, AccountAndSecurity.Get(), UIFormAssetNames::UIView_E02_2_AccountAndSecurity);
    Wire(this, HealthData.Get(), UIFormAssetNames::UIView_E02_3_HealthData);
    Wire(this, MovementInformation.Get(), UIFormAssetNames::UIView_E02_4_MovementInformation);
    Wire(this, HeartRateBelt.Get(), UIFormAssetNames::UIView_E02_5_HeartRateBelt);
    Wire(this, IntelligentCourseScreenSetting.Get(), UIFormAssetNames::UIView_E02_6);
}

// ---- Language page ----

void E00_1_LanguageSetting::OnInit(const std::any& userData) {
    UIViewForm::OnInit(userData);
    // The pointer form of any_cast gives null for empty data or another type, and isLoginPage then
    // keeps the value it had.
    if (const bool* fromLogin = std::any_cast<bool>(&userData)) isLoginPage = *fromLogin;
    // Entries first, then their listeners, then the cursor. As the cursor comes after the
    // listeners, switching the stored entry on runs ToggleActive just as a press would.
    InsLanguageObj();
    SetToggles();
    const std::string stored = StoredLanguage();
    SelectToggleCursor(stored);
    // OnClose compares against this value, so picking another language and then going back to this
    // one causes no reload.
    currentLanguage = stored;
}

void E00_1_LanguageSetting::InsLanguageObj() {
    auto* user = GameEntry::UserData.Get();
    auto list = user ? user->GetLanguageList() : std::nullopt;
    auto* entry = toggle.Get();
    auto* container = parent.Get();
    // Without a list, a template entry or a container the map stays empty, and the two steps that
    // follow find nothing to do.
    if (!list || !entry || !container) return;
    for (const auto& item : list->Language) {
        // A UI copy: the entry's check mark must be its own, not the template's.
        GameObject* copy = engine::InstantiateUi(*entry, container);
        copy->set_name("Language_" + item.abb);
        copy->SetActive(true);
        auto* lt = copy->AddComponent<LanguageToggle>();
        lt->Data = item;
        lt->toggle = copy->GetComponent<engine::Toggle>();
        if (auto* label = copy->FindChild("Title")) lt->toggleName = label->GetComponent<engine::Text>();
        if (auto* label = lt->toggleName.Get()) label->set_text(item.name);
        if (auto* t = lt->toggle.Get()) t->set_group(toggleGroup.Get());
        // The abb is the key for the listeners and the cursor; with a repeated one, the later
        // entry takes the place of the earlier.
        toggles[item.abb] = lt;
    }
}

void E00_1_LanguageSetting::SetToggles() {
    engine::Weak<E00_1_LanguageSetting> self(this);
    for (auto& [abb, weak] : toggles) {
        auto* lt = weak.Get();
        auto* t = lt ? lt->toggle.Get() : nullptr;
        if (!t) continue;
        t->onValueChanged.AddListener([self, abb = abb](bool on) {
            // Moving from one entry to another reports twice, off for the old and on for the new;
            // only the second is a choice.
            if (!on) return;
            if (auto* me = self.Get()) me->ToggleActive(abb);
        });
    }
}

void E00_1_LanguageSetting::SelectToggleCursor(const std::string& abb) {
    auto it = toggles.find(abb);
    if (it == toggles.end()) return;
    if (auto* lt = it->second.Get())
        if (auto* t = lt->toggle.Get()) t->set_isOn(true);
}

void E00_1_LanguageSetting::ToggleActive(const std::string& abb) {
    // The local choice is stored first and does not wait for the server: a failed send is only
    // logged and the choice stays.
    if (auto* user = GameEntry::UserData.Get()) user->SetLocalAbbData(abb);
    // A pick made on the login page ends here and is not sent.
    if (isLoginPage) return;
    MorvexaWebAPI::SetUserLanguage(
        abb, [abb](const backend::ResponseData&) { engine::Log::Info("language sent to the server: " + abb); },
        [abb](const backend::ResponseData& reply) { engine::Log::Warning("language not sent (" + abb + "): " + reply.msg); });
}

void E00_1_LanguageSetting::OnClose(bool isShutdown, const std::any& userData) {
    UIViewForm::OnClose(isShutdown, userData);
    // A shutdown closes every form: the reload it belongs to is on its way.
    if (isShutdown || StoredLanguage() == currentLanguage) return;
    auto* app = engine::App::Current();
    auto* scene = app ? app->Scenes().GetActiveScene() : nullptr;
    // Without an app or an active scene there is nothing to load again. The task below runs later,
    // so it takes a copy of the scene's name and looks up the base component and the app afresh.
    if (!scene) return;
    // After the close has finished: the shutdown destroys the UI component
    // that is closing this form.
    app->Queue().Post([name = scene->name()] {
        if (auto* base = GameEntry::Base.Get()) base->Shutdown(fw::ShutdownType::None);
        if (auto* a = engine::App::Current()) a->Scenes().LoadScene(name);
    });
}

// ---- Course screen mode ----

void E02_6_Form::OnInit(const std::any& userData) {
    UIViewForm::OnInit(userData);
    // Bound once per instance (the instance is reused); the value written
    // is the toggle's own, so one listener does what one per open would.
    if (auto* t = conciseToggle.Get())
        t->onValueChanged.AddListener([](bool on) {
            // Smart mode needs no listener: the two toggles share a group, so turning smart on
            // turns concise off and arrives here as false.
            if (auto* user = GameEntry::UserData.Get()) user->IsConciseMode(on);
        });
}

void E02_6_Form::OnOpen(const std::any& userData) {
    UIViewForm::OnOpen(userData);
    // The row layouts are rebuilt at once instead of waiting for the next layout pass, so the page
    // opens with its rows in place.
    for (auto* layout : gameObject()->GetComponentsInChildren<engine::HorizontalLayoutGroup>(true))
        engine::LayoutRebuilder::ForceRebuildLayoutImmediate(layout->gameObject()->GetComponent<engine::RectTransform>());
    auto* user = GameEntry::UserData.Get();
    // Without a user store the page shows smart mode.
    const bool concise = user && user->IsConciseMode();
    // Set silently, since a notifying change would run the listener and write the setting back
    // just because the page was opened.
    if (auto* t = conciseToggle.Get()) t->SetIsOnWithoutNotify(concise);
    if (auto* t = smartToggle.Get()) t->SetIsOnWithoutNotify(!concise);
}

// ---- Templates ----

namespace {

// A portrait page with the title bar and a scrolling column of rows.
GameObject* PageColumn(GameObject& root, const std::string& title) {
    theme::SetUpPage(root);
    theme::AddTitleBar(root, title);
    return theme::AddScrollColumn(root, "List", theme::size::TitleBar + theme::space::M, 0).content;
}

// Takes a text key and translates it here, while ChoiceRow below takes finished text.
engine::Button* Row(GameObject& column, const std::string& name, const std::string& key, std::string_view icon) {
    return theme::AddListRow(column, name, L(key), {}, icon).button;
}

// A one-of-many entry: a list row whose check mark shows while it is on.
GameObject* ChoiceRow(GameObject& parent, const std::string& name, const std::string& title) {
    auto row = theme::AddListRow(parent, name, title, {}, {}, false);
    auto* go = row.root;
    // The row's own button goes at once, before the toggle is added, so that a press on the row is
    // left to the toggle.
    GameObject::DestroyImmediate(row.button);
    auto* t = go->AddComponent<engine::Toggle>();
    t->targetGraphic = go->GetComponent<engine::Image>();
    auto* check = theme::AddIcon(*go, "Check", "check", theme::size::Icon, theme::color::Primary);
    // Anchored to the middle of the row's right edge. With a margin of 40 and an icon of 48, say,
    // the centre lies 40 + 24 = 64 inside, so the icon ends at the margin.
    check->rectTransform()->SetPlacement({1, 0.5f}, {1, 0.5f}, {theme::size::Icon, theme::size::Icon},
                                         {-theme::space::PageMargin - theme::size::Icon / 2, 0});
    t->graphic = check;
    return go;
}

// A titled page standing in for one that comes later; registered only while
// no real page holds the path.
class SettingStandInPage : public UIViewForm {};

void StandIn(const std::string& asset, const std::string& titleKey) {
    if (engine::Templates::Has(asset)) return;
    engine::Templates::Register(asset, [titleKey](GameObject& root) {
        theme::SetUpPage(root);
        root.AddComponent<SettingStandInPage>()->UIDirection = UIDirection::Vertical;
        theme::AddTitleBar(root, L(titleKey));
        theme::AddLabel(root, "Soon", L("Coming soon"), theme::TextRole::Body, theme::color::TextSecondary,
                        engine::TextAnchor::MiddleCenter);
    });
}

// The "my" tab until the my page comes: its title and a way to settings.
class MyTabStandIn : public UIViewForm {
public:
    void Back() override {}  // a tab page: the bar switches away from it
};

}  // namespace

void RegisterSettingTemplates() {
    // Pages with their own registration go first, so that the StandIn calls further down see which
    // paths are taken.
    RegisterMovementInformationTemplates();
    RegisterPersonalDataTemplates();
    RegisterAccountTemplates();
    RegisterHealthTemplates();
    engine::Templates::Register(UIFormAssetNames::UIView_E00_SettingHome, [](GameObject& root) {
        auto* column = PageColumn(root, L("Settings"));
        auto* form = root.AddComponent<SettingHomeForm>();
        form->UIDirection = UIDirection::Vertical;
        form->MyInfoBtn = Row(*column, "MyInfoBtn", "Personal information", "person");
        form->NewEvaluationBtn = Row(*column, "NewEvaluationBtn", "New evaluation", "assignment");
        form->About = Row(*column, "About", "About", "info");
        form->LanguageListBtn = Row(*column, "LanguageListBtn", "Language", "language");
    });
    engine::Templates::Register(UIFormAssetNames::UIView_E02_Myinfo, [](GameObject& root) {
        auto* column = PageColumn(root, L("Personal information"));
        auto* form = root.AddComponent<MyInfoForm>();
        form->UIDirection = UIDirection::Vertical;
        form->PersonalData = Row(*column, "PersonalData", "Personal data", "badge");
        form->AccountAndSecurity = Row(*column, "AccountAndSecurity", "Account and security", "security");
        form->HealthData = Row(*column, "HealthData", "Health data", "monitor_weight");
        form->MovementInformation = Row(*column, "MovementInformation", "Movement information", "directions_run");
        form->HeartRateBelt = Row(*column, "HeartRateBelt", "Heart rate belt", "favorite");
        form->IntelligentCourseScreenSetting =
            Row(*column, "IntelligentCourseScreenSetting", "Course screen mode", "smart_display");
    });
    engine::Templates::Register(UIFormAssetNames::UIView_E00_1_LanguageSetting, [](GameObject& root) {
        auto* column = PageColumn(root, L("Language"));
        auto* form = root.AddComponent<E00_1_LanguageSetting>();
        form->UIDirection = UIDirection::Vertical;
        form->parent = column;
        form->toggleGroup = column->AddComponent<engine::ToggleGroup>();
        // The template lies outside the column, so only entries are listed there.
        auto* entry = ChoiceRow(root, "toggle", "");
        // Kept inactive because it only serves as a pattern; InsLanguageObj switches each copy on.
        entry->SetActive(false);
        form->toggle = entry;
    });
    engine::Templates::Register(UIFormAssetNames::UIView_E02_6, [](GameObject& root) {
        auto* column = PageColumn(root, L("Course screen mode"));
        auto* form = root.AddComponent<E02_6_Form>();
        form->UIDirection = UIDirection::Vertical;
        auto* group = column->AddComponent<engine::ToggleGroup>();  // "a"
        auto* concise = ChoiceRow(*column, "conciseToggle", L("Concise mode"))->GetComponent<engine::Toggle>();
        auto* smart = ChoiceRow(*column, "smartToggle", L("Smart mode"))->GetComponent<engine::Toggle>();
        // Only the grouping is done here; OnOpen sets both marks from the stored setting at each
        // opening.
        concise->set_group(group);
        smart->set_group(group);
        form->conciseToggle = concise;
        form->smartToggle = smart;
    });

    StandIn(UIFormAssetNames::UIView_E04_AbotePage, "About");
    StandIn(UIFormAssetNames::UIView_E02_5_HeartRateBelt, "Heart rate belt");

    const std::string myTab = UIFormAssetNames::GetAssetBundleNameMy(UIFormAssetNames::UIView_F01_Data);
    if (!engine::Templates::Has(myTab))
        engine::Templates::Register(myTab, [](GameObject& root) {
            theme::SetUpPage(root);
            auto* page = root.AddComponent<MyTabStandIn>();
            page->UIDirection = UIDirection::Vertical;
            auto bar = theme::AddTitleBar(root, L("My"), false);
            auto* settings = theme::AddTitleBarAction(bar, "SettingBtn", "settings");
            engine::Weak<MyTabStandIn> self(page);
            settings->onClick.AddListener([self] {
                if (auto* me = self.Get()) me->PushAndOpen(UIFormAssetNames::UIView_E00_SettingHome);
            });
        });
}
