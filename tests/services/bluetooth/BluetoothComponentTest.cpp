/*
 * Tests a Bluetooth heart-rate component against a scripted central, from scan and connect to
 * readings, time-outs and destruction. The component sends operations to the fake, which lists
 * them, and the test plays the device by calling the fake's Report, Notify and Drop functions.
 * Delays run on the headless app's frame time, so a test has to step the app before a delayed
 * operation appears. Events, usage reports and toasts are collected in separate lists. A
 * connection counts as made only when the heart-rate characteristic is reported, and the
 * subscription follows a second later.
 */
#include "services/bluetooth/BluetoothComponent.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "platform/ble/FakeBleCentral.h"
#include "support/HeadlessApp.h"

namespace {

using platform::ble::FakeBleCentral;

const std::string kBelt = "C4:7C:8D:6A:12:01";
// Long lower-case forms, as the fake device reports them. The component itself scans and
// subscribes with "180D" and "2A37", so matching them depends on IsEqual.
const std::string kHr128 = "0000180d-0000-1000-8000-00805f9b34fb";
const std::string kMeasurement128 = "00002a37-0000-1000-8000-00805f9b34fb";

// Bit 0 of the first byte selects the format: clear means one byte of rate, set means two with the
// low byte first. {0x01, 0x2C, 0x01} gives 44 + 1 * 256 = 300. {0x01, 72} lacks its high byte and
// {0x06} has no rate byte, so both give -1, as does empty input. In 0x16 bit 0 is clear, so 255 is
// read from one byte.
TEST(GetHeart, ReadsBothFormatsAndGivesMinusOneWhenTooShort) {
    struct Case {
        std::vector<uint8_t> bytes;
        int rate;
    };
    const Case cases[] = {
        {{0x00, 72}, 72},          {{0x01, 72, 0}, 72}, {{0x01, 0x2C, 0x01}, 300}, {{0x01, 72}, -1},
        {{0x06}, -1},              {{}, -1},            {{0x16, 255, 9, 9}, 255},  // other flags and RR data unread
    };
    for (const auto& c : cases) EXPECT_EQ(BluetoothComponent::GetHeart(c.bytes), c.rate) << c.bytes.size();
}

// Four characters are placed into the standard Bluetooth base UUID before comparing, so short and
// long forms match in either argument.
TEST(IsEqual, WidensFourCharacterUuidsAndIgnoresCase) {
    EXPECT_EQ(BluetoothComponent::FullUUID("180D"), "0000180D-0000-1000-8000-00805F9B34FB");
    EXPECT_TRUE(BluetoothComponent::IsEqual("180d", "0000180D-0000-1000-8000-00805F9B34FB"));
    EXPECT_TRUE(BluetoothComponent::IsEqual(kMeasurement128, "2A37"));
    EXPECT_TRUE(BluetoothComponent::IsEqual("2a37", "2A37"));
    // Six characters are not widened and the 0x prefix is not stripped, so this stays different.
    EXPECT_FALSE(BluetoothComponent::IsEqual("0x180D", "180D"));
    EXPECT_FALSE(BluetoothComponent::IsEqual("180F", "180D"));
}

// The component on its own object with the scripted central; every event
// it raises is written into `events`.
class BluetoothComponentTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The framework has to be running before the object is created, as the component works
        // through coroutines and frame updates.
        h.BootFramework(false);
        auto* go = engine::GameObject::Create("BlueTooth");
        bt = go->AddComponent<BluetoothComponent>();
        // The fake is shared with the fixture, so tests can go on driving it even after the
        // component is destroyed.
        bt->SetCentral(fake);
        bt->OnFoundDeviceEvent.Subscribe([this](const std::string& a, const std::string& n) { events.push_back("found " + a + " " + n); });
        bt->OnConnectSuccessfulEvent.Subscribe([this](const std::string& a) { events.push_back("connected " + a); });
        bt->OnConnectFailEvent.Subscribe([this](const std::string& a) { events.push_back("failed " + a); });
        bt->OnReceiveEvent.Subscribe([this](int rate) { events.push_back("rate " + std::to_string(rate)); });
        bt->insertHeartDeviceUse = [this](const std::string& mac, const std::string& name) {
            reports.push_back(mac + " " + name);
        };
        // The angle brackets show in a toast that its text went through the localisation call and
        // was not shown as a raw key.
        bt->getLocalText = [](const std::string& key) { return "<" + key + ">"; };
        bt->showToast = [this](const std::string& text) { toasts.push_back(text); };
    }

    // Initialises directly, without a scan, for tests that start at the connect. It adds one
    // Initialize to the fake's operations.
    void Ready() {
        bt->StartCoroutine(bt->InitBluetooth(0));
        ASSERT_TRUE(h.RunUntil([&] { return bt->IsInit(); }, 1));
    }

    // Connects kBelt up to the heart-rate report (after the 2 s delay).
    void ConnectBelt(const std::string& addr = kBelt) {
        bt->Connect(addr);
        // The limit of 3 s leaves room for the 2 s delay before the central is asked to connect.
        ASSERT_TRUE(h.RunUntil([&] { return fake->HasConnect(addr); }, 3, 0.1f));
        // This report is what completes the connect; until it comes, the attempt can still fail or
        // time out.
        fake->ReportCharacteristic(addr, kHr128, kMeasurement128);
    }

    testing_support::HeadlessApp h;
    std::shared_ptr<FakeBleCentral> fake = std::make_shared<FakeBleCentral>();
    // Owned by its game object, not by the fixture; it dangles once that object is destroyed.
    BluetoothComponent* bt = nullptr;
    std::vector<std::string> events;
    std::vector<std::string> reports;
    std::vector<std::string> toasts;
};

