/*
 * Holds the process-wide haptics service and two implementations that drive no device: one counts
 * and logs requests, the other records them. The free Haptic() gets the current service from
 * Service() and calls it, and SetService swaps it. g_serviceMutex guards the slot, while each
 * implementation guards its own data with its own mutex, so requests may come from several
 * threads.
 */
#include "platform/haptics/Haptics.h"

#include <algorithm>
#include <string>

#include "engine/core/Log.h"

namespace platform::haptics {

const char* HapticTypeName(HapticTypes type) {
    switch (type) {
        case HapticTypes::Selection: return "Selection";
        case HapticTypes::Success: return "Success";
        case HapticTypes::Warning: return "Warning";
        case HapticTypes::Failure: return "Failure";
        case HapticTypes::LightImpact: return "LightImpact";
        case HapticTypes::MediumImpact: return "MediumImpact";
        case HapticTypes::HeavyImpact: return "HeavyImpact";
        case HapticTypes::RigidImpact: return "RigidImpact";
        case HapticTypes::SoftImpact: return "SoftImpact";
        case HapticTypes::None: return "None";
    }
    // Reached by a value cast from outside the enum. The switch has no default label, so compilers
    // can warn when a new kind lacks a case.
    return "Unknown";
}

void DesktopHaptics::Haptic(HapticTypes type, bool allowFallbackVibration) {
    {
        // Locked for the count alone, so logging does not happen under the mutex.
        std::lock_guard lock(mutex_);
        ++count_;
    }
    engine::Log::Debug(std::string("haptic ") + HapticTypeName(type) +
                           (allowFallbackVibration ? " (fallback allowed)" : "") + ": no vibration on this machine",
                       "Haptics");
}

int DesktopHaptics::requestCount() const {
    std::lock_guard lock(mutex_);
    return count_;
}

void RecordingHaptics::Haptic(HapticTypes type, bool allowFallbackVibration) {
    std::lock_guard lock(mutex_);
    requests_.push_back({type, allowFallbackVibration});
}

std::vector<RecordingHaptics::Request> RecordingHaptics::requests() const {
    std::lock_guard lock(mutex_);
    // Returned as a copy, because a reference would be read after the lock is gone.
    return requests_;
}

size_t RecordingHaptics::count() const {
    std::lock_guard lock(mutex_);
    return requests_.size();
}

size_t RecordingHaptics::count(HapticTypes type) const {
    std::lock_guard lock(mutex_);
    return static_cast<size_t>(
        std::count_if(requests_.begin(), requests_.end(), [type](const Request& r) { return r.type == type; }));
}

void RecordingHaptics::Clear() {
    std::lock_guard lock(mutex_);
    requests_.clear();
}

namespace {
std::mutex g_serviceMutex;
std::shared_ptr<Haptics>& Slot() {
    static std::shared_ptr<Haptics> slot = std::make_shared<DesktopHaptics>();
    return slot;
}
}  // namespace

std::shared_ptr<Haptics> Service() {
    std::lock_guard lock(g_serviceMutex);
    return Slot();
}

void Haptic(HapticTypes type, bool allowFallbackVibration) {
    // Service() returns its own shared_ptr and drops the lock, so a SetService during this call
    // cannot destroy the service in use.
    Service()->Haptic(type, allowFallbackVibration);
}

void SetService(std::shared_ptr<Haptics> haptics) {
    std::lock_guard lock(g_serviceMutex);
    // Replacing may destroy the old service under the lock, so its destructor must not call
    // Service() or SetService().
    Slot() = haptics ? std::move(haptics) : std::make_shared<DesktopHaptics>();
}

}  // namespace platform::haptics
