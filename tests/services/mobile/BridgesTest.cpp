/*
 * Checks three bridges to a phone's native side: callbacks coming in from it, the manager that
 * opens the cast page, and the caller of system settings. Each gets its native object from a
 * replaceable static factory, so the tests can install recorders that turn native calls into
 * strings. A factory has to be in place before the bridge starts, through Init or its first frame,
 * because the native object is made then. The factories are static, so a replacement lasts until
 * it is cleared or replaced.
 */
#include "MobileFixture.h"
#include "platform/network/NetworkReachability.h"
#include "services/mobile/AndroidSettingsClass.h"
#include "services/mobile/CallAndroidSetting.h"
#include "services/mobile/ThirdPartySdkManager.h"

namespace mobile_test {
namespace {

using NativeCallBackTest = MobileFixture;

TEST_F(NativeCallBackTest, ShootingParsesNamesExactlyAndNumbers) {
    std::vector<std::string> toasts;
    // Set before Init, which calls it to make the native object. The fake writes into the local
    // toasts vector.
    MobileCallBackComponent::CreateNativeCallObject = [&](MobileCallBackComponent&) {
        return std::make_unique<FakeNativeCallObject>(toasts);
    };
    auto* bridge = AddBridge();
    ASSERT_TRUE(bridge->Init());
    int shots = 0;
    bridge->Shoot.Add([&] { ++shots; });
    struct Case {
        const char* text;
        // How often the Shoot handlers must run for this text.
        int shots;
        const char* logged;  // nullptr: nothing of ours
    };
    // A value is accepted by exact name or by number, so "Shoot" and "2" do the same while "shoot"
    // does nothing. A number without a name, such as "5", is logged as ErrorEnumType, but text
    // that is neither, such as "2x" or the empty string, is dropped without a log line.
    const Case cases[] = {
        {"Shoot", 1, "Shoot"},       {"2", 1, "Shoot"},         {"shoot", 0, nullptr},
        {"5", 0, "ErrorEnumType"},   {"0", 0, "StartShootDetect"}, {"StopShootDetect", 0, "StopShootDetect"},
        {"", 0, nullptr},            {"2x", 0, nullptr},
    };
    for (const auto& c : cases) {
        // A new capture for each case, so lines logged by an earlier case cannot satisfy or spoil
        // this one.
        engine::LogCapture log;
        shots = 0;
        bridge->Shooting(c.text);
        EXPECT_EQ(shots, c.shots) << c.text;
        if (c.logged)
            EXPECT_TRUE(log.Contains(c.logged)) << c.text;
        else
            EXPECT_TRUE(log.Lines().empty()) << c.text;
    }
    // The loop checks only the text of the message; this repeats "5" to check that it is logged as
    // an error.
    engine::LogCapture log;
    bridge->Shooting("5");
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "ErrorEnumType"));
    bridge->CallToast("hello");
    EXPECT_EQ(toasts, std::vector<std::string>{"hello"});
}

TEST_F(NativeCallBackTest, FailedCreationIsLoggedAndContained) {
    // The return type is spelled out because the body only throws, and the lambda would otherwise
    // be deduced to return void.
    MobileCallBackComponent::CreateNativeCallObject = [](MobileCallBackComponent&) -> std::unique_ptr<NativeCallObject> {
        throw std::runtime_error("class not found");
    };
    auto* bridge = AddBridge();
    int shots = 0;
    bridge->Shoot.Add([&] { ++shots; });
    engine::LogCapture log;
    EXPECT_FALSE(bridge->Init());
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Can't InstanceAndroidJavaObject"));
    // Init has to stop at the failure, before it asks for permissions.
    EXPECT_TRUE(permissions->Requests().empty());
    // After a failed Init both callbacks must be harmless: the handler is attached but does not
    // run, and the toast is dropped without a native object.
    bridge->Shooting("Shoot");
    bridge->CallToast("dropped");
    EXPECT_EQ(shots, 0);
}

// Stands in for the native tool and notes each call in a vector owned by the fixture, which has to
// outlive it.
class RecordingTool final : public AndroidTool {
public:
    explicit RecordingTool(std::vector<std::string>& calls, bool fail = false) : calls_(calls), fail_(fail) {}
    void OpenSettings() override { Record("OpenSettings"); }
    void OpenCastPage() override { Record("OpenCastPage"); }
    void UniComLogin() override { Record("uniComLogin"); }
    void LaunchFeedBack() override { Record("LaunchFeedBack"); }

private:
    void Record(const char* what) {
        // Throws before recording, so a failed call leaves no entry in the list.
        if (fail_) throw std::runtime_error("method missing");
        calls_.push_back(what);
    }
    std::vector<std::string>& calls_;
    bool fail_;
};

