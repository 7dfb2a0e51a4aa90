/*
 * Signs and posts create-push calls to a server, and sets up the push client of this device. The
 * sending side rereads its settings for each call, builds one JSON text, signs exactly that text
 * and posts it. The set-up side gives consent, installs callbacks, asks for the registration id
 * and then sets the stored phone number as the alias; both MobPushTool::Init and
 * MobPushInit::Start follow this order. MobPushInItSDK reaches the former by way of
 * PostMobPush::init, while MobPushInit works alone.
 */
#include "services/push/MobPush.h"

#include "backend/api/HttpRequest.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "framework/FrameworkComponent.h"
#include "framework/SettingComponent.h"
#include "platform/http/HttpClient.h"
#include "services/mobile/MobileServices.h"
#include "services/push/MiscUtils.h"
#include "services/userdata/UserDataConfigComponent.h"
#include "shell/BrakmoorTool.h"
#include "shell/GameEntry.h"

namespace {

constexpr const char* kChannel = "push";

fw::SettingComponent* Settings() {
    if (auto* s = GameEntry::Setting.Get()) return s;
    return fw::Registry::Get<fw::SettingComponent>();
}

std::string Setting(const char* name) {
    auto* s = Settings();
    // No store reads the same as an unset value, so callers need only test for an empty string.
    return s ? s->GetString(name) : std::string();
}

// A missing scene object gives null, while a missing component is added on the spot. logMissing
// sets whether the absent object is an error: PostMobPush stays quiet, MobPushTool logs it.
template <class T>
T* OnPushObject(bool logMissing) {
    auto* go = engine::GameObject::Find(MobPushObjectName);
    if (!go) {
        if (logMissing) engine::Log::Error("mobpush推送组件未找到", kChannel);
        return nullptr;
    }
    if (auto* found = go->GetComponent<T>()) return found;
    return go->AddComponent<T>();
}

const char* KindText(platform::PushKind kind) {
    switch (kind) {
        case platform::PushKind::CustomMessage: return "CoutomMessage:";
        case platform::PushKind::MessageReceived: return "MessageRecvice:";
        case platform::PushKind::MessageOpened: return "MessageOpened:";
    }
    // A kind outside the cases yields null, which makes LogNotify write its heading alone.
    return nullptr;
}

}  // namespace

