#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/system/Notifier.h"

namespace platform {

// The app's own schedule of local notifications: each is shown through the
// notifier once its fire time has come (checked by Update, which the app
// calls every frame); with a repeat span it is shown again every span.
// ClearAll drops what is still waiting and closes what has been shown.
class LocalNotificationScheduler {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    explicit LocalNotificationScheduler(std::shared_ptr<Notifier> notifier, Clock clock = nullptr);

    void Schedule(const DesktopNotification& notification, std::chrono::system_clock::time_point fireTime,
                  std::optional<std::chrono::seconds> repeat = std::nullopt);
    void Update();
    void ClearAll();

    size_t PendingCount() const { return pending_.size(); }
    Notifier& notifier() { return *notifier_; }

private:
    struct Pending {
        DesktopNotification notification;
        std::chrono::system_clock::time_point fireTime;
        std::optional<std::chrono::seconds> repeat;
    };
    std::shared_ptr<Notifier> notifier_;
    Clock clock_;
    std::vector<Pending> pending_;
    // Ids of shown notifications; shared with the show callbacks, which may
    // answer after a ClearAll (their id is then closed at once).
    struct Shown {
        std::vector<uint32_t> ids;
        uint64_t generation = 0;
    };
    std::shared_ptr<Shown> shown_ = std::make_shared<Shown>();
};

}  // namespace platform
