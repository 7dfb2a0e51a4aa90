#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// One desktop notification.
struct DesktopNotification {
    std::string appName = "Morvexa";
    std::string title;
    std::string body;
    std::string icon;           // icon name or file; empty for the app's
    std::string category;       // freedesktop category hint; empty for none
    int32_t expireMs = -1;      // -1: the service's default, 0: never
    int badge = 0;              // shown count; 0 for none
};

// The desktop's notification service. Calls return at once; `done` gets the
// service's id of the shown notification, or none when it could not be
// shown, on the main thread (through the queue the implementation was given).
class Notifier {
public:
    using Done = std::function<void(std::optional<uint32_t> id)>;
    virtual ~Notifier() = default;
    virtual void Show(const DesktopNotification& notification, Done done = nullptr) = 0;
    virtual void Close(uint32_t id) = 0;
};

// Keeps what it was asked; shows get ids 1, 2, ... answered at once.
class RecordingNotifier final : public Notifier {
public:
    void Show(const DesktopNotification& notification, Done done = nullptr) override {
        uint32_t id;
        {
            std::lock_guard lock(mutex_);
            id = ++lastId_;
            shown_.push_back(notification);
            open_[id] = notification;
        }
        if (done) done(id);
    }
    void Close(uint32_t id) override {
        std::lock_guard lock(mutex_);
        closed_.push_back(id);
        open_.erase(id);
    }
    std::vector<DesktopNotification> Shown() const {
        std::lock_guard lock(mutex_);
        return shown_;
    }
    std::vector<uint32_t> Closed() const {
        std::lock_guard lock(mutex_);
        return closed_;
    }
    size_t OpenCount() const {
        std::lock_guard lock(mutex_);
        return open_.size();
    }

private:
    mutable std::mutex mutex_;
    uint32_t lastId_ = 0;
    std::vector<DesktopNotification> shown_;
    std::vector<uint32_t> closed_;
    std::map<uint32_t, DesktopNotification> open_;
};

}  // namespace platform
