/*
 * Keeps the push registration in memory and answers registration, alias and tag requests through
 * posted callbacks. These requests read or change the state under the mutex, take a shared pointer
 * to the current callbacks there, and post a closure once the lock is released. The closures hold
 * that pointer and copied values, not the client itself. Deliver needs consent, a running service
 * and a matching alias; consent starts out false, so UpdatePrivacyPermissionStatus(true) has to
 * come first.
 */
#include "platform/system/PushClient.h"

#include <random>

namespace platform {

LocalPushClient::LocalPushClient(std::shared_ptr<Notifier> notifier, std::function<void(std::function<void()>)> post)
    : notifier_(std::move(notifier)), post_(std::move(post)) {}

void LocalPushClient::Post(std::function<void()> fn) {
    // Without a poster the closure is dropped, so the state still changes but no callback runs.
    if (post_) post_(std::move(fn));
}

void LocalPushClient::SetCallbacks(Callbacks callbacks) {
    std::lock_guard lock(mutex_);
    // A fresh object replaces the old set instead of changing it, so closures already posted
    // finish with the callbacks they captured.
    callbacks_ = std::make_shared<Callbacks>(std::move(callbacks));
}

void LocalPushClient::UpdatePrivacyPermissionStatus(bool granted) {
    std::lock_guard lock(mutex_);
    consent_ = granted;
}

void LocalPushClient::GetRegistrationId() {
    std::string id;
    std::shared_ptr<Callbacks> cb;
    {
        std::lock_guard lock(mutex_);
        // The id is made at the first request and kept, so later calls answer with the same 20 hex
        // digits.
        if (regId_.empty()) {
            std::random_device rd;
            static const char* hex = "0123456789abcdef";
            for (int i = 0; i < 20; ++i) regId_ += hex[rd() % 16];
        }
        id = regId_;
        cb = callbacks_;
    }
    Post([cb, id] {
        if (cb->onRegId) cb->onRegId(id);
    });
}

void LocalPushClient::AddAlias(const std::string& alias) {
    std::shared_ptr<Callbacks> cb;
    {
        std::lock_guard lock(mutex_);
        // One alias per device, as on a phone: a new one replaces the old.
        aliases_.clear();
        // An empty alias only clears the old one, after which Deliver finds no match.
        if (!alias.empty()) aliases_.insert(alias);
        cb = callbacks_;
    }
    Post([cb, alias] {
        if (cb->onAlias) cb->onAlias(1, alias, 1, 0);
    });
}

void LocalPushClient::CleanAllAlias() {
    std::shared_ptr<Callbacks> cb;
    {
        std::lock_guard lock(mutex_);
        aliases_.clear();
        cb = callbacks_;
    }
    Post([cb] {
        if (cb->onAlias) cb->onAlias(3, "", 1, 0);
    });
}

void LocalPushClient::CleanAllTags() {
    std::shared_ptr<Callbacks> cb;
    {
        std::lock_guard lock(mutex_);
        tags_.clear();
        cb = callbacks_;
    }
    Post([cb] {
        if (cb->onTags) cb->onTags(3, {}, 1, 0);
    });
}

void LocalPushClient::StopPush() {
    std::lock_guard lock(mutex_);
    stopped_ = true;
}

void LocalPushClient::RestartPush() {
    std::lock_guard lock(mutex_);
    stopped_ = false;
}

bool LocalPushClient::IsPushStopped() {
    std::lock_guard lock(mutex_);
    return stopped_;
}

bool LocalPushClient::Deliver(const std::string& alias, const std::string& title, const std::string& content) {
    std::shared_ptr<Callbacks> cb;
    {
        std::lock_guard lock(mutex_);
        if (stopped_ || !consent_ || !aliases_.count(alias)) return false;
        cb = callbacks_;
    }
    // The lock is released by now, so a slow notifier does not hold up other callers.
    if (notifier_) {
        DesktopNotification n;
        n.title = title;
        n.body = content;
        notifier_->Show(n);
    }
    nlohmann::json result = {{"title", title}, {"content", content}};
    Post([cb, result] {
        if (cb->onNotify) cb->onNotify(PushKind::MessageReceived, result);
    });
    return true;
}

std::set<std::string> LocalPushClient::Aliases() const {
    std::lock_guard lock(mutex_);
    return aliases_;
}

bool LocalPushClient::Consented() const {
    std::lock_guard lock(mutex_);
    return consent_;
}

std::string LocalPushClient::RegistrationId() const {
    std::lock_guard lock(mutex_);
    return regId_;
}

}  // namespace platform
