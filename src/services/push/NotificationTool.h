#pragma once

#include <chrono>
#include <string>

// Calendar units of a repeat.
enum class RepeatInterval {
    Era = 2,
    Year = 4,
    Month = 8,
    Day = 16,
    Hour = 32,
    Minute = 64,
    Second = 128,
    Week = 256,
    Weekday = 512,
    WeekdayOrdinal = 1024,
    Quarter = 2048,
};

// Local notifications through the app's own schedule; shown as desktop
// notifications when their time has come.
class NotificationTool {
public:
    static constexpr const char* ChannelId = "channel_id";

    // One notification at `time`, badge 1. The repeat flag, unit and channel
    // are taken and not used: it fires once.
    static void RegisterNotification(const std::string& title, const std::string& message,
                                     std::chrono::system_clock::time_point time, bool isRepeatDay,
                                     RepeatInterval repeatUnit, const std::string& channel,
                                     const std::string& smallIconId, const std::string& largeIconId);
    // The short form does nothing.
    static void RegisterNotification(const std::string&, const std::string&, std::chrono::system_clock::time_point,
                                     bool, RepeatInterval) {}
    // Drops what is waiting and closes what has been shown.
    static void ClearNotification();
    static std::chrono::seconds GetTimeInterval(RepeatInterval interval);
};
