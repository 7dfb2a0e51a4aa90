#pragma once

#include <map>
#include <string>

#include "backend/records/ProfileRecords.h"
#include "engine/canvas/Button.h"
#include "engine/canvas/Text.h"
#include "engine/canvas/Toggle.h"
#include "shell/UIViewForm.h"

// The settings hub (my page → settings): personal information, a new
// evaluation (the newcomer set-up), about, language.
class SettingHomeForm : public UIViewForm {
public:
    engine::Weak<engine::Button> MyInfoBtn, NewEvaluationBtn, About, LanguageListBtn;
    void OnInit(const std::any& userData) override;
};

// The personal-information hub: one button per page of the user's data.
class MyInfoForm : public UIViewForm {
public:
    engine::Weak<engine::Button> PersonalData, AccountAndSecurity, HealthData, MovementInformation, HeartRateBelt,
        IntelligentCourseScreenSetting;
    void OnInit(const std::any& userData) override;
};

// One entry of the language page.
class LanguageToggle : public engine::Component {
public:
    backend::LanguageList::LanguageItem Data;
    engine::Weak<engine::Toggle> toggle;
    engine::Weak<engine::Text> toggleName;
};

// The language page, opened from the settings hub (open data false) and
// from the login form (true: nothing is sent to the server, there is no
// signed-in user yet). A pick is stored at once; the scene is reloaded when
// the page closes with a code other than the one it opened with, so every
// text is built again in the new language.
class E00_1_LanguageSetting : public UIViewForm {
public:
    engine::Weak<engine::ToggleGroup> toggleGroup;
    engine::Weak<engine::GameObject> toggle;  // entry template (inactive)
    engine::Weak<engine::GameObject> parent;  // container of the entries
    std::map<std::string, engine::Weak<LanguageToggle>> toggles;
    std::string currentLanguage;
    bool isLoginPage = false;

    void OnInit(const std::any& userData) override;
    void OnClose(bool isShutdown, const std::any& userData) override;

    void InsLanguageObj();
    void SetToggles();
    void SelectToggleCursor(const std::string& abb);
    void ToggleActive(const std::string& abb);
};

// The course screen mode: concise or smart (read by the training pages).
class E02_6_Form : public UIViewForm {
public:
    engine::Weak<engine::Toggle> conciseToggle, smartToggle;
    void OnInit(const std::any& userData) override;
    void OnOpen(const std::any& userData) override;
};

// Registers the templates of the settings pages, the titled stand-ins of
// the pages they lead to that come later, and (until the my page comes) a
// stand-in of the "my" tab with a settings button.
void RegisterSettingTemplates();
