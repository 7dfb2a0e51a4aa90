#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/system/Launcher.h"

namespace platform {

// Runtime permissions ("android.permission.CAMERA", ...). A desktop grants
// them all, yet a request still answers through its callback, so the pages
// keep the flow they have on a phone.
class Permissions {
public:
    using Answer = std::function<void(bool granted)>;
    virtual ~Permissions() = default;
    virtual bool HasUserAuthorizedPermission(const std::string& permission) = 0;
    // `answer` (optional) runs later on the main thread.
    virtual void RequestUserPermission(const std::string& permission, Answer answer) = 0;
};

class DesktopPermissions final : public Permissions {
public:
    // `post` runs a closure on the main thread later (the main-thread queue).
    explicit DesktopPermissions(std::function<void(std::function<void()>)> post) : post_(std::move(post)) {}
    bool HasUserAuthorizedPermission(const std::string&) override { return true; }
    void RequestUserPermission(const std::string&, Answer answer) override {
        if (answer && post_) post_([answer] { answer(true); });
    }

private:
    std::function<void(std::function<void()>)> post_;
};

// Permissions a test sets; requests wait until the test answers them.
class FakePermissions final : public Permissions {
public:
    bool HasUserAuthorizedPermission(const std::string& permission) override {
        std::lock_guard lock(mutex_);
        return granted_[permission];
    }
    void RequestUserPermission(const std::string& permission, Answer answer) override {
        std::lock_guard lock(mutex_);
        requests_.push_back(permission);
        waiting_.push_back({permission, std::move(answer)});
    }
    void Set(const std::string& permission, bool granted) {
        std::lock_guard lock(mutex_);
        granted_[permission] = granted;
    }
    // Answers the oldest waiting request (and sets the permission so);
    // false when none waits.
    bool Answer(bool granted) {
        std::pair<std::string, Permissions::Answer> next;
        {
            std::lock_guard lock(mutex_);
            if (waiting_.empty()) return false;
            next = std::move(waiting_.front());
            waiting_.erase(waiting_.begin());
            granted_[next.first] = granted;
        }
        if (next.second) next.second(granted);
        return true;
    }
    std::vector<std::string> Requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    mutable std::mutex mutex_;
    std::map<std::string, bool> granted_;
    std::vector<std::string> requests_;
    std::vector<std::pair<std::string, Permissions::Answer>> waiting_;
};

// Opens a page of the system settings named by its intent action
// ("android.settings.BLUETOOTH_SETTINGS"); an empty action is the app's own
// settings page. False when nothing could be opened.
class SystemSettingsOpener {
public:
    virtual ~SystemSettingsOpener() = default;
    virtual bool Open(const std::string& action) = 0;
};

// On a desktop: the settings program's panel that matches the action
// (the control centre, else the desktop's default handler of "settings://").
class DesktopSettingsOpener final : public SystemSettingsOpener {
public:
    explicit DesktopSettingsOpener(Launcher launcher = SpawnDetached) : launcher_(std::move(launcher)) {}
    bool Open(const std::string& action) override;
    // The control-centre panel of an action ("" for its start page).
    static std::string PanelOf(const std::string& action);

private:
    Launcher launcher_;
};

class RecordingSettingsOpener final : public SystemSettingsOpener {
public:
    bool Open(const std::string& action) override {
        std::lock_guard lock(mutex_);
        opened_.push_back(action);
        return result;
    }
    std::vector<std::string> Opened() const {
        std::lock_guard lock(mutex_);
        return opened_;
    }
    bool result = true;

private:
    mutable std::mutex mutex_;
    std::vector<std::string> opened_;
};

// Facts about the system for the settings bridge.
struct SystemFacts {
    static std::string Language();        // "en-US" from LANG / LC_ALL, "en-US" without one
    static std::string SystemVersion();   // kernel release
    static std::string Model();           // the machine's product name, "" when unknown
    static std::string Brand();           // the machine's vendor, "" when unknown
};

}  // namespace platform
