#pragma once

#include <memory>
#include <string>

#include "platform/analytics/Analytics.h"

// Where the app's analytics classes find the analytics service. Until a
// service is set every event is dropped (the app runs without analytics).
class AnalyticsSdk {
public:
    // The distribution channel of this build, registered as a super property.
    static constexpr const char* DefaultChannel = "Quensa- QNS";

    // What the analytics component does when it starts: takes the service
    // and registers the channel super property (ChannelB::Channel).
    static void Start(std::shared_ptr<platform::Analytics> service, const std::string& channel = DefaultChannel);

    static void Set(std::shared_ptr<platform::Analytics> service);
    // Null when none is set.
    static std::shared_ptr<platform::Analytics> Get();
};
