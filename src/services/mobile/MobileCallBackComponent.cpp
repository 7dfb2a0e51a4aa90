/*
 * Connects a native-call object to the component: toasts go out through it, and screenshot reports
 * come back as text through Shooting, which turns them into the Shoot event or a log line.
 * InstallCallAndroid has to succeed first, since CallToast and Shooting both check _pluginActivity
 * and go no further without it. The desktop object watches the screenshot folder and holds its
 * owner only weakly.
 */
#include "services/mobile/MobileCallBackComponent.h"

#include <charconv>
#include <exception>

#include "engine/core/App.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "platform/system/ScreenshotWatcher.h"
#include "services/mobile/MobileServices.h"

namespace {

constexpr const char* kChannel = "native";
constexpr const char* kStoragePermission = "android.permission.READ_EXTERNAL_STORAGE";

class DesktopNativeCallObject final : public NativeCallObject {
public:
    // Throws when there is no application or the watcher cannot start; InstallCallAndroid catches
    // both, so a half-made object never reaches _pluginActivity.
    explicit DesktopNativeCallObject(MobileCallBackComponent& owner) {
        auto* app = engine::App::Current();
        if (!app) throw std::runtime_error("no application");
        engine::Weak<MobileCallBackComponent> weak(&owner);
        watcher_ = std::make_unique<platform::ScreenshotWatcher>(
            MobileServices::ScreenshotFolder(), app->Queue(), [weak](const std::filesystem::path&) {
                if (auto* o = weak.Get()) o->Shooting("Shoot");
            });
        if (!watcher_->ok()) throw std::runtime_error(watcher_->error());
        // Posted, not called directly: the constructor has not returned yet, so on a first install
        // _pluginActivity is still null and Shooting would drop the report.
        app->Queue().Post([weak] {
            if (auto* o = weak.Get()) o->Shooting("StartShootDetect");
        });
    }
    void ShowToast(const std::string& text) override {
        platform::DesktopNotification n;
        n.title = text;
        n.expireMs = 2000;
        n.category = "x-morvexa.toast";
        MobileServices::Notifier().Show(n);
    }

private:
    std::unique_ptr<platform::ScreenshotWatcher> watcher_;
};

}  // namespace

std::unique_ptr<NativeCallObject> CreateDesktopNativeCallObject(MobileCallBackComponent& owner) {
    return std::make_unique<DesktopNativeCallObject>(owner);
}

bool MobileCallBackComponent::Init() {
    if (!InstallCallAndroid()) return false;
    FileAccessPermissions();
    return true;
}

bool MobileCallBackComponent::InstallCallAndroid() {
    try {
        _pluginActivity = CreateNativeCallObject ? CreateNativeCallObject(*this) : CreateDesktopNativeCallObject(*this);
        if (!_pluginActivity) throw std::runtime_error("no native-call object");
        return true;
    } catch (const std::exception& e) {
        // When creation throws, the assignment never happens and an object from an earlier install
        // would stay; the reset makes HasNativeCallObject agree with the false returned.
        _pluginActivity.reset();
        engine::Log::Error(std::string("Can't InstanceAndroidJavaObject: ") + e.what(), kChannel);
    } catch (...) {
        _pluginActivity.reset();
        engine::Log::Error("Can't InstanceAndroidJavaObject", kChannel);
    }
    return false;
}

void MobileCallBackComponent::FileAccessPermissions() {
    auto& permissions = MobileServices::Permissions();
    // The null callback means the answer is not observed here: Init returns true whether or not
    // the permission is granted.
    if (!permissions.HasUserAuthorizedPermission(kStoragePermission))
        permissions.RequestUserPermission(kStoragePermission, nullptr);
}

void MobileCallBackComponent::CallToast(const std::string& str) {
    if (!_pluginActivity) {
        engine::Log::Warning("toast dropped: no native-call object", kChannel);
        return;
    }
    try {
        _pluginActivity->ShowToast(str);
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("ShowToast failed: ") + e.what(), kChannel);
    }
}

// Names must match exactly; only the numeric form may have blanks around it. For " +2 " the blanks
// are cut, the plus is skipped and 2 gives Shoot, while "2x" and blank text give nullopt.
std::optional<ShootingType> MobileCallBackComponent::ParseShootingType(const std::string& str, int* number) {
    if (str == "StartShootDetect") return ShootingType::StartShootDetect;
    if (str == "StopShootDetect") return ShootingType::StopShootDetect;
    if (str == "Shoot") return ShootingType::Shoot;
    // Numbers, also those no name has.
    size_t b = str.find_first_not_of(" \t");
    size_t e = str.find_last_not_of(" \t");
    if (b == std::string::npos) return std::nullopt;
    const char* first = str.data() + b;
    const char* last = str.data() + e + 1;
    // std::from_chars accepts no leading plus, so it is stepped over by hand.
    if (*first == '+') ++first;
    int value = 0;
    auto [ptr, ec] = std::from_chars(first, last, value);
    if (ec != std::errc() || ptr != last) return std::nullopt;
    if (number) *number = value;
    // The enum's underlying type is int, so a number such as 7 is a valid value without a name;
    // Shooting logs it in its default case.
    return static_cast<ShootingType>(value);
}

void MobileCallBackComponent::Shooting(const std::string& str) {
    if (!_pluginActivity) return;
    auto type = ParseShootingType(str);
    if (!type) return;
    switch (*type) {
        case ShootingType::Shoot:
            Shoot.Invoke();
            engine::Log::Info("Shoot", kChannel);
            break;
        case ShootingType::StopShootDetect:
            engine::Log::Info("StopShootDetect", kChannel);
            break;
        case ShootingType::StartShootDetect:
            engine::Log::Info("StartShootDetect", kChannel);
            break;
        default:
            engine::Log::Error("ErrorEnumType", kChannel);
            break;
    }
}

void MobileCallBackComponent::OnDestroy() {
    // From here on a late report finds no object and Shooting returns at once.
    _pluginActivity.reset();
    fw::FrameworkComponent::OnDestroy();
}
