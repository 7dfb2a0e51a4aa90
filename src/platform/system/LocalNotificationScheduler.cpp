/*
 * Holds notifications until their time comes, passes them to the notifier and remembers their ids
 * so that they can be closed again. Schedule fills the queue, Update shows what is due, and
 * ClearAll empties the queue and closes what was shown. An id may arrive long after its show, so a
 * generation number in shared state tells whether a clear came in between.
 */
#include "platform/system/LocalNotificationScheduler.h"

#include <algorithm>

namespace platform {

LocalNotificationScheduler::LocalNotificationScheduler(std::shared_ptr<Notifier> notifier, Clock clock)
    : notifier_(std::move(notifier)), clock_(clock ? std::move(clock) : Clock([] { return std::chrono::system_clock::now(); })) {}

void LocalNotificationScheduler::Schedule(const DesktopNotification& notification,
                                          std::chrono::system_clock::time_point fireTime,
                                          std::optional<std::chrono::seconds> repeat) {
    // A span of zero or less would keep the catch-up loop in Update from ending, so such an entry
    // fires just once.
    if (repeat && repeat->count() <= 0) repeat.reset();
    pending_.push_back({notification, fireTime, repeat});
}

void LocalNotificationScheduler::Update() {
    if (pending_.empty() || !notifier_) return;
    const auto now = clock_();
    std::vector<DesktopNotification> due;
    for (auto it = pending_.begin(); it != pending_.end();) {
        if (it->fireTime > now) {
            ++it;
            continue;
        }
        due.push_back(it->notification);
        // An hourly entry due at 10:00 and first checked at 12:30 is shown once and moves on to
        // 13:00.
        if (it->repeat) {
            // One show per Update however long the app was away.
            while (it->fireTime <= now) it->fireTime += *it->repeat;
            ++it;
        } else {
            it = pending_.erase(it);
        }
    }
    for (const auto& n : due) {
        // The callback holds the shared ids and not the scheduler, so it can still run after the
        // scheduler is gone.
        auto shown = shown_;
        const uint64_t generation = shown->generation;
        // Weak, so that a callback stored in the notifier does not keep that notifier alive.
        std::weak_ptr<Notifier> weak = notifier_;
        notifier_->Show(n, [shown, generation, weak](std::optional<uint32_t> id) {
            if (!id) return;
            if (shown->generation == generation) {
                shown->ids.push_back(*id);
            } else if (auto n2 = weak.lock()) {
                n2->Close(*id);  // cleared while it was on its way
            }
        });
    }
}

void LocalNotificationScheduler::ClearAll() {
    pending_.clear();
    auto ids = std::move(shown_->ids);
    shown_->ids.clear();
    // Shows still on their way now carry an old number, and their callbacks close the id instead
    // of storing it.
    ++shown_->generation;
    if (!notifier_) return;
    for (uint32_t id : ids) notifier_->Close(id);
}

}  // namespace platform
