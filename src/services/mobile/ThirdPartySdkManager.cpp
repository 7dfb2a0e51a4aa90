/*
 * Carries the cast, settings, login and feedback requests of the pages to an AndroidTool and keeps
 * the tool's errors away from the caller. Init has to make the tool first; until then CallTool
 * logs each request and returns false. Opening the cast page passes two gates in order, the local
 * network and then the phone-state permission, and each failure ends in a toast or a pop-up
 * instead of the tool call.
 */
#include "services/mobile/ThirdPartySdkManager.h"

#include <exception>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/popup/PopupKit.h"
#include "engine/popup/UIPopup.h"
#include "services/mobile/MobileServices.h"
#include "shell/GameEntry.h"
#include "shell/UIStack.h"

namespace {

constexpr const char* kChannel = "cast";

class DesktopAndroidTool final : public AndroidTool {
public:
    void OpenSettings() override { Open("android.settings.APPLICATION_DETAILS_SETTINGS"); }
    void OpenCastPage() override { Open("android.settings.CAST_SETTINGS"); }
    void UniComLogin() override { engine::Log::Info("one-tap login is not offered on this system", kChannel); }
    void LaunchFeedBack() override { engine::Log::Info("feedback launcher is not offered on this system", kChannel); }

private:
    // A refused open becomes an exception so that CallTool can log it with the action's name.
    static void Open(const std::string& action) {
        if (!MobileServices::Settings().Open(action)) throw std::runtime_error("no settings program for " + action);
    }
};

// Held weakly: the game object owns the component, and once that is gone Instance makes a new one.
engine::Weak<ThirdPartySdkManager> g_instance;

}  // namespace

std::unique_ptr<AndroidTool> CreateDesktopAndroidTool() { return std::make_unique<DesktopAndroidTool>(); }

// Creates the object on demand but does not call Init, so a fresh bridge has no tool yet.
ThirdPartySdkManager* ThirdPartySdkManager::Instance() {
    if (auto* live = g_instance.Get()) return live;
    auto* go = engine::GameObject::Create("ThirdPartySdkManager");
    engine::GameObject::DontDestroyOnLoad(go);
    auto* bridge = go->AddComponent<ThirdPartySdkManager>();
    g_instance = bridge;
    return bridge;
}

void ThirdPartySdkManager::OnDestroy() {
    // Only the registered component clears the handle; destroying a second one must not unregister
    // the live bridge.
    if (g_instance.Get() == this) g_instance = nullptr;
}

bool ThirdPartySdkManager::Init() {
    try {
        tool_ = CreateTool ? CreateTool() : CreateDesktopAndroidTool();
    } catch (const std::exception& e) {
        tool_.reset();
        engine::Log::Error(std::string("Android tool not made: ") + e.what(), kChannel);
    }
    // Also covers a factory that returns null without throwing. After an exception this line
    // follows the one that gives the reason.
    if (!tool_) engine::Log::Error("Android tool not made", kChannel);
    return tool_ != nullptr;
}

bool ThirdPartySdkManager::CallTool(const char* what, const std::function<void(AndroidTool&)>& call) {
    if (!tool_) {
        engine::Log::Error(std::string(what) + " before the Android tool was made", kChannel);
        return false;
    }
    try {
        call(*tool_);
        return true;
    } catch (const std::exception& e) {
        engine::Log::Error(std::string(what) + " failed: " + e.what(), kChannel);
    } catch (...) {
        engine::Log::Error(std::string(what) + " failed", kChannel);
    }
    return false;
}

void ThirdPartySdkManager::Toast(const std::string& key) {
    // The key is translated before the choice, so a ShowToast replacement receives the finished
    // text and not the key.
    const std::string text = GameEntry::GetLocalText(key);
    if (ShowToast) return ShowToast(text);
    if (auto* stack = GameEntry::UIStack.Get()) stack->ShowToastPop(text);
}

void ThirdPartySdkManager::OpenSettings() {
    CallTool("OpenSettings", [](AndroidTool& t) { t.OpenSettings(); });
}

void ThirdPartySdkManager::OpenCastPage() {
    if (!MobileServices::IsOnLocalNetwork()) return Toast(NoWifiKey);
    // Without the permission this method only shows the pop-up; it is OpenCastPageTrue that asks
    // the system for it.
    if (!MobileServices::Permissions().HasUserAuthorizedPermission(PhoneStatePermission)) {
        if (ShowPopup) return ShowPopup(CastPermissionPopup);
        if (auto* popup = engine::PopupKit::Create(CastPermissionPopup))
            popup->Show();
        else
            engine::Log::Error(std::string("no pop-up ") + CastPermissionPopup, kChannel);
        return;
    }
    CallTool("OpenCastPage", [](AndroidTool& t) { t.OpenCastPage(); });
}

void ThirdPartySdkManager::OpenCastPageTrue() {
    // Set ahead of both checks, so it becomes true even when the network is missing or the
    // permission is refused.
    isOpenPage = true;
    if (!MobileServices::IsOnLocalNetwork()) return Toast(NoWifiKey);
    auto& permissions = MobileServices::Permissions();
    if (permissions.HasUserAuthorizedPermission(PhoneStatePermission)) {
        CallTool("OpenCastPage", [](AndroidTool& t) { t.OpenCastPage(); });
        return;
    }
    // The answer may arrive after the component is destroyed; the weak handle turns that case into
    // a no-op.
    engine::Weak<ThirdPartySdkManager> self(this);
    permissions.RequestUserPermission(PhoneStatePermission, [self](bool granted) {
        auto* bridge = self.Get();
        if (!bridge) return;
        if (granted) {
            bridge->StartCoroutine(bridge->OpenCastPageLater());
        } else {
            bridge->IsOpenSetting = false;
            bridge->Toast(RefusedKey);
        }
    });
}

engine::Routine ThirdPartySdkManager::OpenCastPageLater() {
    co_await engine::WaitSeconds(1.0);
    // The tool is checked after the wait, inside CallTool, so one that has gone missing meanwhile
    // is logged and not dereferenced. The network is not checked again.
    CallTool("OpenCastPage", [](AndroidTool& t) { t.OpenCastPage(); });
}

void ThirdPartySdkManager::UniComLogin() {
    CallTool("uniComLogin", [](AndroidTool& t) { t.UniComLogin(); });
}

void ThirdPartySdkManager::LaunchFeedBack() {
    CallTool("LaunchFeedBack", [](AndroidTool& t) { t.LaunchFeedBack(); });
}
