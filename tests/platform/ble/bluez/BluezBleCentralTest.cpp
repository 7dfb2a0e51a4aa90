#include "platform/ble/bluez/BluezBleCentral.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "platform/ble/standin/BluezStandIn.h"
#include "platform/ble/standin/PrivateBus.h"
#include "platform/ble/standin/Pump.h"

namespace {

using bluez_standin::BluezStandIn;
using bluez_standin::PrivateBus;
using bluez_standin::PumpUntil;
using bluez_standin::StandInDevice;
using platform::ble::BluezBleCentral;

// The central is given short UUIDs in these tests, while the bus side uses the full lower-case
// forms.
const std::string kBelt = "C4:7C:8D:6A:12:01";
const std::string kHr = "0000180d-0000-1000-8000-00805f9b34fb";
const std::string kMeasurement = "00002a37-0000-1000-8000-00805f9b34fb";

// A private bus with the BlueZ stand-in on it, and the central under test
// pointed at it; the virtual-clock App receives the callbacks.
class BluezCentralTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(bus.ok()) << bus.error();
        // `powered` is read here, so a derived fixture has to change it before calling this SetUp.
        standin = std::make_unique<BluezStandIn>(bus.address(), powered);
        ASSERT_TRUE(standin->ok());
    }
    void TearDown() override {
        // The central goes first, while the service it talks to still exists. The bus is a member
        // and outlasts both.
        central.reset();
        standin.reset();
    }

    // Created on first use, so a test can add devices or remove the service before the central
    // connects. Later calls give the same object.
    BluezBleCentral& Central() {
        if (!central) {
            platform::ble::BluezOptions options;
            options.busAddress = bus.address();
            central = std::make_unique<BluezBleCentral>(options);
        }
        return *central;
    }

    // Initialises and waits for the answer; gives "ok" or the error text.
    std::string Init() {
        std::string answer;
        Central().Initialize(true, false, [&] { answer = "ok"; }, [&](const std::string& e) { answer = e; });
        // The callbacks write to a local, so the answer must arrive before returning. If the wait
        // runs out, the expectation fails and the result is empty.
        EXPECT_TRUE(PumpUntil(app, [&] { return !answer.empty(); }));
        return answer;
    }

    engine::App app;
    PrivateBus bus;
    bool powered = true;
    std::unique_ptr<BluezStandIn> standin;
    std::unique_ptr<BluezBleCentral> central;
    std::vector<std::string> events;
};

TEST_F(BluezCentralTest, InitialisesAgainstTheAdapter) { EXPECT_EQ(Init(), "ok"); }

class BluezAdapterOffTest : public BluezCentralTest {
protected:
    void SetUp() override {
        powered = false;
        BluezCentralTest::SetUp();
    }
};

TEST_F(BluezAdapterOffTest, OffAdapterFailsWithNotEnabledUntilPoweredOn) {
    EXPECT_EQ(Init(), "Bluetooth LE Not Enabled");
    Central().BluetoothEnable(true);
    EXPECT_TRUE(PumpUntil(app, [&] { return standin->powered(); }));
    EXPECT_EQ(Init(), "ok");
}

TEST_F(BluezAdapterOffTest, BlockedPowerOnIsReportedOnceInsteadOfNotEnabled) {
    standin->BlockPower(true);
    EXPECT_EQ(Init(), "Bluetooth LE Not Enabled");
    Central().BluetoothEnable(true);
    EXPECT_TRUE(PumpUntil(app, [&] {
        auto calls = standin->Calls();
        return std::find(calls.begin(), calls.end(), "Powered true") != calls.end();
    }));
    // The refusal replaces the usual text once. The third attempt gives the plain text again, so
    // the stored reason is used up by reporting it.
    std::string second = Init();
    EXPECT_NE(second, "Bluetooth LE Not Enabled");
    EXPECT_NE(second.find("cannot be switched on"), std::string::npos) << second;
    EXPECT_EQ(Init(), "Bluetooth LE Not Enabled");
}

TEST_F(BluezCentralTest, NoServiceOnTheBusFailsInitialise) {
    // The bus stays up but nobody answers for the service, which must end in an error and not in
    // endless waiting.
    standin.reset();
    std::string answer = Init();
    EXPECT_NE(answer.find("Bluetooth LE Not Available"), std::string::npos) << answer;
}

TEST_F(BluezCentralTest, ScanReportsKnownAndNewHeartRateDevicesEachScan) {
    // Added before the scan, so these are devices the service already knows. The battery tag lacks
    // the heart rate service and must not be reported.
    standin->AddDevice({kBelt, "Polar H10 1", {kHr}});
    standin->AddDevice({"C4:7C:8D:6A:12:02", "", {kHr}});
    standin->AddDevice({"C4:7C:8D:6A:12:03", "Battery Tag", {"0000180f-0000-1000-8000-00805f9b34fb"}});
    ASSERT_EQ(Init(), "ok");
    auto found = [&](const std::string& a, const std::string& n) { events.push_back(a + " " + n); };
    Central().ScanForPeripheralsWithServices({"180D"}, found);
    ASSERT_TRUE(PumpUntil(app, [&] { return events.size() >= 2; }));
    EXPECT_EQ(events, (std::vector<std::string>{kBelt + " Polar H10 1", "C4:7C:8D:6A:12:02 No Name"}));
    EXPECT_TRUE(standin->discovering());

    // One that shows up while the scan runs.
    standin->AddDevice({"C4:7C:8D:6A:12:04", "Belt Two", {kHr}});
    ASSERT_TRUE(PumpUntil(app, [&] { return events.size() >= 3; }));
    EXPECT_EQ(events[2], "C4:7C:8D:6A:12:04 Belt Two");

    Central().StopScan();
    ASSERT_TRUE(PumpUntil(app, [&] { return !standin->discovering(); }));
    events.clear();
    Central().ScanForPeripheralsWithServices({"180D"}, found);
    // A new scan reports known devices again, now three with the late one. What the first scan
    // reported is not remembered.
    ASSERT_TRUE(PumpUntil(app, [&] { return events.size() >= 3; }));
    EXPECT_EQ(events.size(), 3u);
    // The short UUID is widened before it goes into the filter, and the filter is set before
    // discovery starts. Comparing the first three calls leaves out those of the second scan.
    auto calls = standin->Calls();
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[0], "SetDiscoveryFilter " + kHr);
    EXPECT_EQ(calls[1], "StartDiscovery");
    EXPECT_EQ(calls[2], "StopDiscovery");
}

