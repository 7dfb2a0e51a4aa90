#pragma once

#include <memory>
#include <mutex>
#include <vector>

namespace platform::haptics {

// The kinds of haptic the app asks for; the patterns behind them belong to
// the device.
enum class HapticTypes {
    Selection,
    Success,
    Warning,
    Failure,
    LightImpact,
    MediumImpact,
    HeavyImpact,
    RigidImpact,
    SoftImpact,
    None,
};

const char* HapticTypeName(HapticTypes type);

// The device's haptics engine.
class Haptics {
public:
    virtual ~Haptics() = default;
    // Plays one haptic of `type`. Where the device has no haptics engine a
    // plain vibration is used only when `allowFallbackVibration` is set.
    virtual void Haptic(HapticTypes type, bool allowFallbackVibration) = 0;
    virtual bool HapticsSupported() const = 0;
};

// Desktops have no vibration: a request is counted and logged at debug
// level, nothing more.
class DesktopHaptics : public Haptics {
public:
    void Haptic(HapticTypes type, bool allowFallbackVibration) override;
    bool HapticsSupported() const override { return false; }
    int requestCount() const;

private:
    mutable std::mutex mutex_;
    int count_ = 0;
};

// Keeps every request, for tests.
class RecordingHaptics : public Haptics {
public:
    struct Request {
        HapticTypes type;
        bool allowFallbackVibration;
    };
    void Haptic(HapticTypes type, bool allowFallbackVibration) override;
    bool HapticsSupported() const override { return true; }
    std::vector<Request> requests() const;
    size_t count() const;
    size_t count(HapticTypes type) const;
    void Clear();

private:
    mutable std::mutex mutex_;
    std::vector<Request> requests_;
};

// The process's haptics service: a DesktopHaptics until one is installed.
// Installing null puts the desktop one back.
std::shared_ptr<Haptics> Service();
void SetService(std::shared_ptr<Haptics> haptics);

// Plays one haptic through the installed service.
void Haptic(HapticTypes type, bool allowFallbackVibration = false);

}  // namespace platform::haptics
