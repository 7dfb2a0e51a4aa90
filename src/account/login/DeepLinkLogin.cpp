/*
 * Handles the link the program was launched with and those that arrive while it runs. Start does
 * its work once per App generation: a frame later it subscribes to the link source and sends a
 * launch link through OnDeepLinkActivated, like a later one. A partner-login link leads to
 * DulmEduLogin, whose token StoreAndEnter saves before entering "Main". Another link, or none at
 * launch, leads to the deeplinkLoadOver callbacks.
 */
#include "account/login/DeepLinkLogin.h"

#include "account/login/CheckToken.h"
#include "account/login/LoginCtrl.h"
#include "account/login/LoginProcedure.h"
#include "backend/api/MorvexaWebAPI.h"
#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "framework/BaseComponent.h"
#include "platform/deeplink/DeepLinkSource.h"
#include "services/userdata/UserDataConfigComponent.h"
#include "shell/GameEntry.h"
#include "shell/UIStack.h"

namespace {

constexpr std::string_view kChannel = "login";

engine::Weak<DeepLinkLogin> g_instance;
// The run (App generation) whose start-up link handling has happened.
uint64_t g_startupRun = 0;
// Kept so that OnDestroy can tell whether the current source is still the one subscribed to.
platform::DeepLinkSource* g_subscribedTo = nullptr;

// Empty pieces are kept: "a&&b" gives "a", "" and "b". An empty text gives one empty piece, so the
// result has at least one element.
std::vector<std::string> Split(const std::string& text, char sep) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        size_t at = text.find(sep, start);
        out.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return out;
        start = at + 1;
    }
}

bool ActiveSceneIs(const char* name) {
    auto* app = engine::App::Current();
    auto* scene = app ? app->Scenes().GetActiveScene() : nullptr;
    return scene && scene->name() == name;
}

}  // namespace

DeepLinkLogin* DeepLinkLogin::Existing() { return g_instance.Get(); }

DeepLinkLogin* DeepLinkLogin::Instance() {
    if (auto* existing = g_instance.Get()) return existing;
    if (!engine::App::Current()) return nullptr;
    engine::GameObject* go = engine::GameObject::Create("DeepLinkLogin");
    // Kept from the start: a scene load in its first frame must not take it.
    engine::GameObject::DontDestroyOnLoad(go);
    g_instance = go->AddComponent<DeepLinkLogin>();
    return g_instance.Get();
}

// Comparing generations lets a new App in the same process do its start-up handling again.
bool DeepLinkLogin::StartupDone() {
    auto* app = engine::App::Current();
    return app && g_startupRun == app->Generation();
}

void DeepLinkLogin::Start() {
    auto* app = engine::App::Current();
    if (!app || StartupDone()) return;
    // Marked before the coroutine starts, so another Start during its one-frame wait does nothing.
    g_startupRun = app->Generation();
    StartCoroutine(StartRoutine());
}

engine::Routine DeepLinkLogin::StartRoutine() {
    // Callbacks added to deeplinkLoadOver during this frame are still in time for the launch
    // handling.
    co_await engine::WaitFrame();
    auto& source = platform::DeepLinks();
    g_subscribedTo = &source;
    engine::Weak<DeepLinkLogin> self(this);
    subscription_ = source.Subscribe([self](const std::string& url) {
        if (auto* me = self.Get()) me->OnDeepLinkActivated(url);
    });
    const std::string launch = source.AbsoluteURL();
    if (launch.empty()) {
        deeplinkURL = "[none]";
        RunLoadOver();
    } else {
        OnDeepLinkActivated(launch);
    }
}

void DeepLinkLogin::OnDestroy() {
    // The stored pointer is compared before it is used, so a source that has since been replaced
    // is not touched.
    if (g_subscribedTo && subscription_ && g_subscribedTo == &platform::DeepLinks())
        g_subscribedTo->Unsubscribe(subscription_);
    g_subscribedTo = nullptr;
    subscription_ = 0;
}

void DeepLinkLogin::RunLoadOver() {
    // A callback may add to the list (a login form set up meanwhile): run
    // the ones present now.
    auto callbacks = deeplinkLoadOver;
    for (auto& callback : callbacks)
        if (callback) callback();
}

