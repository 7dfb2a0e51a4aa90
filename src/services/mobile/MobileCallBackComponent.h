#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "framework/FrameworkComponent.h"

enum class ShootingType { StartShootDetect = 0, StopShootDetect = 1, Shoot = 2 };

// The app's native-call object: native toasts and screenshot detection,
// which reports through MobileCallBackComponent::Shooting.
class NativeCallObject {
public:
    virtual ~NativeCallObject() = default;
    virtual void ShowToast(const std::string& text) = 0;
};

class MobileCallBackComponent;

// On a desktop: the toast is a short desktop notification and a screenshot
// is a new file in the screenshot folder.
std::unique_ptr<NativeCallObject> CreateDesktopNativeCallObject(MobileCallBackComponent& owner);

// A multicast callback without arguments.
class ShootEvent {
public:
    using Id = int;
    Id Add(std::function<void()> fn) {
        handlers_[++last_] = std::move(fn);
        return last_;
    }
    void Remove(Id id) { handlers_.erase(id); }
    size_t Count() const { return handlers_.size(); }
    void Invoke() {
        // A copy, so a handler may add or remove handlers.
        auto copy = handlers_;
        for (auto& [id, fn] : copy)
            if (handlers_.count(id) && fn) fn();
    }

private:
    std::map<Id, std::function<void()>> handlers_;
    Id last_ = 0;
};

// The bridge to the native-call object (GameEntry::MobileCallBack).
class MobileCallBackComponent : public fw::FrameworkComponent {
public:
    ShootEvent Shoot;

    // Creates the native-call object, then asks for the storage permission.
    // A creation error is logged ("Can't InstanceAndroidJavaObject") and
    // contained: false comes back, nothing else happens.
    bool Init();
    bool InstallCallAndroid();
    void FileAccessPermissions();
    // A native toast; logged and dropped without a native-call object.
    void CallToast(const std::string& str);
    // Entry of the native side: "StartShootDetect", "StopShootDetect",
    // "Shoot" or their numbers.
    void Shooting(const std::string& str);

    static std::optional<ShootingType> ParseShootingType(const std::string& str, int* number = nullptr);

    bool HasNativeCallObject() const { return _pluginActivity != nullptr; }

    // How the native-call object is made; the desktop's by default.
    static inline std::function<std::unique_ptr<NativeCallObject>(MobileCallBackComponent&)> CreateNativeCallObject;

    void OnDestroy() override;

private:
    std::unique_ptr<NativeCallObject> _pluginActivity;
};
