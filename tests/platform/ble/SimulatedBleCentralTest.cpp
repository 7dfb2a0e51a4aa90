/*
 * Drives a simulated Bluetooth LE central through a virtual-clock app and checks which callbacks
 * come, in what order and when. Tests describe belts by their timing and payloads, build a central
 * from them, and step the app, since answers are delivered on later frames and not inside the
 * calls. The usual path is initialise, scan or connect, subscribe, then disconnect, with each
 * callback adding a line of text to a shared recorder. The last tests need no app: they cover the
 * JSON script that describes belts, the heart rate curve, UUID comparison and the launch options.
 */
#include "platform/ble/SimulatedBleCentral.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "platform/ble/CentralConfig.h"
#include "platform/ble/Uuid.h"

namespace {

using platform::ble::SimulatedBelt;
using platform::ble::SimulatedBleCentral;
using platform::ble::SimulatedCentralOptions;

// The delays count from the scan, the connect call and the subscription. They set the run times in
// the tests: 0.6 s is enough for a connection made after 0.5 s, and 3 s leaves room for three
// notifications one second apart.
SimulatedBelt Belt(std::string address, std::string name) {
    SimulatedBelt belt;
    belt.address = std::move(address);
    belt.name = std::move(name);
    belt.advertiseAfter = 0.2;
    belt.connectAfter = 0.5;
    belt.notifyInterval = 1.0;
    return belt;
}

// Records every callback of the central in arrival order, with the frame
// time it came at.
struct Recorder {
    std::vector<std::string> events;
    void Add(std::string e) { events.push_back(std::move(e)); }
};

// Tests create the central as a local, so it is destroyed before the app and the recorder that its
// callbacks use.
struct SimulatedCentralTest : ::testing::Test {
    engine::App app;
    Recorder rec;

