/*
 * Passes settings and system-information requests to an activity object and brings the answers
 * back through callbacks. Start creates the activity, either from the CreateActivity hook or as
 * the desktop version. The desktop version does not call back directly: it posts to the app's
 * queue, and the posted task finds the component by its scene object's name and calls AndroidLog
 * or AndroidReturnSystemData. Those forward the text to the callback stored last.
 */
#include "services/mobile/CallAndroidSetting.h"

#include <exception>

#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "services/mobile/MobileServices.h"

namespace {

constexpr const char* kChannel = "android";
engine::Weak<CallAndroidSetting> g_instance;

// Delivers to the component on the scene object of that name, as the
// engine's message sending does; nothing when there is none.
void SendToCommunicate(void (CallAndroidSetting::*method)(const std::string&), std::string text) {
    auto* app = engine::App::Current();
    if (!app) return;
    // The method and text are captured by value because they are used after this function has
    // returned. The target is looked up when the task runs, so an object gone by then just
    // receives nothing.
    app->Queue().Post([method, text] {
        auto* go = engine::GameObject::Find(CallAndroidSetting::goName);
        if (auto* target = go ? go->GetComponent<CallAndroidSetting>() : nullptr) (target->*method)(text);
    });
}

class DesktopAndroidActivity final : public AndroidActivity {
public:
    void CallSetting(const std::string& action) override {
        // Only a failure is reported; a page that opens sends no message.
        if (!MobileServices::Settings().Open(action))
            SendToCommunicate(&CallAndroidSetting::AndroidLog, "no settings page opened for " + action);
    }
    void GetSystem(const std::string& name) override {
        std::string answer;
        // These names must match the strings AndroidSystemFunkName returns. An unlisted name, the
        // empty one included, goes to the log callback and sends no system data.
        if (name == "getSystemLanguage") answer = platform::SystemFacts::Language();
        else if (name == "getSystemVersion") answer = platform::SystemFacts::SystemVersion();
        else if (name == "getSystemModel") answer = platform::SystemFacts::Model();
        else if (name == "getDeviceBrand") answer = platform::SystemFacts::Brand();
        else return SendToCommunicate(&CallAndroidSetting::AndroidLog, "unknown system call " + name);
        SendToCommunicate(&CallAndroidSetting::AndroidReturnSystemData, answer);
    }
};

}  // namespace

const char* AndroidSystemFunkName(AndroidSystemFunk funk) {
    switch (funk) {
        case AndroidSystemFunk::getSystemLanguage: return "getSystemLanguage";
        case AndroidSystemFunk::getSystemVersion: return "getSystemVersion";
        case AndroidSystemFunk::getSystemModel: return "getSystemModel";
        case AndroidSystemFunk::getDeviceBrand: return "getDeviceBrand";
    }
    // Reached only for a value outside the enum, such as one cast from an integer.
    return "";
}

std::unique_ptr<AndroidActivity> CreateDesktopAndroidActivity() { return std::make_unique<DesktopAndroidActivity>(); }

CallAndroidSetting* CallAndroidSetting::instance() { return g_instance.Get(); }

void CallAndroidSetting::Awake() {
    g_instance = this;
    // SendToCommunicate finds its target by this name, so an object named otherwise would get no
    // answers.
    if (gameObject()->name() != goName) gameObject()->set_name(goName);
}

void CallAndroidSetting::Start() {
    try {
        // The hook has to be set before Start to take effect. If creation throws, jo_ stays empty
        // and later calls log an error and return.
        jo_ = CreateActivity ? CreateActivity() : CreateDesktopAndroidActivity();
    } catch (const std::exception& e) {
        jo_.reset();
        engine::Log::Error(std::string("no current activity: ") + e.what(), kChannel);
    }
}

void CallAndroidSetting::OnDestroy() {
    // Clears the pointer only if it is still this one, since the Awake of a newer component may
    // have replaced it.
    if (g_instance.Get() == this) g_instance = nullptr;
}

void CallAndroidSetting::Call(const std::string& setting, std::function<void(const std::string&)> logCallback) {
    // A null callback keeps the earlier one, so a caller can register once and then pass only the
    // setting.
    if (logCallback) log = std::move(logCallback);
    if (!jo_) {
        engine::Log::Error("CallSetting before the bridge started", kChannel);
        return;
    }
    try {
        jo_->CallSetting(setting);
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("CallSetting failed: ") + e.what(), kChannel);
    }
}

void CallAndroidSetting::CallSystemFunk(AndroidSystemFunk funk, std::function<void(const std::string&)> data,
                                        std::function<void(const std::string&)> logCallback) {
    // Stored before the request goes out, so the callback is in place however soon the answer
    // comes. Each slot holds one callback and is read at delivery, so an answer goes to whichever
    // was stored last.
    if (data) systemData = std::move(data);
    if (logCallback) log = std::move(logCallback);
    if (!jo_) {
        engine::Log::Error("GetSystem before the bridge started", kChannel);
        return;
    }
    try {
        jo_->GetSystem(AndroidSystemFunkName(funk));
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("GetSystem failed: ") + e.what(), kChannel);
    }
}

void CallAndroidSetting::AndroidLog(const std::string& text) {
    if (log) log(text);
}

void CallAndroidSetting::AndroidReturnSystemData(const std::string& text) {
    if (systemData) systemData(text);
}
