/*
 * Tests the stored token with a signed-in request and logs in when it is accepted. RequestCheck
 * just notes the frame; Update sends the probe in a later one, so requests made together share it.
 */
#include "account/login/CheckToken.h"

#include "account/login/LoginCtrl.h"
#include "backend/api/MorvexaWebAPI.h"
#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "services/userdata/UserDataConfigComponent.h"
#include "shell/GameEntry.h"

namespace {
engine::Weak<CheckToken> g_instance;

int64_t FrameNow() {
    auto* app = engine::App::Current();
    return app ? app->time().frameCount : 0;
}
}  // namespace

CheckToken* CheckToken::Instance() {
    // The weak reference empties when the scene takes the object away, and the next call makes a
    // new one.
    if (auto* existing = g_instance.Get()) return existing;
    if (!engine::App::Current()) return nullptr;
    g_instance = engine::GameObject::Create("CheckToken")->AddComponent<CheckToken>();
    return g_instance.Get();
}

void CheckToken::RequestCheck() {
    if (pendingFrame_ < 0) pendingFrame_ = FrameNow();
}

void CheckToken::Update() {
    if (pendingFrame_ < 0 || FrameNow() <= pendingFrame_) return;
    // Cleared before the probe, so a later RequestCheck can schedule another.
    pendingFrame_ = -1;
    InitCheck();
}

void CheckToken::InitCheck() {
    auto* store = GameEntry::UserData.Get();
    if (!store || !store->HaveLoginData()) return;
    ++probes;
    CheckTokenBoolean([](bool valid) {
        if (valid) LoginCtrl::LoginSuccess();
    });
}

void CheckToken::CheckTokenBoolean(std::function<void(bool)> callback) {
    MorvexaWebAPI::ShowHomePageList([callback = std::move(callback)](const backend::JHomePageList& reply) {
        if (callback) callback(reply.code == 0);
    });
}