// A reading stays valid until the counter is found above 5 s. The check comes before the frame's
// time is added, which is why the value survives one step longer than five seconds.
TEST_F(BluetoothComponentTest, HeartRateIsKeptForFiveSecondsOfFrameTimeThenZero) {
    Ready();
    ConnectBelt();
    h.RunFor(1.5, 0.1f);  // the 1 s subscribe delay
    ASSERT_TRUE(fake->HasSubscription(kBelt));
    fake->Notify(kBelt, {0x00, 72});
    EXPECT_EQ(bt->GetHeartRate(), 72);
    // Ten steps of 0.5 add up to exactly 5.0, as halves have no rounding error in a float; steps
    // of 0.1 would blur the boundary.
    for (int i = 0; i < 10; ++i) h.Step(0.5f);
    EXPECT_FLOAT_EQ(bt->lastReceiveHeartRateTime(), 5.0f);
    EXPECT_EQ(bt->GetHeartRate(), 72);
    h.Step(0.5f);  // finds 5.0, not above: counts on
    EXPECT_EQ(bt->GetHeartRate(), 72);
    h.Step(0.5f);  // finds 5.5
    EXPECT_EQ(bt->GetHeartRate(), 0);
    h.RunFor(2, 0.5f);
    EXPECT_FLOAT_EQ(bt->lastReceiveHeartRateTime(), 5.5f);  // the counter stops

    fake->Notify(kBelt, {0x01, 72});  // too short for the 16-bit form
    // A malformed notification is still a reception: it replaces the rate with -1, restarts the
    // counter and raises the event.
    EXPECT_EQ(bt->GetHeartRate(), -1);
    EXPECT_FLOAT_EQ(bt->lastReceiveHeartRateTime(), 0.0f);
    EXPECT_EQ(events.back(), "rate -1");
}

