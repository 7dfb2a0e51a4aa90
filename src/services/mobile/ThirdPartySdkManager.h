#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Routine.h"

// The phone's support tool: its settings page for the app and the
// screen-cast page.
class AndroidTool {
public:
    virtual ~AndroidTool() = default;
    virtual void OpenSettings() = 0;
    virtual void OpenCastPage() = 0;
    virtual void UniComLogin() = 0;
    virtual void LaunchFeedBack() = 0;
};

// On a desktop: the settings program's application and display (cast) panels.
std::unique_ptr<AndroidTool> CreateDesktopAndroidTool();

// The bridge of the cast buttons and the cast-permission pop-up. One
// instance for the run (object "ThirdPartySdkManager", kept across scenes).
// Every call into the tool is contained: an error is logged, never thrown
// into the page.
class ThirdPartySdkManager : public engine::Component {
public:
    static constexpr const char* PhoneStatePermission = "android.permission.READ_PHONE_STATE";
    static constexpr const char* CastPermissionPopup = "UIPopup_MemberNumber_Call";
    static constexpr const char* NoWifiKey = "Connect the phone to the same WIFI as the projection device";
    static constexpr const char* RefusedKey =
        "Please agree to access the phone to ensure the normal playback of the projected sound";

    static ThirdPartySdkManager* Instance();

    bool isOpenPage = false;
    bool IsOpenSetting = true;

    // Makes the tool; false (logged) when it cannot be made.
    bool Init();
    void OpenSettings();
    void OpenCastPage();
    void OpenCastPageTrue();
    std::string GetEquipment() const { return "Android"; }
    void UniComLogin();
    void LaunchFeedBack();
    static std::optional<std::map<std::string, std::string>> dicToMap(const std::map<std::string, std::string>* dictionary) {
        if (!dictionary) return std::nullopt;
        return *dictionary;
    }

    bool HasTool() const { return tool_ != nullptr; }

    // Seams: how the tool is made (the desktop's by default), the toast and
    // the pop-up (the UI stack's and the pop-up kit's by default).
    static inline std::function<std::unique_ptr<AndroidTool>()> CreateTool;
    static inline std::function<void(const std::string& text)> ShowToast;
    static inline std::function<void(const std::string& popupName)> ShowPopup;

    void OnDestroy() override;

private:
    bool CallTool(const char* what, const std::function<void(AndroidTool&)>& call);
    void Toast(const std::string& key);
    engine::Routine OpenCastPageLater();

    std::unique_ptr<AndroidTool> tool_;
};
