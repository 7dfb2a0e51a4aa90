/*
 * Drives the heart-belt component through a fake central, a simulated belt, a BlueZ client on a
 * private D-Bus and no central at all. Where a central is handed in, SetCentral comes before the
 * first scan or initialisation. Time then advances in frames until coroutines and callbacks have
 * run, and results come back through the component's events, to which both rows and tests
 * subscribe. The launch arguments are shared by the whole process, so the tests that choose a
 * central from configuration set them first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/canvas/Canvas.h"
#include "engine/canvas/EventSystem.h"
#include "engine/canvas/Image.h"
#include "engine/canvas/RectTransform.h"
#include "engine/canvas/UiDriver.h"
#include "engine/core/GameObject.h"
#include "platform/ble/FakeBleCentral.h"
#include "platform/ble/SimulatedBleCentral.h"
#include "platform/ble/bluez/BluezBleCentral.h"
#include "platform/ble/standin/BluezStandIn.h"
#include "platform/ble/standin/PrivateBus.h"
#include "platform/ble/standin/Pump.h"
#include "services/bluetooth/BlueUI.h"
#include "services/bluetooth/BluetoothCentralFactory.h"
#include "services/bluetooth/BluetoothComponent.h"
#include "services/bluetooth/BluetoothItem.h"
#include "services/bluetooth/BluetoothItem_Smart.h"
#include "support/HeadlessApp.h"

namespace {

using platform::ble::FakeBleCentral;
using State = BluetoothItem_Smart::BluetoothState;

// The two addresses differ only in the last digit, so a row that matched on a prefix would react
// to the wrong belt.
const std::string kBelt = "C4:7C:8D:6A:12:01";
const std::string kOther = "C4:7C:8D:6A:12:02";

class BluetoothRowTest : public ::testing::Test {
protected:
    void SetUp() override {
        h.BootFramework(false);
        bt = engine::GameObject::Create("BlueTooth")->AddComponent<BluetoothComponent>();
        // Set before InitBluetooth starts, so that initialisation runs on the fake and not on a
        // central chosen from the settings.
        bt->SetCentral(fake);
        bt->StartCoroutine(bt->InitBluetooth(0));
        // A fatal failure here skips the test body, which would otherwise use row pointers that
        // are still null.
        ASSERT_TRUE(h.RunUntil([&] { return bt->IsInit(); }, 1));
        // The row as the belt pop list shows it: a picture on a canvas
        // that takes pointer events.
        auto* canvas = engine::GameObject::Create("Canvas");
        canvas->AddComponent<engine::Canvas>();
        canvas->AddComponent<engine::GraphicRaycaster>();
        engine::EnsureRectTransform(canvas);
        auto* row = engine::GameObject::Create("Row", canvas);
        engine::EnsureRectTransform(row)->set_sizeDelta({600, 120});
        row->AddComponent<engine::Image>();
        connected = engine::GameObject::Create("Connected", row);
        connecting = engine::GameObject::Create("Connecting", row);
        // Adding the component must also subscribe the row to both connect events:
        // DestroyedRowLeavesTheEvents counts the handlers without running a frame first.
        item = row->AddComponent<BluetoothItem_Smart>();
        item->blueName = [this](const std::string& text) { shownName = text; };
        item->connectedImg = connected;
        item->connectingImg = connecting;
    }

    // A real tap on the row.
    bool Tap() { return engine::UiDriver(&h.app()).Tap("Canvas/Row"); }

    // Declared first, so it is built before the other members and destroyed after them. The raw
    // pointers below refer to objects in its scene, which the fixture does not delete.
    testing_support::HeadlessApp h;
    std::shared_ptr<FakeBleCentral> fake = std::make_shared<FakeBleCentral>();
    BluetoothComponent* bt = nullptr;
    BluetoothItem_Smart* item = nullptr;
    engine::GameObject* connected = nullptr;
    engine::GameObject* connecting = nullptr;
    std::string shownName;
};

TEST_F(BluetoothRowTest, ClickConnectsOnceAndFollowsOnlyItsOwnAddress) {
    auto model = std::make_shared<BluetoothItem_Smart::MyListItemModel>(kBelt, "Polar H10 1");
    EXPECT_EQ(model->state, State::Normal);
    // The row also receives the model and writes its state changes into it, so the states below
    // are checked in both places.
    item->SetInfo(BluetoothData(kBelt, "Polar H10 1"), model->state, model);
    EXPECT_EQ(shownName, "Polar H10 1");
    EXPECT_FALSE(connected->activeSelf());
    EXPECT_FALSE(connecting->activeSelf());

    EXPECT_TRUE(Tap());
    EXPECT_EQ(item->state, State::Connecting);
    EXPECT_EQ(model->state, State::Connecting);
    EXPECT_TRUE(connecting->activeSelf());
    Tap();  // ignored while connecting
    // The request may reach the central late, so up to 3 s are allowed in steps of 0.1 s. The 2.5
    // s after that give a second request from the ignored tap time to show up, and the count must
    // still be 1.
    ASSERT_TRUE(h.RunUntil([&] { return fake->HasConnect(kBelt); }, 3, 0.1f));
    h.RunFor(2.5, 0.1f);
    EXPECT_EQ(fake->Count("Connect"), 1u);

    // Both events carry an address. Success and failure for another belt must each leave this row
    // waiting.
    bt->OnConnectSuccessfulEvent.Invoke(kOther);
    bt->OnConnectFailEvent.Invoke(kOther);
    EXPECT_EQ(item->state, State::Connecting);

    // The link counts as made when the heart rate characteristic (2A37 in service 180D) is
    // reported, not when Connect is called. No frame runs before the checks, so the row has to
    // change within this call.
    fake->ReportCharacteristic(kBelt, "180D", "2A37");
    EXPECT_EQ(item->state, State::Connected);
    EXPECT_EQ(model->state, State::Connected);
    EXPECT_TRUE(connected->activeSelf());
    EXPECT_FALSE(connecting->activeSelf());
    Tap();  // ignored while connected
    EXPECT_EQ(item->state, State::Connected);

    // A row built now for a connected belt starts as connected.
    EXPECT_EQ(BluetoothItem_Smart::MyListItemModel(kBelt, "Polar H10 1").state, State::Connected);
}

TEST_F(BluetoothRowTest, TimedOutConnectReturnsTheRowToNormal) {
    // A null model is allowed; the row then tracks the state by itself.
    item->SetInfo(BluetoothData(kBelt, "Polar H10 1"), State::Normal, nullptr);
    EXPECT_TRUE(Tap());
    // The fake never answers, so only the timeout can end the attempt. The 2.1 s allow for the
    // wait before the central is asked, and 0.5 s is slack.
    h.RunFor(2.1 + BluetoothComponent::ConnectTimeoutSeconds + 0.5, 0.1f);
    EXPECT_EQ(item->state, State::Normal);
    EXPECT_FALSE(connecting->activeSelf());
}

TEST_F(BluetoothRowTest, DestroyedRowLeavesTheEvents) {
    EXPECT_EQ(bt->OnConnectSuccessfulEvent.Count(), 1u);
    EXPECT_EQ(bt->OnConnectFailEvent.Count(), 1u);
    // Destroyed at once, with no frame to wait for. A handler left behind would make the next
    // connect event call into a dead row.
    engine::GameObject::DestroyImmediate(item->gameObject());
    EXPECT_EQ(bt->OnConnectSuccessfulEvent.Count(), 0u);
    EXPECT_EQ(bt->OnConnectFailEvent.Count(), 0u);
}

TEST_F(BluetoothRowTest, ScanRowShowsNameAndConnectedMark) {
    auto* row = engine::GameObject::Create("ScanRow");
    auto* mark = engine::GameObject::Create("Mark", row);
    auto* scanItem = row->AddComponent<BluetoothItem>();
    std::string text;
    scanItem->blueName = [&](const std::string& t) { text = t; };
    scanItem->connectImg = mark;
    scanItem->SetInfo(BluetoothData(kBelt, "Polar H10 1"), false);
    EXPECT_EQ(text, "Polar H10 1");
    EXPECT_FALSE(mark->activeSelf());
    // The same row is filled a second time, so SetInfo has to update the mark on each call and not
    // only on the first.
    scanItem->SetInfo(BluetoothData(kBelt, "Polar H10 1"), true);
    EXPECT_TRUE(mark->activeSelf());
    EXPECT_EQ(scanItem->Data, BluetoothData(kBelt, "Polar H10 1"));
}

// The whole path on the simulated belt, as a user without a belt sees it.
TEST(BluetoothOnSimulatedBelt, ScanConnectLiveRateThenStaleAfterDisconnect) {
    testing_support::HeadlessApp h;
    h.BootFramework(false);
    auto* go = engine::GameObject::Create("BlueTooth");
    auto* bt = go->AddComponent<BluetoothComponent>();
    bt->SetCentral(std::make_shared<platform::ble::SimulatedBleCentral>());
    std::vector<std::string> found;
    bt->OnFoundDeviceEvent.Subscribe([&](const std::string& a, const std::string& n) { found.push_back(a + " " + n); });
    std::vector<std::string> reports;
    bt->insertHeartDeviceUse = [&](const std::string& mac, const std::string& name) { reports.push_back(mac + " " + name); };

    // InitBluetooth is not called here: StartScan has to bring the component up by itself before a
    // belt can be found.
    bt->StartScan();
    ASSERT_TRUE(h.RunUntil([&] { return !found.empty(); }, 10, 0.1f));
    // The default simulated central plays the demo belts, so the expected address is read from
    // those options and not written out.
    const std::string belt = platform::ble::SimulatedCentralOptions::Demo().belts[0].address;
    EXPECT_EQ(found[0], belt + " Simulated HR Belt");
    bt->StopScan();
    bt->Connect(belt);
    ASSERT_TRUE(h.RunUntil([&] { return bt->IsConnect(); }, 10, 0.1f));
    // Exactly one report is expected by the time the link is up. Connect was given only an
    // address, yet the report must carry the name as well.
    EXPECT_EQ(reports, std::vector<std::string>{belt + " Simulated HR Belt"});
    ASSERT_TRUE(h.RunUntil([&] { return bt->GetHeartRate() > 0; }, 5, 0.1f));
    // The test does not fix the simulated rate, so it accepts a value strictly between 60 and 200.
    EXPECT_GT(bt->GetHeartRate(), 60);
    EXPECT_LT(bt->GetHeartRate(), 200);

    bt->DisconnectPeripheral(belt);
    // The rate must survive 2.5 s after the disconnect and be 0 after 7.5 s in total, so the stale
    // limit has to lie between the two.
    h.RunFor(2.5, 0.1f);
    EXPECT_FALSE(bt->IsConnect());
    EXPECT_GT(bt->GetHeartRate(), 0) << "the last rate stays until it goes stale";
    h.RunFor(5.0, 0.1f);
    EXPECT_EQ(bt->GetHeartRate(), 0);
}

// The same path over D-Bus against the stand-in BlueZ objects.
TEST(BluetoothOnBluezStandIn, ScanConnectSubscribeNotifyAndDisconnectInOrder) {
    bluez_standin::PrivateBus bus;
    ASSERT_TRUE(bus.ok()) << bus.error();
    testing_support::HeadlessApp h;
    h.BootFramework(false);
    bluez_standin::BluezStandIn standin(bus.address());
    ASSERT_TRUE(standin.ok());
    // BlueZ gives UUIDs in full: 180D becomes 0000180d followed by the fixed Bluetooth base.
    standin.AddDevice({kBelt, "Polar H10 1", {"0000180d-0000-1000-8000-00805f9b34fb"}});
    {
        auto* go = engine::GameObject::Create("BlueTooth");
        auto* bt = go->AddComponent<BluetoothComponent>();
        platform::ble::BluezOptions options;
        options.busAddress = bus.address();
        bt->SetCentral(std::make_shared<platform::ble::BluezBleCentral>(options));
        std::vector<std::string> events;
        bt->OnFoundDeviceEvent.Subscribe([&](const std::string& a, const std::string&) { events.push_back("found " + a); });
        bt->OnConnectSuccessfulEvent.Subscribe([&](const std::string& a) { events.push_back("connected " + a); });
        bt->OnConnectFailEvent.Subscribe([&](const std::string& a) { events.push_back("failed " + a); });
        auto& app = h.app();

        bt->StartScan();
        // The answers come over the bus, so each step is awaited before the next one starts;
        // otherwise the order checked at the end would not be settled.
        ASSERT_TRUE(bluez_standin::PumpUntil(app, [&] { return !events.empty(); }));
        bt->StopScan();
        bt->Connect(kBelt);
        ASSERT_TRUE(bluez_standin::PumpUntil(app, [&] { return bt->IsConnect(); }));
        // Being connected does not yet mean being subscribed. A value sent before StartNotify
        // could be lost, so the test waits for the subscription too.
        ASSERT_TRUE(bluez_standin::PumpUntil(app, [&] { return standin.notifying(kBelt); }));
        // The first byte holds flags. With bit 0 clear the rate is the single next byte, here 72.
        standin.Notify(kBelt, {0x00, 72});
        ASSERT_TRUE(bluez_standin::PumpUntil(app, [&] { return bt->GetHeartRate() == 72; }));
        // With bit 0 set the rate is two bytes, low byte first: 0x2C + 0x01 * 256 = 44 + 256 =
        // 300, which one byte could not hold.
        standin.Notify(kBelt, {0x01, 0x2C, 0x01});
        ASSERT_TRUE(bluez_standin::PumpUntil(app, [&] { return bt->GetHeartRate() == 300; }));
        bt->DisconnectPeripheral(kBelt);
        ASSERT_TRUE(bluez_standin::PumpUntil(app, [&] {
            auto calls = standin.Calls();
            return std::find(calls.begin(), calls.end(), "Disconnect " + kBelt) != calls.end();
        }));
        // An exact match also proves that the belt was found once, connected once and never
        // reported as failed, even after the disconnect.
        EXPECT_EQ(events, (std::vector<std::string>{"found " + kBelt, "connected " + kBelt}));
        auto calls = standin.Calls();
        std::vector<std::string> links;
        std::copy_if(calls.begin(), calls.end(), std::back_inserter(links), [](const std::string& c) {
            // rfind with position 0 tests for a prefix, so "Connect" does not match "Disconnect".
            // Other recorded calls are left out of the order check.
            return c.rfind("Connect", 0) == 0 || c.rfind("StartNotify", 0) == 0 || c.rfind("Disconnect", 0) == 0 ||
                   c.rfind("StartDiscovery", 0) == 0 || c.rfind("StopDiscovery", 0) == 0;
        });
        // The order matters: discovery has stopped before the link is opened, and notifications
        // start only on an open link.
        EXPECT_EQ(links, (std::vector<std::string>{"StartDiscovery", "StopDiscovery", "Connect " + kBelt,
                                                   "StartNotify " + kBelt + " 00002a37-0000-1000-8000-00805f9b34fb",
                                                   "Disconnect " + kBelt}));
        engine::GameObject::DestroyImmediate(go);
    }
}

TEST(BluetoothCentralChoice, SettingsThenLaunchOptionsPickTheCentral) {
    testing_support::HeadlessApp h;
    h.BootFramework(false);
    auto* settings = testing_support::HeadlessApp::Setting();
    // Clears arguments another test may have set. With neither an option nor a setting, BlueZ is
    // the default.
    SetBluetoothLaunchArguments({});
    EXPECT_EQ(ResolveBluetoothCentralConfig(settings).kind, platform::ble::CentralKind::BlueZ);
    settings->SetString(kBluetoothCentralSetting, "sim");
    settings->SetString(kBluetoothSimScriptSetting, "/tmp/belts.json");
    auto config = ResolveBluetoothCentralConfig(settings);
    EXPECT_EQ(config.kind, platform::ble::CentralKind::Simulated);
    EXPECT_EQ(config.simScript, "/tmp/belts.json");
    // The stored setting still says "sim", so this shows that the launch option wins.
    SetBluetoothLaunchArguments({"morvexa", "--ble=none"});
    EXPECT_EQ(ResolveBluetoothCentralConfig(settings).kind, platform::ble::CentralKind::None);
    // Without this, "--ble=none" would carry over to later tests in the same process.
    SetBluetoothLaunchArguments({});

    // A bad script falls back to the demo belt; "none" gives no central.
    const std::string bad = (h.dataFolder() / "bad.json").string();
    // The text is valid JSON, but belts is a number and not a list. The temporary stream closes at
    // the end of the statement, so the file is complete before the factory reads it.
    std::ofstream(bad) << "{\"belts\": 7}";
    config.simScript = bad;
    auto central = CreateBluetoothCentral(config);
    // The cast gives null both for a missing central and for another kind, so the assertion below
    // covers both before sim is used.
    auto* sim = dynamic_cast<platform::ble::SimulatedBleCentral*>(central.get());
    ASSERT_NE(sim, nullptr);
    EXPECT_EQ(sim->options().belts.size(), 1u);
    config.kind = platform::ble::CentralKind::None;
    EXPECT_EQ(CreateBluetoothCentral(config), nullptr);
}

TEST(BluetoothCentralChoice, NoCentralFailsInitialisationWithTheToast) {
    testing_support::HeadlessApp h;
    h.BootFramework(false);
    testing_support::HeadlessApp::Setting()->SetString(kBluetoothCentralSetting, "none");
    SetBluetoothLaunchArguments({});
    // No SetCentral here, so the component takes its central from the settings, which say "none".
    auto* bt = engine::GameObject::Create("BlueTooth")->AddComponent<BluetoothComponent>();
    std::vector<std::string> toasts;
    bt->showToast = [&](const std::string& t) { toasts.push_back(t); };
    bt->StartScan();
    ASSERT_TRUE(h.RunUntil([&] { return !toasts.empty(); }, 5, 0.1f));
    EXPECT_EQ(toasts[0], "Please turn on bluetooth");
    EXPECT_FALSE(bt->IsInit());
}

TEST(BlueUI, ScansOnItsOwnObjectAndShowsEachRate) {
    testing_support::HeadlessApp h;
    h.BootFramework(false);
    auto fake = std::make_shared<FakeBleCentral>();
    auto* go = engine::GameObject::Create("BlueTooth");
    auto* bt = go->AddComponent<BluetoothComponent>();
    bt->SetCentral(fake);
    // The view sits on the same object as the component and has to start the scan itself; the test
    // never calls StartScan.
    auto* view = go->AddComponent<BlueUI>();
    std::string hart;
    view->hart = [&](const std::string& t) { hart = t; };
    ASSERT_TRUE(h.RunUntil([&] { return bt->IsScaning(); }, 6, 0.1f));
    // The measurement goes straight into the component, so no connection is needed. Flags 0x00
    // mean a one-byte rate, 91.
    bt->OnReceive(kBelt, "2A37", {0x00, 91});
    EXPECT_EQ(hart, "91");
}

}  // namespace