TEST_F(BluetoothComponentTest, ScanInitialisesFirstFiltersByServiceAndRaisesOnlyNamedDevices) {
    // Asked on an uninitialised component, so it has to initialise by itself before it can scan.
    bt->StartScan();
    ASSERT_TRUE(h.RunUntil([&] { return bt->IsScaning(); }, 6, 0.1f));
    EXPECT_EQ(fake->Ops(), (std::vector<std::string>{"Initialize", "Scan"}));
    EXPECT_EQ(fake->calls[1].uuids, std::vector<std::string>{"180D"});
    EXPECT_FALSE(fake->calls[0].flag) << "central only, no peripheral role";

    fake->ReportDevice("AA:00:00:00:00:01", "No Name");
    fake->ReportDevice(kBelt, "Polar H10 1");
    fake->ReportDevice(kBelt, "Polar H10 1");
    // The list takes every report, including repeats and the unnamed device. The event is raised
    // for the named one only, and again for its repeat.
    EXPECT_EQ(bt->ScanDevices, (std::vector<BluetoothData>{{"AA:00:00:00:00:01", "No Name"},
                                                           {kBelt, "Polar H10 1"},
                                                           {kBelt, "Polar H10 1"}}));
    EXPECT_EQ(events, (std::vector<std::string>{"found " + kBelt + " Polar H10 1", "found " + kBelt + " Polar H10 1"}));

    // A scan asked while one runs starts nothing and keeps the list.
    bt->StartScan();
    // Long enough for a second scan to have started if the request had been queued.
    h.RunFor(3, 0.1f);
    EXPECT_EQ(fake->Count("Scan"), 1u);
    EXPECT_EQ(bt->ScanDevices.size(), 3u);

    bt->StopScan();
    h.RunFor(0.3, 0.1f);
    EXPECT_FALSE(bt->IsScaning());
    EXPECT_EQ(fake->Count("StopScan"), 1u);
}

// A stop counts only once scanning has begun. Half a second after StartScan it has not, so the
// request is dropped and does not cancel the pending scan.
TEST_F(BluetoothComponentTest, StopDuringTheScanDelayDoesNothingAndTheScanStartsAfter) {
    Ready();
    bt->StartScan();
    h.RunFor(0.5, 0.1f);
    bt->StopScan();
    h.RunFor(0.5, 0.1f);
    EXPECT_EQ(fake->Count("StopScan"), 0u);
    ASSERT_TRUE(h.RunUntil([&] { return bt->IsScaning(); }, 2, 0.1f));
    // One more second shows that the early stop was not merely postponed.
    h.RunFor(1, 0.1f);
    EXPECT_TRUE(bt->IsScaning());
}

TEST_F(BluetoothComponentTest, ConnectTakesOnlyTheHeartRateCharacteristicThenSubscribesAndReports) {
    Ready();
    bt->StartScan();
    ASSERT_TRUE(h.RunUntil([&] { return bt->IsScaning(); }, 3, 0.1f));
    fake->ReportDevice(kBelt, "Polar H10 1");
    bt->Connect(kBelt);
    // Just short of the delay, so a connect sent too early would show.
    h.RunFor(1.9, 0.1f);
    EXPECT_FALSE(fake->HasConnect(kBelt)) << "2 s delay";
    ASSERT_TRUE(h.RunUntil([&] { return fake->HasConnect(kBelt); }, 1, 0.1f));
    // Drops the found event of the scan, leaving only what the connect raises.
    events.clear();

    // Service and characteristic must both match. This line has the right characteristic under a
    // wrong service and the next one the reverse, so neither completes the connect.
    fake->ReportCharacteristic(kBelt, "0000180f-0000-1000-8000-00805f9b34fb", kMeasurement128);  // battery service
    fake->ReportCharacteristic(kBelt, kHr128, "00002a38-0000-1000-8000-00805f9b34fb");         // sensor location
    EXPECT_TRUE(bt->ConnectedDevices.empty());
    // The service may also arrive as the name "Heart Rate" instead of a UUID.
    fake->ReportCharacteristic(kBelt, "Heart Rate", kMeasurement128);
    EXPECT_EQ(bt->ConnectedDevices, std::vector<std::string>{kBelt});
    EXPECT_TRUE(bt->IsConnect());
    EXPECT_EQ(events, std::vector<std::string>{"connected " + kBelt});
    // The name comes from the scan list, so the belt had to be found before it could be reported.
    EXPECT_EQ(reports, std::vector<std::string>{kBelt + " Polar H10 1"});

    h.RunFor(0.9, 0.1f);
    EXPECT_FALSE(fake->HasSubscription(kBelt)) << "1 s delay";
    h.RunFor(0.2, 0.1f);
    ASSERT_TRUE(fake->HasSubscription(kBelt));
    const auto& subscribe = fake->calls.back();
    EXPECT_EQ(subscribe.service, "180D");
    EXPECT_EQ(subscribe.characteristic, "2A37");
    fake->Notify(kBelt, {0x00, 88});
    EXPECT_EQ(bt->GetHeartRate(), 88);

    bt->DisconnectPeripheral(kBelt);
    EXPECT_TRUE(bt->ConnectedDevices.empty()) << "removed at once";
    h.RunFor(2.1, 0.1f);
    // The list was emptied at once, but the Disconnect itself is sent only after a delay.
    // Connecting sent no StopScan, so the scan was left running.
    EXPECT_EQ(fake->Ops(), (std::vector<std::string>{"Initialize", "Scan", "Connect " + kBelt, "Subscribe " + kBelt,
                                                      "Disconnect " + kBelt}));
    fake->AnswerDisconnect(kBelt);
    EXPECT_EQ(events.back(), "rate 88") << "a disconnect raises no event";
}

