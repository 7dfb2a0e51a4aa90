#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Component.h"
#include "platform/system/PushClient.h"

// The scene object that carries the push components.
inline constexpr const char* MobPushObjectName = "MobPush";

// The body of the vendor's create-push call, in the order it is sent.
struct PushTarget {
    int target = 0;
    std::vector<std::string> alias;
    std::vector<std::string> appPackages;
};
struct PushNotify {
    std::vector<int> plats;
    std::string content;
    int type = 0;
    int taskCron = 0;
    int64_t taskTime = 0;
    int policy = 1;
};
struct RootPush {
    std::string source = "webapi";
    std::string appkey;
    PushTarget pushTarget;
    PushNotify pushNotify;

    // Compact JSON, members in the order above.
    std::string ToJson() const;
};

// Creates pushes through the vendor's server API. The base address, app key
// and app secret are settings ("MobPush.BaseAddress", "MobPush.AppKey",
// "MobPush.AppSecret"; none has a built-in value). The secret signs the
// body and is never logged.
class PostMobPush : public engine::Component {
public:
    static constexpr const char* AppPackage = "com.Morvexa.ARxMorvexa";
    static constexpr const char* CreatePushPath = "/v3/push/createPush";
    static constexpr const char* BaseAddressSetting = "MobPush.BaseAddress";
    static constexpr const char* AppKeySetting = "MobPush.AppKey";
    static constexpr const char* AppSecretSetting = "MobPush.AppSecret";

    // The component on the scene object "MobPush" (added when missing);
    // null without that object.
    static PostMobPush* Instance();
    // The create-push address from the settings ("" when not set).
    static std::string url();

    std::string key;
    std::string AppSecret;
    std::string sign;  // of the last body sent

    void Awake() override;
    void init();
    // Builds the body, signs it and posts it; the reply is not read. Without
    // an address, key or secret nothing is sent (logged). False when nothing
    // was sent.
    bool SetNotification(const std::string& alias, int target, int64_t taskTime, int PlatForm, int type,
                         const std::string& SendContent, int taskCron);

    static RootPush BuildBody(const std::string& appKey, const std::string& alias, int target, int64_t taskTime,
                              int PlatForm, int type, const std::string& SendContent, int taskCron);

private:
    void ReadSettings();
};

// The push set-up on the scene object "MobPush": consent, registration, the
// callbacks and the signed-in user's phone number as the alias.
class MobPushTool : public engine::Component {
public:
    // Null, with the error "mobpush推送组件未找到", without the object.
    static MobPushTool* Instance();

    void Init();
    void SetUserPushTagsAndAlia(const std::string& alias);
    void SetTags_ChannelAndCP();
    void cleanAllAlias();
    void StopPushService();
    void RestartPush();
    bool IsPushStopped();

    // Clears the alias, so that the next user of this machine gets none of
    // the previous user's pushes. Every way out of the account calls it.
    static void ClearAliasOnLeavingAccount();
    // Hooks ClearAliasOnLeavingAccount into the shell's ways out of the
    // account (once, however often it is called).
    static void ListenForLeavingAccount();

    // The stored login record's phone number; by default from the user data
    // store.
    static inline std::function<std::optional<std::string>()> GetPhoneNumber;
    static std::optional<std::string> StoredPhoneNumber();

    static void LogNotify(const char* head, const char* prefix, platform::PushKind kind, const nlohmann::json& result);

private:
    platform::PushClient* mobPush = nullptr;
};

// Does the whole set-up by itself when it starts, with log-only callbacks
// for every result.
class MobPushInit : public engine::Component {
public:
    void Start() override;
    void SetUserPushTagsAndAlia(const std::string& alias);
    void SetTags_ChannelAndCP();
    void cleanAllAlias();
    void StopPushService();
    void RestartPush();
    bool IsPushStopped();

private:
    platform::PushClient* mobPush = nullptr;
};

// Starts the push set-up when the main scene starts.
class MobPushInItSDK : public engine::Component {
public:
    void Start() override;
};