TEST_F(BluezCentralTest, ConnectSubscribeNotifyDisconnectOrder) {
    standin->AddDevice({kBelt, "Polar H10 1", {kHr}});
    ASSERT_EQ(Init(), "ok");
    // Shared by the connect and disconnect callbacks. Either may bring the answer, but a second
    // one from whichever side fails the test.
    bool disconnected = false;
    Central().ConnectToPeripheral(
        kBelt, [&](const std::string& a, const std::string& s, const std::string& c) { events.push_back(a + " " + s + " " + c); },
        [&](const std::string& a) {
            EXPECT_EQ(a, kBelt);
            EXPECT_FALSE(disconnected) << "the disconnect callback came twice";
            disconnected = true;
        });
    ASSERT_TRUE(PumpUntil(app, [&] { return events.size() >= 3; }));
    EXPECT_EQ(events, (std::vector<std::string>{
                          kBelt + " " + kHr + " " + kMeasurement,
                          kBelt + " " + kHr + " 00002a38-0000-1000-8000-00805f9b34fb",
                          kBelt + " 0000180f-0000-1000-8000-00805f9b34fb 00002a19-0000-1000-8000-00805f9b34fb"}));

    std::vector<std::vector<uint8_t>> data;
    Central().SubscribeCharacteristic(kBelt, "180D", "2A37",
                                      [&](const std::string& a, const std::string& c, const std::vector<uint8_t>& b) {
                                          EXPECT_EQ(a, kBelt);
                                          // The data callback repeats the UUID as the caller wrote
                                          // it, unlike the characteristic callback above, which
                                          // gives the full form.
                                          EXPECT_EQ(c, "2A37");
                                          data.push_back(b);
                                      });
    ASSERT_TRUE(PumpUntil(app, [&] { return standin->notifying(kBelt); }));
    standin->Notify(kBelt, {0x00, 72});
    standin->Notify(kBelt, {0x01, 0x2C, 0x01});
    ASSERT_TRUE(PumpUntil(app, [&] { return data.size() >= 2; }));
    EXPECT_EQ(data, (std::vector<std::vector<uint8_t>>{{0x00, 72}, {0x01, 0x2C, 0x01}}));

    Central().DisconnectPeripheral(kBelt, [&](const std::string&) {
        EXPECT_FALSE(disconnected) << "the disconnect callback came twice";
        disconnected = true;
    });
    ASSERT_TRUE(PumpUntil(app, [&] { return disconnected; }));
    app.RunFor(0.5, 0.1f);  // a late second answer would show here
    // The complete list of calls: the central connects, subscribes and disconnects once each, with
    // no retry in between.
    EXPECT_EQ(standin->Calls(), (std::vector<std::string>{"Connect " + kBelt, "StartNotify " + kBelt + " " + kMeasurement,
                                                           "Disconnect " + kBelt}));
}

TEST_F(BluezCentralTest, FailedConnectDroppedLinkAndUnknownDeviceCallTheDisconnectCallback) {
    standin->AddDevice({kBelt, "Polar H10 1", {kHr}});
    StandInDevice failing{"C4:7C:8D:6A:12:09", "Flaky", {kHr}};
    failing.failConnect = true;
    standin->AddDevice(failing);
    ASSERT_EQ(Init(), "ok");
    auto onDisc = [&](const std::string& a) { events.push_back("disconnected " + a); };
    Central().ConnectToPeripheral(failing.address, nullptr, onDisc);
    Central().ConnectToPeripheral("00:00:00:00:00:00", nullptr, onDisc);
    ASSERT_TRUE(PumpUntil(app, [&] { return events.size() >= 2; }));
    // The two failures are independent and may arrive in either order, so they are sorted before
    // comparing.
    std::sort(events.begin(), events.end());
    EXPECT_EQ(events, (std::vector<std::string>{"disconnected 00:00:00:00:00:00", "disconnected " + failing.address}));

    events.clear();
    int characteristics = 0;
    Central().ConnectToPeripheral(kBelt, [&](const std::string&, const std::string&, const std::string&) { ++characteristics; },
                                  onDisc);
    // The third characteristic shows that the link is fully set up, so the drop that follows hits
    // a working connection and not one still being made.
    ASSERT_TRUE(PumpUntil(app, [&] { return characteristics == 3; }));
    standin->DropLink(kBelt);
    ASSERT_TRUE(PumpUntil(app, [&] { return !events.empty(); }));
    EXPECT_EQ(events, std::vector<std::string>{"disconnected " + kBelt});
}

}  // namespace
