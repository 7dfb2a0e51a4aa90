#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/system/Notifier.h"

namespace engine {
class MainThreadQueue;
}

namespace platform {

// Desktop notifications through the freedesktop notification service
// (org.freedesktop.Notifications on the session bus, or on the bus at
// `busAddress`). Every call is asynchronous on a D-Bus thread of its own;
// answers come back on the main thread through `queue`. A bus or service
// that is not there makes Show answer none (logged), never throw.
class DbusNotifier final : public Notifier {
public:
    using Poster = std::function<void(std::function<void()>)>;
    explicit DbusNotifier(engine::MainThreadQueue& queue, std::string busAddress = {});
    // `post` runs a closure on the main thread (for a notifier that
    // outlives one application object: it looks up the current one).
    explicit DbusNotifier(Poster post, std::string busAddress = {});
    ~DbusNotifier() override;
    DbusNotifier(const DbusNotifier&) = delete;
    DbusNotifier& operator=(const DbusNotifier&) = delete;

    void Show(const DesktopNotification& notification, Done done = nullptr) override;
    void Close(uint32_t id) override;

    static constexpr const char* kService = "org.freedesktop.Notifications";
    static constexpr const char* kPath = "/org/freedesktop/Notifications";
    static constexpr const char* kInterface = "org.freedesktop.Notifications";

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
