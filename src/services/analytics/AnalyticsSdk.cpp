/*
 * Keeps one process-wide analytics service behind a mutex. Get hands out a shared_ptr copy, so the
 * service a caller holds survives a later Set.
 */
#include "services/analytics/AnalyticsSdk.h"

#include <mutex>

#include "services/analytics/ChannelB.h"

namespace {
std::mutex& SdkMutex() {
    static std::mutex m;
    return m;
}
std::shared_ptr<platform::Analytics>& SdkSlot() {
    static std::shared_ptr<platform::Analytics> slot;
    return slot;
}
}  // namespace

void AnalyticsSdk::Start(std::shared_ptr<platform::Analytics> service, const std::string& channel) {
    // The service goes in first, so Get already returns it while the channel is being registered.
    Set(std::move(service));
    ChannelB::Channel(channel);
}

void AnalyticsSdk::Set(std::shared_ptr<platform::Analytics> service) {
    std::lock_guard lock(SdkMutex());
    SdkSlot() = std::move(service);
}

std::shared_ptr<platform::Analytics> AnalyticsSdk::Get() {
    std::lock_guard lock(SdkMutex());
    return SdkSlot();
}
