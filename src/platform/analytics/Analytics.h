#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace platform {

// A property value as the analytics service receives it.
using AnalyticsValue = std::variant<std::string, float, int32_t, bool>;
// Properties in the order they were added (the order is part of the event).
using AnalyticsProperties = std::vector<std::pair<std::string, AnalyticsValue>>;

// The analytics service: events with properties, timed events, user-profile
// properties, super properties (sent with every later event) and a login id.
// Called on the main thread; nothing is awaited.
class Analytics {
public:
    virtual ~Analytics() = default;

    virtual void Track(const std::string& eventName, const AnalyticsProperties& properties) = 0;
    // Starts (or restarts) the timer of an event name.
    virtual void TimerStart(const std::string& eventName) = 0;
    // Sends the timed event with its duration since TimerStart.
    virtual void TimerEnd(const std::string& eventName, const AnalyticsProperties& properties) = 0;
    virtual void ProfileSet(const AnalyticsProperties& properties) = 0;
    virtual void ProfileSetOnce(const AnalyticsProperties& properties) = 0;
    virtual void RegisterSuperProperties(const AnalyticsProperties& properties) = 0;
    virtual void Login(const std::string& loginId) = 0;
};

}  // namespace platform
