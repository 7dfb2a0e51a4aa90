#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/system/Notifier.h"

namespace platform {

// Kinds of what the push service delivers.
enum class PushKind { CustomMessage = 0, MessageReceived = 1, MessageOpened = 2 };

// The push-notification service: registration, the alias and tags that the
// vendor's server pushes to, and the callbacks of what arrives. Callbacks
// run on the main thread.
class PushClient {
public:
    struct Callbacks {
        std::function<void(PushKind kind, const nlohmann::json& result)> onNotify;
        std::function<void(const std::string& regId)> onRegId;
        // (action, alias, operation, errorCode)
        std::function<void(int action, const std::string& alias, int operation, int errorCode)> onAlias;
        std::function<void(int action, const std::vector<std::string>& tags, int operation, int errorCode)> onTags;
        std::function<void(bool result)> onBindPhoneNum;
        std::function<void(const std::string& content, int errorCode)> onPrivacyPolicy;
        std::function<void(bool result)> onDemoReq;
    };

    virtual ~PushClient() = default;
    virtual void SetCallbacks(Callbacks callbacks) = 0;
    virtual void UpdatePrivacyPermissionStatus(bool granted) = 0;
    virtual void GetRegistrationId() = 0;  // answers through onRegId
    virtual void AddAlias(const std::string& alias) = 0;
    virtual void CleanAllAlias() = 0;
    virtual void CleanAllTags() = 0;
    virtual void StopPush() = 0;
    virtual void RestartPush() = 0;
    virtual bool IsPushStopped() = 0;
};

// The desktop's push service, inside the app: it keeps the registration,
// alias and tags for this run and shows what is delivered to it (Deliver)
// as a desktop notification, unless the service is stopped or nothing is
// registered under an alias.
class LocalPushClient final : public PushClient {
public:
    // `post` runs a closure later on the main thread.
    LocalPushClient(std::shared_ptr<Notifier> notifier, std::function<void(std::function<void()>)> post);

    void SetCallbacks(Callbacks callbacks) override;
    void UpdatePrivacyPermissionStatus(bool granted) override;
    void GetRegistrationId() override;
    void AddAlias(const std::string& alias) override;
    void CleanAllAlias() override;
    void CleanAllTags() override;
    void StopPush() override;
    void RestartPush() override;
    bool IsPushStopped() override;

    // A push for `alias` reaching this machine: shown and reported when the
    // alias is the registered one and the service runs; false otherwise.
    bool Deliver(const std::string& alias, const std::string& title, const std::string& content);

    std::set<std::string> Aliases() const;
    bool Consented() const;
    std::string RegistrationId() const;

private:
    void Post(std::function<void()> fn);

    std::shared_ptr<Notifier> notifier_;
    std::function<void(std::function<void()>)> post_;
    mutable std::mutex mutex_;
    std::shared_ptr<Callbacks> callbacks_ = std::make_shared<Callbacks>();
    bool consent_ = false;
    bool stopped_ = false;
    std::string regId_;
    std::set<std::string> aliases_;
    std::set<std::string> tags_;
};

// Records every call as text ("AddAlias 13800000000", "CleanAllAlias", ...).
class RecordingPushClient final : public PushClient {
public:
    void SetCallbacks(Callbacks c) override { callbacks = std::move(c); Record("SetCallbacks"); }
    void UpdatePrivacyPermissionStatus(bool granted) override { Record(std::string("Consent ") + (granted ? "true" : "false")); }
    void GetRegistrationId() override { Record("GetRegistrationId"); }
    void AddAlias(const std::string& alias) override { Record("AddAlias " + alias); }
    void CleanAllAlias() override { Record("CleanAllAlias"); }
    void CleanAllTags() override { Record("CleanAllTags"); }
    void StopPush() override { stopped = true; Record("StopPush"); }
    void RestartPush() override { stopped = false; Record("RestartPush"); }
    bool IsPushStopped() override { return stopped; }

    std::vector<std::string> Calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    Callbacks callbacks;
    bool stopped = false;

private:
    void Record(std::string s) {
        std::lock_guard lock(mutex_);
        calls_.push_back(std::move(s));
    }
    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
};

}  // namespace platform