// Without a scan entry there is no name to report, so the connect succeeds but no usage report is
// made. A second characteristic report adds the address again, and a disconnect takes out one
// entry only.
TEST_F(BluetoothComponentTest, BeltWithoutScanEntryIsNotReportedAndRepeatsCountTwice) {
    Ready();
    ConnectBelt();
    fake->ReportCharacteristic(kBelt, kHr128, kMeasurement128);
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(bt->ConnectedDevices.size(), 2u);
    bt->OnDisconnected(kBelt);
    EXPECT_EQ(bt->ConnectedDevices, std::vector<std::string>{kBelt});

    bt->Connect(kBelt);  // already connected: nothing
    // Longer than the 2 s delay, so a second Connect would have been sent by now.
    h.RunFor(3, 0.1f);
    EXPECT_EQ(fake->Count("Connect"), 1u);
}

TEST_F(BluetoothComponentTest, ConnectThatNeverSucceedsFailsAfterTheTimeoutAndIsCancelled) {
    Ready();
    bt->Connect(kBelt);
    ASSERT_TRUE(h.RunUntil([&] { return fake->HasConnect(kBelt); }, 3, 0.1f));
    // The time-out runs from the moment the central is asked, not from the call to Connect. This
    // stops half a second short of it, and the 0.7 s below goes 0.2 s past.
    h.RunFor(BluetoothComponent::ConnectTimeoutSeconds - 0.5, 0.1f);
    EXPECT_TRUE(events.empty());
    h.RunFor(0.7, 0.1f);
    EXPECT_EQ(events, std::vector<std::string>{"failed " + kBelt});
    // Giving up also tells the central to disconnect, which ends the pending attempt.
    EXPECT_EQ(fake->Ops().back(), "Disconnect " + kBelt);
    fake->AnswerDisconnect(kBelt);
    // Another full time-out plus the late answer must not fail the same attempt again.
    h.RunFor(BluetoothComponent::ConnectTimeoutSeconds + 1, 0.5f);
    EXPECT_EQ(events.size(), 1u) << "failed once";
}

// A drop before the characteristic report fails the attempt at once, and the belt can be connected
// again afterwards. After a success a drop only removes the belt from the list.
TEST_F(BluetoothComponentTest, LinkDroppingDuringTheConnectFailsItButNotAfterSuccess) {
    Ready();
    bt->Connect(kBelt);
    ASSERT_TRUE(h.RunUntil([&] { return fake->HasConnect(kBelt); }, 3, 0.1f));
    fake->DropConnection(kBelt);
    EXPECT_EQ(events, std::vector<std::string>{"failed " + kBelt});

    events.clear();
    ConnectBelt();
    fake->DropConnection(kBelt);
    EXPECT_EQ(events, std::vector<std::string>{"connected " + kBelt});
    EXPECT_TRUE(bt->ConnectedDevices.empty());
    // Runs past the time-out of both attempts, so a timer left over from the failed one would show
    // up too.
    h.RunFor(BluetoothComponent::ConnectTimeoutSeconds + 1, 0.5f);
    EXPECT_EQ(events.size(), 1u) << "no time-out after a success";
}

