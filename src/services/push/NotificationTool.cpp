/*
 * Turns a reminder request into a desktop notification, hands it with its due time to the local
 * notification schedule, and asks for the ticker that drives that schedule frame by frame.
 * Registering, ticking and clearing all go through MobileServices::LocalNotifications(), so that
 * object holds the state. The interval helper stands apart: it only converts a repeat unit to
 * seconds.
 */
#include "services/push/NotificationTool.h"

#include <ctime>

#include "engine/core/Log.h"
#include "services/mobile/MobileServices.h"
#include "shell/MonoSingleton.h"

namespace {

constexpr const char* kChannel = "notification";

// Checks the schedule every frame.
class LocalNotificationTicker : public MonoSingleton<LocalNotificationTicker> {
public:
    void Update() override { MobileServices::LocalNotifications().Update(); }
};

std::string TimeText(std::chrono::system_clock::time_point time) {
    std::time_t t = std::chrono::system_clock::to_time_t(time);
    std::tm local{};
    // The caller-owned struct keeps the result out of the static buffer that plain localtime
    // shares between callers.
    localtime_r(&t, &local);
    // A four-digit year gives 19 characters plus the terminator, so 32 bytes leave room.
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &local);
    return buffer;
}

}  // namespace

void NotificationTool::RegisterNotification(const std::string& title, const std::string& message,
                                            std::chrono::system_clock::time_point time, bool, RepeatInterval,
                                            const std::string&, const std::string& smallIconId,
                                            const std::string& largeIconId) {
    engine::Log::Error("开启提醒：" + TimeText(time), kChannel);
    platform::DesktopNotification n;
    n.title = title;
    n.body = message;
    // The small icon is used only when the large one is empty; with both empty the icon stays
    // empty.
    n.icon = !largeIconId.empty() ? largeIconId : smallIconId;
    n.badge = 1;
    MobileServices::LocalNotifications().Schedule(n, time);
    LocalNotificationTicker::Instance();
}

void NotificationTool::ClearNotification() { MobileServices::LocalNotifications().ClearAll(); }

std::chrono::seconds NotificationTool::GetTimeInterval(RepeatInterval interval) {
    using namespace std::chrono;
    constexpr auto day = duration_cast<seconds>(hours(24));
    switch (interval) {
        // A month is a fixed 30 days (2,592,000 seconds), not a calendar month; a quarter is
        // likewise a fixed 91 days.
        case RepeatInterval::Month: return 30 * day;
        case RepeatInterval::Hour: return duration_cast<seconds>(hours(1));
        case RepeatInterval::Minute: return duration_cast<seconds>(minutes(1));
        case RepeatInterval::Week:
        case RepeatInterval::Weekday:
        case RepeatInterval::WeekdayOrdinal: return 7 * day;
        case RepeatInterval::Quarter: return 91 * day;
        default: return day;
    }
}
