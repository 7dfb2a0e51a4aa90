#include "platform/notify/DbusNotifier.h"

#include <chrono>
#include <map>
#include <vector>

#include <sdbus-c++/sdbus-c++.h>

#include "engine/core/Log.h"
#include "engine/core/MainThreadQueue.h"
#include "platform/ble/bluez/DbusLoop.h"

namespace platform {

namespace {
constexpr const char* kChannel = "notify";
}

struct DbusNotifier::Impl {
    DbusNotifier::Poster post;
    std::string busAddress;
    std::unique_ptr<sdbus::IProxy> proxy;  // loop thread only
    bool failedOnce = false;
    // A failed connect is retried at most this often: the bus library keeps
    // a little memory of every failed attempt.
    std::chrono::steady_clock::time_point lastFailure{};
    static constexpr std::chrono::seconds kRetryAfter{30};
    ble::DbusLoop loop;  // last: joined first, before the proxy goes

    Impl(DbusNotifier::Poster p, std::string address) : post(std::move(p)), busAddress(std::move(address)) {}

    // Loop thread: the proxy, connecting first when needed; null when the
    // bus cannot be reached.
    sdbus::IProxy* Proxy() {
        if (proxy && loop.connection()) return proxy.get();
        proxy.reset();
        if (failedOnce && std::chrono::steady_clock::now() - lastFailure < kRetryAfter) return nullptr;
        try {
            if (!loop.connection())
                loop.SetConnection(busAddress.empty() ? sdbus::createSessionBusConnection()
                                                      : sdbus::createSessionBusConnectionWithAddress(busAddress));
            proxy = sdbus::createProxy(*loop.connection(), kService, kPath);
        } catch (const std::exception& e) {
            if (!failedOnce) engine::Log::Warning(std::string("no desktop notification service: ") + e.what(), kChannel);
            failedOnce = true;
            lastFailure = std::chrono::steady_clock::now();
            loop.SetConnection(nullptr);
            return nullptr;
        }
        return proxy.get();
    }

    void Answer(const Done& done, std::optional<uint32_t> id) {
        if (done && post) post([done, id] { done(id); });
    }
};

DbusNotifier::DbusNotifier(engine::MainThreadQueue& queue, std::string busAddress)
    : DbusNotifier(Poster([&queue](std::function<void()> fn) { queue.Post(std::move(fn)); }), std::move(busAddress)) {}

DbusNotifier::DbusNotifier(Poster post, std::string busAddress)
    : impl_(std::make_unique<Impl>(std::move(post), std::move(busAddress))) {
    impl_->loop.onConnectionLost = [impl = impl_.get()] { impl->proxy.reset(); };
}

DbusNotifier::~DbusNotifier() {
    // The proxy and connection go on the loop thread they were used on.
    impl_->loop.Run([impl = impl_.get()] {
        impl->proxy.reset();
        impl->loop.SetConnection(nullptr);
    });
}

void DbusNotifier::Show(const DesktopNotification& n, Done done) {
    // Raw: the destructor's synchronous run on the loop thread comes after
    // every task posted here and drops the proxy, so no reply outlives it.
    Impl* impl = impl_.get();
    impl->loop.Post([impl, n, done] {
        sdbus::IProxy* proxy = impl->Proxy();
        if (!proxy) return impl->Answer(done, std::nullopt);
        std::map<std::string, sdbus::Variant> hints;
        if (!n.category.empty()) hints["category"] = sdbus::Variant(n.category);
        if (n.badge > 0) hints["x-morvexa-badge"] = sdbus::Variant(static_cast<int32_t>(n.badge));
        try {
            proxy->callMethodAsync("Notify")
                .onInterface(kInterface)
                .withArguments(n.appName, uint32_t{0}, n.icon, n.title, n.body, std::vector<std::string>{}, hints,
                               n.expireMs)
                .uponReplyInvoke([impl, done](const sdbus::Error* error, uint32_t id) {
                    if (error) {
                        engine::Log::Warning("notification not shown: " + error->getMessage(), kChannel);
                        return impl->Answer(done, std::nullopt);
                    }
                    impl->Answer(done, id);
                });
        } catch (const std::exception& e) {
            engine::Log::Warning(std::string("notification not sent: ") + e.what(), kChannel);
            impl->Answer(done, std::nullopt);
        }
    });
}

void DbusNotifier::Close(uint32_t id) {
    Impl* impl = impl_.get();
    impl->loop.Post([impl, id] {
        sdbus::IProxy* proxy = impl->Proxy();
        if (!proxy) return;
        try {
            proxy->callMethodAsync("CloseNotification").onInterface(kInterface).withArguments(id).uponReplyInvoke(
                [id](const sdbus::Error* error) {
                    // Closing one that has already gone is not worth a warning.
                    if (error) engine::Log::Debug("notification " + std::to_string(id) + " not closed: " + error->getMessage(), kChannel);
                });
        } catch (const std::exception& e) {
            engine::Log::Warning(std::string("notification close not sent: ") + e.what(), kChannel);
        }
    });
}

}  // namespace platform