void DeepLinkLogin::OnDeepLinkActivated(const std::string& url) {
    deeplinkURL = url;
    const size_t question = url.find('?');
    if (question != std::string::npos) {
        std::string query = url.substr(question + 1);
        // The query ends at a second "?": "Login&operatorCode=3?x=1" becomes
        // "Login&operatorCode=3".
        if (size_t second = query.find('?'); second != std::string::npos) query.resize(second);
        const auto pieces = Split(query, '&');
        // The first piece decides, and "Login" may stand anywhere in it, in this exact case;
        // "Login" in a later piece does not count.
        if (!pieces.empty() && pieces.front().find("Login") != std::string::npos) {
            // Outside "Main" this does nothing. From "Main" it starts loading "Login", which is
            // why StoreAndEnter may have to wait for the store.
            LoginCtrl::LogOut();
            if (auto* stack = GameEntry::UIStack.Get()) stack->ShowToastPop("Login....");
            auto map = ToDataMap(pieces);
            if (!map) {
                engine::Log::Warning("partner-login link refused: a parameter occurs twice", kChannel);
                return;
            }
            // A parameter absent from the link becomes an empty string, and the request is still
            // sent.
            auto field = [&](const char* key) {
                auto it = map->find(key);
                return it == map->end() ? std::string() : it->second;
            };
            DulmEduLogin(field("channelUuid"), field("dulmEduToken"), field("operatorCode"));
            return;
        }
    }
    // In another scene a plain link changes deeplinkURL and nothing else.
    if (ActiveSceneIs("Login")) RunLoadOver();
}

std::optional<std::map<std::string, std::string>> DeepLinkLogin::ToDataMap(std::span<const std::string> parts) {
    std::map<std::string, std::string> map;
    for (const auto& part : parts) {
        const size_t eq = part.find('=');
        if (eq == std::string::npos) continue;
        // For "dulmEduToken=ab==" the key is "dulmEduToken" and the value "ab==". With "a=1"
        // followed by "a=2", emplace keeps the first and reports no insertion, which refuses the
        // link.
        auto [it, inserted] = map.emplace(part.substr(0, eq), part.substr(eq + 1));
        if (!inserted) return std::nullopt;
    }
    return map;
}

// On success the reply's msg is the partner login's token and goes to StoreAndEnter; on failure
// msg is a text for the toast and the log.
void DeepLinkLogin::DulmEduLogin(const std::string& channelUuid, const std::string& dulmEduToken,
                                 const std::string& operatorCode) {
    engine::Weak<DeepLinkLogin> self(this);
    MorvexaWebAPI::DulmEduLogin(
        channelUuid, dulmEduToken, operatorCode,
        [self](const backend::ResponseData& reply) {
            if (auto* me = self.Get()) me->StartCoroutine(me->StoreAndEnter(reply.msg));
        },
        [](const backend::ResponseData& reply) {
            if (auto* stack = GameEntry::UIStack.Get()) stack->ShowToastPop(reply.msg);
            engine::Log::Error("DeepLinkLogin: " + reply.msg, kChannel);
            engine::Log::Error("DeepLinkLogin ErrorCode: " + std::to_string(reply.code), kChannel);
        });
}

// The token is taken by value because the coroutine outlives the reply it came from; a reference
// would dangle after the wait.
engine::Routine DeepLinkLogin::StoreAndEnter(std::string token) {
    // A link received in "Main" logged the user out first: the answer may
    // come before the login scene's store is up.
    co_await engine::WaitUntil([] {
        // During a logout the old store can still exist, so the framework must also not be shut
        // down.
        auto* base = GameEntry::Base.Get();
        return GameEntry::UserData.Get() && base && !base->IsShutDown();
    });
    // Starting from an empty record keeps fields of an earlier partner login out of this one.
    userLoginData = backend::UserLoginData{};
    userLoginData.token = std::move(token);
    userLoginData.version = LoginProcedure::AppVersion();
    // The store encrypts the record it is given in place; ours stays plain.
    backend::UserLoginData record = userLoginData;
    GameEntry::UserData->SetUserLoginData(record);
    LoginCtrl::LoginSuccess();
}

void DeepLinkLogin::CheckTokenBoolean(std::function<void(bool)> callback) {
    CheckToken::CheckTokenBoolean(std::move(callback));
}