    void Init(SimulatedBleCentral& central) {
        central.Initialize(true, false, [this] { rec.Add("init ok"); },
                           [this](const std::string& e) { rec.Add("init error " + e); });
    }
};

TEST_F(SimulatedCentralTest, AnswersOnLaterFramesNeverInsideTheCall) {
    SimulatedCentralOptions options;
    options.belts.push_back(Belt("F0:00:00:00:00:01", "Belt A"));
    SimulatedBleCentral central(options);
    Init(central);
    // The answer is still waiting for a frame, so a caller can finish its own setup before hearing
    // back.
    EXPECT_TRUE(rec.events.empty());
    app.Step(0.1f);
    EXPECT_EQ(rec.events, std::vector<std::string>{"init ok"});
}

TEST_F(SimulatedCentralTest, ScanReportsMatchingBeltsOncePerScanWithNoNameForNameless) {
    SimulatedCentralOptions options;
    options.belts.push_back(Belt("F0:00:00:00:00:01", "Belt A"));
    options.belts.push_back(Belt("F0:00:00:00:00:02", ""));
    SimulatedBelt battery = Belt("F0:00:00:00:00:03", "Battery only");
    // Replaces the belt's services, so a scan for 180D must pass this one over.
    battery.services = {"180F"};
    options.belts.push_back(battery);
    SimulatedBleCentral central(options);
    Init(central);
    app.Step(0.1f);
    auto found = [this](const std::string& a, const std::string& n) { rec.Add(a + " " + n); };
    central.ScanForPeripheralsWithServices({"180D"}, found);
    // Long after the 0.2 s at which the belts advertise, so repeated reports of the same belt
    // within one scan would show.
    app.RunFor(1.0, 0.1f);
    EXPECT_EQ(rec.events, (std::vector<std::string>{"init ok", "F0:00:00:00:00:01 Belt A",
                                                    "F0:00:00:00:00:02 No Name"}));
    // A second scan finds the same belts again.
    central.StopScan();
    rec.events.clear();
    // The full lower-case form has to match the same belts as the short one.
    central.ScanForPeripheralsWithServices({platform::ble::LowerFullUuid("180D")}, found);
    app.RunFor(1.0, 0.1f);
    EXPECT_EQ(rec.events.size(), 2u);
    // Stopped before the belts advertise: nothing comes.
    central.StopScan();
    rec.events.clear();
    central.ScanForPeripheralsWithServices({"180D"}, found);
    // Stopped in the same frame it began, so the 0.2 s advertising delay never runs out.
    central.StopScan();
    app.RunFor(1.0, 0.1f);
    EXPECT_TRUE(rec.events.empty());
}

TEST_F(SimulatedCentralTest, ConnectSubscribeDisconnectOrder) {
    SimulatedCentralOptions options;
    SimulatedBelt belt = Belt("F0:00:00:00:00:01", "Belt A");
    // The first byte holds flags. With bit 0 clear the rate is one byte, 72; with it set the rate
    // is two bytes, low byte first, so 0x2C, 0x01 is 300.
    belt.payloads = {{0x00, 72}, {0x01, 0x2C, 0x01}};
    belt.loop = false;
    options.belts.push_back(belt);
    SimulatedBleCentral central(options);
    Init(central);
    app.Step(0.1f);
    rec.events.clear();
    const std::string addr = "F0:00:00:00:00:01";
    central.ConnectToPeripheral(
        addr, [this](const std::string& a, const std::string& s, const std::string& c) { rec.Add("char " + a + " " + s + " " + c); },
        [this](const std::string& a) { rec.Add("disconnected " + a); });
    app.RunFor(0.6, 0.1f);
    // Each characteristic is announced by its own callback, in full lower-case form. The second
    // and the fourth are checked.
    ASSERT_EQ(rec.events.size(), 4u);
    EXPECT_EQ(rec.events[1], "char " + addr + " 0000180d-0000-1000-8000-00805f9b34fb 00002a37-0000-1000-8000-00805f9b34fb");
    EXPECT_EQ(rec.events[3], "char " + addr + " 0000180f-0000-1000-8000-00805f9b34fb 00002a19-0000-1000-8000-00805f9b34fb");
    EXPECT_TRUE(central.connected(addr));
    rec.events.clear();

    // Subscribing with short UUIDs works, but the data callback receives the full form.
    central.SubscribeCharacteristic(addr, "180D", "2A37",
                                    [this](const std::string& a, const std::string& c, const std::vector<uint8_t>& b) {
                                        std::string text = "data " + a + " " + c;
                                        for (uint8_t v : b) text += " " + std::to_string(v);
                                        rec.Add(text);
                                    });
    // Time enough for a third notification. None may come, because the payload list does not loop.
    app.RunFor(3.0, 0.1f);
    EXPECT_EQ(rec.events, (std::vector<std::string>{"data " + addr + " 00002a37-0000-1000-8000-00805f9b34fb 0 72",
                                                    "data " + addr + " 00002a37-0000-1000-8000-00805f9b34fb 1 44 1"}));
    rec.events.clear();
    central.DisconnectPeripheral(addr, [this](const std::string& a) { rec.Add("disconnect answered " + a); });
    app.RunFor(1.0, 0.1f);
    // A disconnect that was asked for answers its own callback only. The one given to
    // ConnectToPeripheral stays silent.
    EXPECT_EQ(rec.events, std::vector<std::string>{"disconnect answered " + addr});
    EXPECT_FALSE(central.connected(addr));
}

TEST_F(SimulatedCentralTest, CurveNotifiesEverySecondUntilUnsubscribed) {
    SimulatedCentralOptions options;
    SimulatedBelt belt = Belt("F0:00:00:00:00:01", "Belt A");
    // Rest and peak are both 100, so the rate is the same at any moment and the bytes can be
    // compared exactly.
    belt.curve = {100, 100, 0, 0, 0};
    options.belts.push_back(belt);
    SimulatedBleCentral central(options);
    Init(central);
    app.Step(0.1f);
    // Null callbacks are accepted, and the link is still made.
    central.ConnectToPeripheral("F0:00:00:00:00:01", nullptr, nullptr);
    app.RunFor(0.6, 0.1f);
    std::vector<std::vector<uint8_t>> got;
    central.SubscribeCharacteristic("F0:00:00:00:00:01", "180D", "2A37",
                                    [&](const std::string&, const std::string&, const std::vector<uint8_t>& b) { got.push_back(b); });
    // Slightly over 3 s, so the third notification is due even if the 0.1 s steps add up a little
    // short.
    app.RunFor(3.05, 0.1f);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], (std::vector<uint8_t>{0x06, 100}));
    // The link stays up, so the silence afterwards comes from the unsubscription alone.
    central.UnSubscribeCharacteristic("F0:00:00:00:00:01", "180D", "2A37");
    app.RunFor(3.0, 0.1f);
    EXPECT_EQ(got.size(), 3u);
}