class CastTest : public MobileFixture {
protected:
    void SetUp() override {
        MobileFixture::SetUp();
        // Reads failing when the tool is made, so a test that changes the flag must call Init
        // again.
        ThirdPartySdkManager::CreateTool = [this] { return std::make_unique<RecordingTool>(calls, failing); };
        ThirdPartySdkManager::ShowToast = [this](const std::string& t) { toasts.push_back(t); };
        ThirdPartySdkManager::ShowPopup = [this](const std::string& p) { popups.push_back(p); };
        cast = ThirdPartySdkManager::Instance();
        ASSERT_TRUE(cast->Init());
    }
    void TearDown() override {
        // These lambdas hold a pointer to the fixture, so they are cleared before it goes away.
        ThirdPartySdkManager::CreateTool = nullptr;
        ThirdPartySdkManager::ShowToast = nullptr;
        ThirdPartySdkManager::ShowPopup = nullptr;
        MobileFixture::TearDown();
    }

    ThirdPartySdkManager* cast = nullptr;
    std::vector<std::string> calls, toasts, popups;
    bool failing = false;
};

TEST_F(CastTest, WithoutWifiBothShowTheToastAndOpenNothing) {
    wifi = false;
    // The permission is granted so that the missing Wi-Fi is the only thing that can stop the
    // page.
    permissions->Set(ThirdPartySdkManager::PhoneStatePermission, true);
    cast->OpenCastPage();
    EXPECT_FALSE(cast->isOpenPage);
    cast->OpenCastPageTrue();
    // OpenCastPageTrue sets the flag even though no page opens; OpenCastPage above leaves it
    // false.
    EXPECT_TRUE(cast->isOpenPage);
    EXPECT_EQ(toasts, std::vector<std::string>(2, "<Connect the phone to the same WIFI as the projection device>"));
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(popups.empty());
}

TEST_F(CastTest, MobileDataFromTheNetworkLayerCountsAsNoWifi) {
    // Removes the fixture's source, so its wifi flag no longer counts and the answer comes from
    // the network layer.
    MobileServices::NetworkSource = nullptr;
    permissions->Set(ThirdPartySdkManager::PhoneStatePermission, true);
    platform::SetNetworkReachabilityOverride(platform::NetworkReachability::ReachableViaCarrierDataNetwork);
    cast->OpenCastPage();
    platform::SetNetworkReachabilityOverride(platform::NetworkReachability::ReachableViaLocalAreaNetwork);
    cast->OpenCastPage();
    // The override applies to the whole process, so it is removed here. Of the two attempts,
    // mobile data gave the one toast and the local network the one opened page.
    platform::SetNetworkReachabilityOverride(std::nullopt);
    EXPECT_EQ(toasts.size(), 1u);
    EXPECT_EQ(calls, std::vector<std::string>{"OpenCastPage"});
}

TEST_F(CastTest, OnWifiGrantedOpensAtOnceAndUngrantedShowsThePopup) {
    // Without the permission OpenCastPage only shows the popup and asks the system for nothing;
    // the request is made by OpenCastPageTrue.
    cast->OpenCastPage();
    EXPECT_EQ(popups, std::vector<std::string>{"UIPopup_MemberNumber_Call"});
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(permissions->Requests().empty());
    permissions->Set(ThirdPartySdkManager::PhoneStatePermission, true);
    cast->OpenCastPage();
    cast->OpenCastPageTrue();
    EXPECT_EQ(calls, (std::vector<std::string>{"OpenCastPage", "OpenCastPage"}));
    EXPECT_TRUE(toasts.empty());
}

TEST_F(CastTest, GrantAfterAskingOpensOneSecondLater) {
    cast->OpenCastPageTrue();
    EXPECT_EQ(permissions->Requests(), std::vector<std::string>{"android.permission.READ_PHONE_STATE"});
    ASSERT_TRUE(permissions->Answer(true));
    // At 0.9 s the page must still be closed, and at 1.1 s it must be open, which brackets the
    // one-second delay.
    h.RunFor(0.9);
    EXPECT_TRUE(calls.empty());
    h.RunFor(0.2);
    EXPECT_EQ(calls, std::vector<std::string>{"OpenCastPage"});
    EXPECT_TRUE(cast->IsOpenSetting);
}

TEST_F(CastTest, RefusalIsRememberedForTheRun) {
    cast->OpenCastPageTrue();
    ASSERT_TRUE(permissions->Answer(false));
    EXPECT_FALSE(cast->IsOpenSetting);
    EXPECT_EQ(toasts, std::vector<std::string>{
                          "<Please agree to access the phone to ensure the normal playback of the projected sound>"});
    permissions->Set(ThirdPartySdkManager::PhoneStatePermission, true);  // granted later in the settings
    // The later grant lets the page open at once, but IsOpenSetting stays false: the earlier
    // refusal still holds for that flag.
    cast->OpenCastPageTrue();
    EXPECT_FALSE(cast->IsOpenSetting);
    EXPECT_EQ(calls, std::vector<std::string>{"OpenCastPage"});
    cast->OpenSettings();
    EXPECT_EQ(calls.back(), "OpenSettings");
}

