#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/core/Component.h"

enum class AndroidSystemFunk { getSystemLanguage = 0, getSystemVersion = 1, getSystemModel = 2, getDeviceBrand = 3 };

const char* AndroidSystemFunkName(AndroidSystemFunk funk);

// The current activity's two developer calls. Answers come back later on
// the main thread through the scene object "AndroidCommunicate".
class AndroidActivity {
public:
    virtual ~AndroidActivity() = default;
    virtual void CallSetting(const std::string& action) = 0;
    virtual void GetSystem(const std::string& name) = 0;
};

// On a desktop: the settings program, and the system's facts read here.
std::unique_ptr<AndroidActivity> CreateDesktopAndroidActivity();

// The settings bridge of the developer test panel. One instance; its
// object is named "AndroidCommunicate" so that the answers find it. Calls
// before it has started, and errors of the activity, are logged and go no
// further.
class CallAndroidSetting : public engine::Component {
public:
    static constexpr const char* goName = "AndroidCommunicate";
    static CallAndroidSetting* instance();

    std::function<void(const std::string&)> log;
    std::function<void(const std::string&)> systemData;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    void Call(const std::string& setting, std::function<void(const std::string&)> logCallback = nullptr);
    void CallSystemFunk(AndroidSystemFunk funk, std::function<void(const std::string&)> data = nullptr,
                        std::function<void(const std::string&)> logCallback = nullptr);
    // Called by the activity's side.
    void AndroidLog(const std::string& text);
    void AndroidReturnSystemData(const std::string& text);

    bool Started() const { return jo_ != nullptr; }

    static inline std::function<std::unique_ptr<AndroidActivity>()> CreateActivity;

private:
    std::unique_ptr<AndroidActivity> jo_;
};