TEST_F(SimulatedCentralTest, FailedOrDroppedLinksAndUnknownAddressesCallTheDisconnectCallback) {
    SimulatedCentralOptions options;
    SimulatedBelt failing = Belt("F0:00:00:00:00:01", "Fails");
    failing.failConnect = true;
    SimulatedBelt dropping = Belt("F0:00:00:00:00:02", "Drops");
    dropping.dropAfter = 2;
    options.belts = {failing, dropping};
    SimulatedBleCentral central(options);
    Init(central);
    app.Step(0.1f);
    rec.events.clear();
    auto onChar = [this](const std::string& a, const std::string&, const std::string&) { rec.Add("char " + a); };
    auto onDisc = [this](const std::string& a) { rec.Add("disconnected " + a); };
    central.ConnectToPeripheral("F0:00:00:00:00:01", onChar, onDisc);
    // An address no belt has must still be answered, or the caller would wait forever.
    central.ConnectToPeripheral("AA:AA:AA:AA:AA:AA", onChar, onDisc);
    app.RunFor(1.2, 0.1f);
    EXPECT_EQ(rec.events, (std::vector<std::string>{"disconnected F0:00:00:00:00:01", "disconnected AA:AA:AA:AA:AA:AA"}));
    rec.events.clear();
    central.ConnectToPeripheral("F0:00:00:00:00:02", onChar, onDisc);
    app.RunFor(3.0, 0.1f);
    // Four characteristics and then the drop. The link is made at 0.5 s and lasts 2 s, so it ends
    // at about 2.5 s, inside the 3 s run.
    ASSERT_EQ(rec.events.size(), 5u);
    EXPECT_EQ(rec.events.back(), "disconnected F0:00:00:00:00:02");
}

TEST_F(SimulatedCentralTest, AdapterOffFailsInitialiseUntilSwitchedOn) {
    SimulatedCentralOptions options;
    options.adapterEnabled = false;
    SimulatedBleCentral central(options);
    Init(central);
    app.Step(0.1f);
    central.BluetoothEnable(true);
    // Switching the adapter on does not repeat the failed attempt, so the caller has to initialise
    // again.
    Init(central);
    app.Step(0.1f);
    EXPECT_EQ(rec.events, (std::vector<std::string>{"init error Bluetooth LE Not Enabled", "init ok"}));
}

TEST_F(SimulatedCentralTest, DestroyedCentralCallsNothingBack) {
    SimulatedCentralOptions options;
    options.belts.push_back(Belt("F0:00:00:00:00:01", "Belt A"));
    auto central = std::make_unique<SimulatedBleCentral>(options);
    Init(*central);
    // The answer to Init is still pending here. Delivering it later would run code of a destroyed
    // central.
    central.reset();
    app.RunFor(1.0, 0.1f);
    EXPECT_TRUE(rec.events.empty());
}