TEST_F(CastTest, ToolErrorsAreLoggedNotThrown) {
    failing = true;
    // SetUp already made a working tool; this second Init replaces it with one that throws.
    ASSERT_TRUE(cast->Init());
    permissions->Set(ThirdPartySdkManager::PhoneStatePermission, true);
    engine::LogCapture log;
    EXPECT_NO_THROW(cast->OpenCastPage());
    EXPECT_NO_THROW(cast->OpenSettings());
    // The log line has to carry the exception's own message as well as the name of the call.
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "OpenCastPage failed: method missing"));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "OpenSettings failed"));
}

TEST_F(CastTest, InstanceIsOneObjectKeptAcrossScenes) {
    EXPECT_EQ(ThirdPartySdkManager::Instance(), cast);
    EXPECT_EQ(cast->gameObject()->name(), "ThirdPartySdkManager");
}

TEST(CastDesktopTool, OpensTheAppAndCastSettingsPages) {
    testing_support::HeadlessApp h;
    auto settings = std::make_shared<platform::RecordingSettingsOpener>();
    // Installed before the tool is used, so the pages are recorded instead of being opened on the
    // machine running the test.
    MobileServices::SetSettings(settings);
    auto tool = CreateDesktopAndroidTool();
    tool->OpenSettings();
    tool->OpenCastPage();
    EXPECT_EQ(settings->Opened(), (std::vector<std::string>{AndroidSettingsClass::ACTION_APPLICATION_DETAILS_SETTINGS,
                                                            AndroidSettingsClass::ACTION_CAST_SETTINGS}));
    settings->result = false;
    EXPECT_THROW(tool->OpenCastPage(), std::runtime_error);  // the bridge contains it
    // This test has no fixture to clean up after it, so it drops the shared settings opener
    // itself.
    MobileServices::Reset();
}

// Joins the kind of call and its argument in one string, so a single comparison checks both, and
// the order too.
class RecordingActivity final : public AndroidActivity {
public:
    explicit RecordingActivity(std::vector<std::string>& calls) : calls_(calls) {}
    void CallSetting(const std::string& action) override { calls_.push_back("CallSetting " + action); }
    void GetSystem(const std::string& name) override { calls_.push_back("GetSystem " + name); }

private:
    std::vector<std::string>& calls_;
};

using SettingsBridgeTest = MobileFixture;

TEST_F(SettingsBridgeTest, RenamesItsObjectAndKeepsTheLogWhenNoneIsGiven) {
    std::vector<std::string> calls;
    CallAndroidSetting::CreateActivity = [&] { return std::make_unique<RecordingActivity>(calls); };
    auto* bridge = engine::GameObject::Create("Panel")->AddComponent<CallAndroidSetting>();
    // Checked before any frame runs, so the rename and the instance have to be set while the
    // component is being added.
    EXPECT_EQ(bridge->gameObject()->name(), "AndroidCommunicate");
    EXPECT_EQ(CallAndroidSetting::instance(), bridge);
    engine::LogCapture log;
    bridge->Call(AndroidSettingsClass::ACTION_CAST_SETTINGS);  // before start: logged, nothing sent
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "before the bridge started"));
    // The first frame starts the bridge and makes its activity; from here on calls get through.
    h.Step();
    std::vector<std::string> logs;
    bridge->Call(AndroidSettingsClass::ACTION_BLUETOOTH_SETTINGS, [&](const std::string& t) { logs.push_back(t); });
    // A null callback does not replace the one given before, so the "opened" line below still
    // reaches logs.
    bridge->Call(AndroidSettingsClass::ACTION_CAST_SETTINGS, nullptr);
    bridge->AndroidLog("opened");
    EXPECT_EQ(logs, std::vector<std::string>{"opened"});
    bridge->CallSystemFunk(AndroidSystemFunk::getDeviceBrand);
    EXPECT_EQ(calls, (std::vector<std::string>{"CallSetting android.settings.BLUETOOTH_SETTINGS",
                                               "CallSetting android.settings.CAST_SETTINGS",
                                               "GetSystem getDeviceBrand"}));
    // The factory refers to the local calls vector, so it must not remain set after this test.
    CallAndroidSetting::CreateActivity = nullptr;
}

TEST_F(SettingsBridgeTest, DesktopActivityAnswersThroughTheCommunicateObject) {
    auto* bridge = engine::GameObject::Create("AndroidCommunicate")->AddComponent<CallAndroidSetting>();
    h.Step();
    std::vector<std::string> data;
    // With no factory set, the desktop activity answers. The callback waits for a later frame, so
    // the list is still empty on return and filled after one step.
    bridge->CallSystemFunk(AndroidSystemFunk::getSystemVersion, [&](const std::string& t) { data.push_back(t); });
    EXPECT_TRUE(data.empty());  // answered later, as the phone does
    h.Step();
    ASSERT_EQ(data.size(), 1u);
    EXPECT_EQ(data[0], platform::SystemFacts::SystemVersion());
    bridge->Call(AndroidSettingsClass::ACTION_BLUETOOTH_SETTINGS);
    EXPECT_EQ(settings->Opened(), std::vector<std::string>{"android.settings.BLUETOOTH_SETTINGS"});
}

}  // namespace
}  // namespace mobile_test