std::string RootPush::ToJson() const {
    // ordered_json keeps the members in the order they are assigned, where plain json would sort
    // them by name, so moving a line here changes the text that is sent and signed.
    nlohmann::ordered_json body;
    body["source"] = source;
    body["appkey"] = appkey;
    body["pushTarget"]["target"] = pushTarget.target;
    body["pushTarget"]["alias"] = pushTarget.alias;
    body["pushTarget"]["appPackages"] = pushTarget.appPackages;
    body["pushNotify"]["plats"] = pushNotify.plats;
    body["pushNotify"]["content"] = pushNotify.content;
    body["pushNotify"]["type"] = pushNotify.type;
    body["pushNotify"]["taskCron"] = pushNotify.taskCron;
    body["pushNotify"]["taskTime"] = pushNotify.taskTime;
    body["pushNotify"]["policy"] = pushNotify.policy;
    // Invalid UTF-8 in the content must not throw out of a page's call.
    return body.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// ---- PostMobPush -------------------------------------------------------------

PostMobPush* PostMobPush::Instance() { return OnPushObject<PostMobPush>(false); }

std::string PostMobPush::url() {
    std::string base = Setting(BaseAddressSetting);
    if (base.empty()) return "";
    while (!base.empty() && base.back() == '/') base.pop_back();
    // CreatePushPath begins with a slash, so those at the end of the base are stripped first:
    // "base//" gives "base/v3/push/createPush".
    return base + CreatePushPath;
}

void PostMobPush::Awake() { ReadSettings(); }

void PostMobPush::ReadSettings() {
    key = Setting(AppKeySetting);
    AppSecret = Setting(AppSecretSetting);
}

void PostMobPush::init() {
    if (auto* tool = MobPushTool::Instance()) tool->Init();
}

// Four of the parameters are plain int, so a call with target, PlatForm, type or taskCron swapped
// still compiles. Alias, package and platform go into one-item lists: alias "a" becomes ["a"].
RootPush PostMobPush::BuildBody(const std::string& appKey, const std::string& alias, int target, int64_t taskTime,
                                int PlatForm, int type, const std::string& SendContent, int taskCron) {
    RootPush root;
    root.appkey = appKey;
    root.source = "webapi";
    root.pushTarget.target = target;
    root.pushTarget.alias = {alias};
    root.pushTarget.appPackages = {AppPackage};
    root.pushNotify.content = SendContent;
    root.pushNotify.type = type;
    root.pushNotify.taskCron = taskCron;
    root.pushNotify.taskTime = taskTime;
    root.pushNotify.policy = 1;
    root.pushNotify.plats = {PlatForm};
    return root;
}

bool PostMobPush::SetNotification(const std::string& alias, int target, int64_t taskTime, int PlatForm, int type,
                                  const std::string& SendContent, int taskCron) {
    // Settings changed since Awake take effect here without a restart.
    ReadSettings();
    const std::string address = url();
    if (address.empty() || key.empty() || AppSecret.empty()) {
        engine::Log::Warning("create push not sent: the push address, app key or app secret is not set", kChannel);
        return false;
    }
    const std::string body = BuildBody(key, alias, target, taskTime, PlatForm, type, SendContent, taskCron).ToJson();
    // The digest covers the body followed by the secret: for body "{}" and secret "s" it is taken
    // over "{}s". The body goes out without the secret, and this same string must be sent
    // unchanged, or the sign no longer matches it.
    sign = MiscUtils::MD5Encrypt32Small(body + AppSecret);

    platform::HttpClientRequest request;
    request.method = platform::HttpMethod::Post;
    request.url = address;
    request.body = platform::HttpBody::Raw(body, "application/json;charset=utf-8");
    request.headers = {{"Content-Type", "application/json;charset=utf-8"}, {"key", key}, {"sign", sign}};
    request.timeoutSeconds = HttpRequest::TimeoutSeconds();
    // The reply and any transport error are of no interest; the line names
    // the address only.
    HttpRequest::Client().Send(std::move(request), [address](const platform::HttpOutcome& outcome) {
        // The address is captured by value, since SetNotification may have returned before this
        // runs.
        engine::Log::Debug("create push finished (" + std::to_string(outcome.status) + "): " + address, kChannel);
    });
    return true;
}

// ---- MobPushTool -------------------------------------------------------------

MobPushTool* MobPushTool::Instance() { return OnPushObject<MobPushTool>(true); }

std::optional<std::string> MobPushTool::StoredPhoneNumber() {
    // A set hook replaces the stores entirely, even when it returns nothing.
    if (GetPhoneNumber) return GetPhoneNumber();
    auto* store = GameEntry::UserData.Get();
    if (!store) store = fw::Registry::Get<UserDataConfigComponent>();
    if (!store) return std::nullopt;
    auto login = store->GetUserLoginData();
    if (!login) return std::nullopt;
    // The number can be an empty string, so callers test for that as well as for no value.
    return login->phoneNumber;
}

// The head is logged for each kind and the detail only for those KindText knows, for example
// prefix "MobPush: " with "MessageOpened:" and then the compact JSON. Bytes that are not UTF-8 are
// replaced, as dump would otherwise throw inside a push callback.
void MobPushTool::LogNotify(const char* head, const char* prefix, platform::PushKind kind, const nlohmann::json& result) {
    engine::Log::Info(head, kChannel);
    const char* what = KindText(kind);
    if (!what) return;
    engine::Log::Info(std::string(prefix) + what + result.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
                      kChannel);
}

void MobPushTool::Init() {
    mobPush = &MobileServices::Push();
    mobPush->UpdatePrivacyPermissionStatus(true);
    platform::PushClient::Callbacks callbacks;
    callbacks.onNotify = [](platform::PushKind kind, const nlohmann::json& result) {
        LogNotify("MobPush: OnNitifyHandler", "MobPush: ", kind, result);
    };
    callbacks.onRegId = [](const std::string&) {};
    callbacks.onAlias = [](int, const std::string&, int, int) {};
    callbacks.onBindPhoneNum = [](bool result) {
        engine::Log::Info(std::string("OnBindPhoneNumHandler-result:") + (result ? "True" : "False"), kChannel);
    };
    // Installed before GetRegistrationId and AddAlias, so that their results have a handler to go
    // to.
    mobPush->SetCallbacks(std::move(callbacks));
    mobPush->GetRegistrationId();
    auto phone = StoredPhoneNumber();
    if (!phone || phone->empty()) {
        engine::Log::Warning("push alias not set: no stored phone number", kChannel);
        return;
    }
    mobPush->AddAlias(*phone);
}

// These calls fetch the client afresh instead of using mobPush, which is null until Init has run,
// so they do not depend on Init.
void MobPushTool::SetUserPushTagsAndAlia(const std::string& alias) { MobileServices::Push().AddAlias(alias); }
// Clears the tags and sets none.
void MobPushTool::SetTags_ChannelAndCP() { MobileServices::Push().CleanAllTags(); }
void MobPushTool::cleanAllAlias() { MobileServices::Push().CleanAllAlias(); }
void MobPushTool::StopPushService() { MobileServices::Push().StopPush(); }
void MobPushTool::RestartPush() { MobileServices::Push().RestartPush(); }
bool MobPushTool::IsPushStopped() { return MobileServices::Push().IsPushStopped(); }

// Static, so leaving the account needs neither the scene object nor this component.
void MobPushTool::ClearAliasOnLeavingAccount() { MobileServices::Push().CleanAllAlias(); }

void MobPushTool::ListenForLeavingAccount() {
    // Each push_back adds a further hook, so without the flag a second call would have the alias
    // cleared twice per exit.
    static bool listening = false;
    if (listening) return;
    listening = true;
    Brakmoor::Tool::LeavingAccount.push_back([] { ClearAliasOnLeavingAccount(); });
}

// ---- MobPushInit -------------------------------------------------------------

void MobPushInit::Start() {
    mobPush = &MobileServices::Push();
    mobPush->UpdatePrivacyPermissionStatus(true);
    platform::PushClient::Callbacks callbacks;
    callbacks.onNotify = [](platform::PushKind kind, const nlohmann::json& result) {
        MobPushTool::LogNotify("OnNitifyHandler", "MobPush ", kind, result);
    };
    callbacks.onRegId = [](const std::string& regId) { engine::Log::Info("OnRegIdHandler-regId:" + regId, kChannel); };
    callbacks.onAlias = [](int action, const std::string& alias, int operation, int errorCode) {
        engine::Log::Info("OnAliasHandler action:" + std::to_string(action) + " alias:" + alias + " operation:" +
                              std::to_string(operation) + "errorCode:" + std::to_string(errorCode),
                          kChannel);
    };
    callbacks.onTags = [](int action, const std::vector<std::string>& tags, int operation, int errorCode) {
        std::string joined;
        // The comma goes before every item but the first: "a" and "b" give "a,b", and no tags give
        // an empty text.
        for (size_t i = 0; i < tags.size(); ++i) joined += (i ? "," : "") + tags[i];
        engine::Log::Info("OnTagsHandler  action:" + std::to_string(action) + " tags:" + joined + " operation:" +
                              std::to_string(operation) + "errorCode:" + std::to_string(errorCode),
                          kChannel);
    };
    callbacks.onBindPhoneNum = [](bool result) {
        engine::Log::Info(std::string("OnBindPhoneNumHandler-result:") + (result ? "True" : "False"), kChannel);
    };
    callbacks.onPrivacyPolicy = [](const std::string& content, int errorCode) {
        engine::Log::Info("OnPrivacyPolicyHandler  content:" + content + " errorCode:" + std::to_string(errorCode),
                          kChannel);
    };
    callbacks.onDemoReq = [](bool result) {
        engine::Log::Info(std::string("OnDemoReqHandler:") + (result ? "True" : "False"), kChannel);
    };
    mobPush->SetCallbacks(std::move(callbacks));
    mobPush->GetRegistrationId();
    auto phone = MobPushTool::StoredPhoneNumber();
    if (phone && !phone->empty()) mobPush->AddAlias(*phone);
}

// As in MobPushTool, the client is fetched on each call, so these do not depend on Start.
void MobPushInit::SetUserPushTagsAndAlia(const std::string& alias) { MobileServices::Push().AddAlias(alias); }
void MobPushInit::SetTags_ChannelAndCP() { MobileServices::Push().CleanAllTags(); }
void MobPushInit::cleanAllAlias() { MobileServices::Push().CleanAllAlias(); }
void MobPushInit::StopPushService() { MobileServices::Push().StopPush(); }
void MobPushInit::RestartPush() { MobileServices::Push().RestartPush(); }
bool MobPushInit::IsPushStopped() { return MobileServices::Push().IsPushStopped(); }

// ---- MobPushInItSDK ----------------------------------------------------------

void MobPushInItSDK::Start() {
    // Both Instance calls on this path add their component when it is missing, so the scene needs
    // only the object itself; without it nothing is set up and MobPushTool is not reached.
    if (auto* post = PostMobPush::Instance()) post->init();
}