TEST(SimulatedScript, ReadsBeltsAndRejectsBadScripts) {
    auto good = platform::ble::ParseSimulatedScript(R"({"adapterEnabled": false, "belts": [
        {"address": "F0:00:00:00:00:09", "name": "Scripted", "interval": 0.5, "rates": [72, 300], "loop": false},
        {"address": "F0:00:00:00:00:0A", "payloads": [[1, 44, 1]], "curve": {"rest": 60}}]})");
    ASSERT_TRUE(good.options) << good.error;
    EXPECT_FALSE(good.options->adapterEnabled);
    ASSERT_EQ(good.options->belts.size(), 2u);
    const auto& first = good.options->belts[0];
    EXPECT_EQ(first.name, "Scripted");
    EXPECT_DOUBLE_EQ(first.notifyInterval, 0.5);
    // Rates are turned into measurement bytes. 72 fits one byte; 300 does not, so flag bit 0 is
    // set (0x06 becomes 0x07) and the rate follows as 44 + 1 * 256.
    EXPECT_EQ(first.payloads, (std::vector<std::vector<uint8_t>>{{0x06, 72}, {0x07, 0x2C, 0x01}}));
    EXPECT_FALSE(first.loop);
    EXPECT_TRUE(good.options->belts[1].name.empty());
    EXPECT_DOUBLE_EQ(good.options->belts[1].curve.rest, 60);

    // Wrong shapes, a belt without an address, and values out of range: 70000 does not fit 16
    // bits, 256 does not fit a byte, and an interval must be above zero. Each must give an error
    // text instead of options.
    const char* bad[] = {
        "not json", "[]", R"({"belts": 3})", R"({"belts": [{"name": "no address"}]})",
        R"({"belts": [{"address": "A", "rates": [70000]}]})", R"({"belts": [{"address": "A", "interval": 0}]})",
        R"({"belts": [{"address": "A", "payloads": [[256]]}]})", R"({"belts": [{"address": "A", "connectAfter": "soon"}]})",
    };
    for (const char* text : bad) {
        auto result = platform::ble::ParseSimulatedScript(text);
        EXPECT_FALSE(result.options) << text;
        EXPECT_FALSE(result.error.empty()) << text;
    }
    EXPECT_FALSE(platform::ble::LoadSimulatedScript("/nonexistent/belts.json").options);
}

TEST(RateCurve, RampsFromRestToPeak) {
    platform::ble::RateCurve curve{70, 150, 100, 0, 0};
    EXPECT_EQ(curve.RateAt(0), 70);
    // Halfway through the 100 s ramp: 70 + 80 * 50 / 100 = 110. Past the end of the ramp the rate
    // holds at the peak.
    EXPECT_EQ(curve.RateAt(50), 110);
    EXPECT_EQ(curve.RateAt(500), 150);
}

TEST(Uuid, WidensShortFormsAndIgnoresCase) {
    using platform::ble::SameUuid;
    // A short form stands for the first group of the Bluetooth base UUID, so it is widened before
    // comparing. A 0x prefix is not accepted.
    EXPECT_TRUE(SameUuid("180d", "0000180D-0000-1000-8000-00805f9b34fb"));
    EXPECT_TRUE(SameUuid("2A37", "2a37"));
    EXPECT_FALSE(SameUuid("0x180D", "180D"));
    EXPECT_FALSE(SameUuid("180F", "180D"));
}

TEST(CentralConfig, LaunchOptionsPickTheCentral) {
    platform::ble::CentralConfig config;
    // Values may follow an equals sign or come as the next argument, and options meant for others
    // are passed over. The bus address contains an equals sign itself, so just the first one
    // separates name and value.
    platform::ble::ApplyCentralArgs({"morvexa", "--headless", "--ble=sim", "--ble-sim", "belts.json",
                                     "--ble-bus=unix:path=/tmp/bus", "--ble-adapter=hci1"},
                                    config);
    EXPECT_EQ(config.kind, platform::ble::CentralKind::Simulated);
    EXPECT_EQ(config.simScript, "belts.json");
    EXPECT_EQ(config.busAddress, "unix:path=/tmp/bus");
    EXPECT_EQ(config.adapter, "hci1");
    // An unknown kind and an option with no value after it both leave the earlier choice standing.
    platform::ble::ApplyCentralArgs({"--ble=telepathy", "--ble"}, config);  // ignored, logged
    EXPECT_EQ(config.kind, platform::ble::CentralKind::Simulated);
    platform::ble::ApplyCentralArgs({"--ble", "none"}, config);
    EXPECT_EQ(config.kind, platform::ble::CentralKind::None);
}

}  // namespace