// An adapter that is off is recoverable: the component shows a toast, asks for it to be switched
// on, then initialises again and carries out the scan it was asked for. The waiting connect is not
// retried; it fails so that its caller gets an answer.
TEST_F(BluetoothComponentTest, AdapterOffIsSwitchedOnAndTheScanRetried) {
    fake->adapterEnabled = false;
    bt->StartScan();
    h.RunFor(1, 0.1f);
    bt->Connect(kBelt);  // still waiting when the failure comes
    ASSERT_TRUE(h.RunUntil([&] { return !toasts.empty(); }, 3, 0.1f));
    EXPECT_EQ(toasts, std::vector<std::string>{"<Please turn on bluetooth>"});
    EXPECT_EQ(events, std::vector<std::string>{"failed " + kBelt}) << "the dropped connect fails at once";
    EXPECT_FALSE(bt->IsInit());
    ASSERT_TRUE(h.RunUntil([&] { return bt->IsScaning(); }, 6, 0.1f));
    EXPECT_EQ(fake->Ops(), (std::vector<std::string>{"Initialize", "BluetoothEnable", "Initialize", "Scan"}));
    // The flag asks for the adapter to be turned on.
    EXPECT_TRUE(fake->calls[1].flag);
}

// Any toast here is followed by nothing more: for an error other than the adapter being off there
// is no BluetoothEnable and no second Initialize.
TEST_F(BluetoothComponentTest, OtherInitialiseErrorsLeaveItUninitialised) {
    fake->initializeError = "permission denied";
    bt->StartScan();
    ASSERT_TRUE(h.RunUntil([&] { return !toasts.empty(); }, 3, 0.1f));
    // As long as the adapter test waits for its retry, so a retry here would be seen.
    h.RunFor(6, 0.1f);
    EXPECT_FALSE(bt->IsInit());
    EXPECT_EQ(fake->Ops(), std::vector<std::string>{"Initialize"});
}

// There is one rate for the whole component, not one per belt, so the latest notification replaces
// the value whichever belt sent it. A short one from the first belt even replaces the second
// belt's 140 with -1.
TEST_F(BluetoothComponentTest, ShortNotificationGivesMinusOneAndTheLastBeltWins) {
    Ready();
    ConnectBelt(kBelt);
    ConnectBelt("C4:7C:8D:6A:12:02");
    // Covers the second belt's subscribe delay; the first belt's passed while the second was
    // connecting.
    h.RunFor(1.1, 0.1f);
    fake->Notify(kBelt, {0x00, 70});
    fake->Notify("C4:7C:8D:6A:12:02", {0x00, 140});
    EXPECT_EQ(bt->GetHeartRate(), 140);
    fake->Notify(kBelt, {0x06});
    EXPECT_EQ(bt->GetHeartRate(), -1);
}

// The central can still hold callbacks for a connect in progress when the component goes away.
// They have to do nothing instead of reaching into the destroyed object.
TEST_F(BluetoothComponentTest, DestroyedComponentIgnoresLateCallbacks) {
    Ready();
    bt->Connect(kBelt);
    ASSERT_TRUE(h.RunUntil([&] { return fake->HasConnect(kBelt); }, 3, 0.1f));
    // Takes effect at once instead of at the end of the frame. From here bt is dangling, so the
    // test uses only the fake and its own lists.
    engine::GameObject::DestroyImmediate(bt->gameObject());
    fake->ReportCharacteristic(kBelt, kHr128, kMeasurement128);
    fake->DropConnection(kBelt);
    h.Step();
    EXPECT_TRUE(events.empty());
}

}  // namespace
