#include "shell/PopUpdataVer.h"

#include "engine/core/App.h"
#include "engine/popup/UIPopup.h"
#include "shell/BrakmoorTool.h"
#include "shell/GameEntry.h"
#include "shell/MorvexaConfig.h"
#include "shell/MorvexaUIComponent.h"
#include "shell/UIFormAssetNames.h"

void PopUpdataVer::SetIsMandatoryUpdate(bool value) {
    _IsMandatoryUpdate = value;
    if (auto* close = closeButton.Get()) close->gameObject()->SetActive(!value);
}

void PopUpdataVer::Start() {
    if (auto* update = updateButton.Get()) update->onClick.AddListener([] { Brakmoor::Tool::AppUpdateVer(); });
    if (auto* close = closeButton.Get())
        close->onClick.AddListener([self = engine::Weak<PopUpdataVer>(this)] {
            // Only the login scene goes on to the login form; signed in (the
            // about page's check) the pop-up only goes away, or the login
            // form would open over the user's pages.
            auto* app = engine::App::Current();
            auto* scene = app ? app->Scenes().GetActiveScene() : nullptr;
            if (scene && scene->name() == "Login")
                if (auto* ui = GameEntry::UI.Get()) ui->OpenUIForm(UIFormAssetNames::View_Login, MorvexaConfig::UIGroupName);
            // The pop-up goes with its close: left up, it would cover the
            // login form it just opened.
            if (auto* me = self.Get())
                if (auto* popup = me->gameObject()->GetComponent<engine::UIPopup>()) popup->Hide();
        });
}
