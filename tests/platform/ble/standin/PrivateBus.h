#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace bluez_standin {

// A private dbus-daemon for one test: its own configuration (anyone may own
// any name) and socket in a fresh temporary folder, so it runs headless and
// alike as root or not. Stopped and removed when destroyed.
class PrivateBus {
public:
    PrivateBus();
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    bool ok() const { return !address_.empty(); }
    const std::string& address() const { return address_; }
    const std::string& error() const { return error_; }

private:
    std::filesystem::path folder_;
    std::string address_;
    std::string error_;
    pid_t pid_ = -1;
};

}  // namespace bluez_standin
