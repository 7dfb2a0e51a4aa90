#pragma once

#include <string>

// The distribution channel, sent with every event as a super property.
class ChannelB {
public:
    static inline const std::string key = "platform_name";

    static void Channel(const std::string& value);
};
