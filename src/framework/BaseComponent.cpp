/*
 * Reads and sets the game speed through the running application, and takes the framework down in a
 * fixed order. Shutdown looks up the sibling components in Registry and skips those it doesn't
 * find. It then deactivates and destroys the object tree it belongs to, and quits the application
 * if asked.
 */
#include "framework/BaseComponent.h"

#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "framework/EventComponent.h"
#include "framework/ProcedureComponent.h"
#include "framework/SettingComponent.h"
#include "framework/UIComponent.h"
#include "framework/WebRequestComponent.h"

namespace fw {

float BaseComponent::GameSpeed() const {
    auto* app = engine::App::Current();
    return app ? app->time().timeScale : 1;
}

void BaseComponent::SetGameSpeed(float speed) {
    if (auto* app = engine::App::Current()) app->SetTimeScale(speed);
}

void BaseComponent::Shutdown(ShutdownType type) {
    if (shutDown_) return;
    // Set before any work, so a call made from one of the steps below returns at once instead of
    // running them twice.
    shutDown_ = true;
    engine::Log::Info("Shutdown Game Framework (" + std::to_string(static_cast<int>(type)) + ")", "framework");
    if (auto* p = Registry::Get<ProcedureComponent>()) p->Shutdown();
    if (auto* ui = Registry::Get<UIComponent>()) ui->Shutdown();
    if (auto* web = Registry::Get<WebRequestComponent>()) web->Shutdown();
    if (auto* settings = Registry::Get<SettingComponent>()) settings->Save();
    // The bus goes last, so events queued by the steps above are dropped too.
    if (auto* bus = Registry::Get<EventComponent>()) bus->Shutdown();

    // The framework root: this component's object's topmost ancestor.
    engine::GameObject* root = gameObject();
    while (root && root->parent()) root = root->parent();
    if (root) {
        root->SetActive(false);
        engine::GameObject::Destroy(root);
    }
    // None ends here with the application still running.
    if (type == ShutdownType::Quit) {
        if (auto* app = engine::App::Current()) app->Quit();
    } else if (type == ShutdownType::Restart) {
        engine::Log::Warning("restart is not supported here; the framework was shut down", "framework");
    }
}

}  // namespace fw
