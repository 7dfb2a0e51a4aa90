/*
 * Drives the heart-rate belt pages and the training pop-up against a simulated Bluetooth central
 * with three belts, each showing one behaviour: a single reading, unusable readings, and a failed
 * link. CountingCentral passes calls on to the simulator and counts scans, so a test can tell one
 * scan per showing from repeated ones. The tests step time forward and watch rows, texts and the
 * list of connected devices. The first test is one long walk whose parts depend on the connection
 * the part before left behind, so their order matters.
 */
#include <algorithm>

#include "account/belt/HeartRateBeltPages.h"
#include "account/mypage/MyPageFixture.h"
#include "engine/popup/PopupKit.h"
#include "engine/popup/UIPopup.h"
#include "shell/h5/H5UIView.h"
#include "platform/ble/SimulatedBleCentral.h"
#include "services/bluetooth/BluetoothComponent.h"
#include "services/bluetooth/BluetoothItem.h"
#include "ui/lists/FixedLists.h"

namespace mypage_test {
namespace {

using platform::ble::SimulatedBelt;

// A belt is known by its address throughout: in the rows, on the device page and in
// ConnectedDevices.
const std::string kA = "F0:00:00:00:00:0A";
const std::string kB = "F0:00:00:00:00:0B";
const std::string kC = "F0:00:00:00:00:0C";

// The simulated belts, counting the scans asked of them.
class CountingCentral final : public platform::ble::BleCentral {
public:
    explicit CountingCentral(platform::ble::SimulatedCentralOptions options) : inner(std::move(options)) {}
    void Initialize(bool c, bool p, InitializeDone ok, InitializeError err) override {
        inner.Initialize(c, p, std::move(ok), std::move(err));
    }
    void DeInitialize(std::function<void()> done) override { inner.DeInitialize(std::move(done)); }
    void BluetoothEnable(bool enable) override { inner.BluetoothEnable(enable); }
    void ScanForPeripheralsWithServices(const std::vector<std::string>& uuids, DeviceFound found) override {
        // Counts the scans that reach the central; one that the Bluetooth component drops itself
        // is not included.
        ++scans;
        inner.ScanForPeripheralsWithServices(uuids, std::move(found));
    }
    void StopScan() override { inner.StopScan(); }
    void ConnectToPeripheral(const std::string& a, CharacteristicFound f, Disconnected d) override {
        inner.ConnectToPeripheral(a, std::move(f), std::move(d));
    }
    void DisconnectPeripheral(const std::string& a, Disconnected d) override { inner.DisconnectPeripheral(a, std::move(d)); }
    void SubscribeCharacteristic(const std::string& a, const std::string& s, const std::string& c,
                                 DataReceived r) override {
        inner.SubscribeCharacteristic(a, s, c, std::move(r));
    }
    void UnSubscribeCharacteristic(const std::string& a, const std::string& s, const std::string& c) override {
        inner.UnSubscribeCharacteristic(a, s, c);
    }
    // Public, so a test can ask the simulator directly whether it is scanning.
    platform::ble::SimulatedBleCentral inner;
    int scans = 0;
};

class BeltPagesTest : public MyPageFixture {
protected:
    void SetUp() override {
        MyPageFixture::SetUp();
        // The main scene comes first: the pages and the Bluetooth component that takes the central
        // belong to the running app.
        ASSERT_TRUE(EnterMain());
        platform::ble::SimulatedCentralOptions options;
        SimulatedBelt a;  // one reading, then silence
        a.address = kA;
        a.name = "Belt A";
        // Flags 0x00 announce a one-byte rate, so the next byte is the reading: 72.
        a.payloads = {{0x00, 72}};
        a.loop = false;
        SimulatedBelt b;  // every notification too short to hold its 16-bit rate
        b.address = kB;
        b.name = "Belt B";
        // Flags 0x01 announce a two-byte rate, which needs three bytes in all. With two the
        // component reports -1, which the first test checks.
        b.payloads = {{0x01, 72}};
        b.notifyInterval = 0.5;
        SimulatedBelt c;  // the link drops while connecting
        c.address = kC;
        c.name = "Belt C";
        c.failConnect = true;
        options.belts = {a, b, c};
        central = std::make_shared<CountingCentral>(options);
        // The component and the fixture share the central, so the tests can read its scan count
        // while the pages use it.
        GameEntry::BlueTooth->SetCentral(central);
    }
    HeartRateTableForm* OpenScanPage() {
        GameEntry::UIStack->PushAndOpen(UIFormAssetNames::UIView_E02_5_HeartRateBelt);
        h.Step();
        return Open<HeartRateTableForm>(UIFormAssetNames::UIView_E02_5_HeartRateBelt);
    }
    HeartRateForm* Device() { return Open<HeartRateForm>(UIFormAssetNames::UIView_E02_5_1_HeartRateBelt); }
    // Finds the row by address, so the order in which belts were found does not matter. Empty when
    // no row has it, and the tap on that path then fails.
    std::string RowPath(HeartRateTableForm* page, const std::string& addr) {
        auto* content = page->ScrollView->content()->gameObject();
        for (size_t i = 0; i < content->childCount(); ++i)
            if (content->GetChild(i)->GetComponent<BluetoothItem>()->Data.addr == addr)
                return PathOf(content->GetChild(i)) + "/BluetoothDevice";
        return {};
    }
    // Asks the app's component, not the simulator: this is the list of links the app believes it
    // holds.
    bool Connected(const std::string& addr) {
        const auto& all = GameEntry::BlueTooth->ConnectedDevices;
        return std::find(all.begin(), all.end(), addr) != all.end();
    }
    // Taps the belt's row and waits for the device page to reach `state`.
    bool TapBelt(HeartRateTableForm* page, const std::string& addr, const std::string& stateKey) {
        const std::string row = RowPath(page, addr);
        if (!ui.Tap(row)) {
            ADD_FAILURE() << "no row to tap for " << addr << " at '" << row << "'";
            return false;
        }
        h.Step();
        auto* device = Device();
        // Checked before the title, because a page still showing another belt could already have
        // the awaited text.
        if (!device || device->Data.addr != addr) {
            ADD_FAILURE() << "the device page is not " << addr << ": " << Top();
            return false;
        }
        // Compared with the localized text of the key, so the check holds in any language the app
        // runs in.
        const bool reached = h.RunUntil([&] { return device->title->text() == GameEntry::GetLocalText(stateKey); }, 8);
        EXPECT_TRUE(reached) << addr << " shows " << device->title->text();
        return reached;
    }
    void Back() {
        GameEntry::UIStack->Back();
        h.Step();
    }

    std::shared_ptr<CountingCentral> central;
};

TEST_F(BeltPagesTest, ScanListRowsOpenTheDevicePageWhichKeepsOneBeltConnected) {
    auto* page = OpenScanPage();
    ASSERT_NE(page, nullptr);
    h.Step();
    EXPECT_TRUE(page->sacningText->activeSelf()) << "scanning while empty";
    ASSERT_TRUE(h.RunUntil([&] { return page->RowCount() == 3; }, 6));
    h.RunFor(2);
    // Two more seconds give the belts time to report again; rows are kept by address, not added
    // per report.
    EXPECT_EQ(page->RowCount(), 3) << "a belt reported again is still one row";
    EXPECT_FALSE(page->sacningText->activeSelf());
    EXPECT_EQ(central->scans, 1);
    Shoot("belt_scan_list");

    // The help page: the configured address, in a web page over the list.
    home_test::RecorderPage::opens.clear();
    ASSERT_TRUE(ui.Tap(PathOf(page->gameObject()) + "/TitleBar/BluetoothHelp"));
    h.Step();
    ASSERT_EQ(home_test::RecorderPage::opens.size(), 1u);
    const auto& help = std::any_cast<const H5UIView::OpenH5Data&>(home_test::RecorderPage::opens[0].data);
    // A missing address becomes "?", which gives a plain mismatch instead of an exception.
    EXPECT_EQ(help.Content, GameEntry::UserData->GetH5_HeartRateBeltHelp().value_or("?"));
    EXPECT_EQ(help.OpenType, H5UIView::OpenH5Type::URL);
    ASSERT_NE(help.Content.find("/h5/heart-rate-belt-help"), std::string::npos);
    httplib::Request request;  // and the stand-in serves that page
    request.method = "GET";
    request.path = "/h5/heart-rate-belt-help";
    // Handed straight to the server's routes, without a network call.
    auto served = server->Dispatch(std::move(request));
    EXPECT_EQ(served.status, 200);
    EXPECT_NE(served.body.find("<h1>"), std::string::npos);
    h.RunFor(0.5);  // (the belt component drops a scan asked within 0.1 s of a stop)
    Back();
    ASSERT_TRUE(h.RunUntil([&] { return page->RowCount() == 3; }, 6))
        << page->RowCount() << " rows, " << central->scans << " scans, top " << Top();
    EXPECT_EQ(central->scans, 2) << "covered and shown again: one more scan";

    // Tapped here without TapBelt, which would run on to the final state and pass over the
    // Connecting stage checked next.
    ASSERT_TRUE(ui.Tap(RowPath(page, kA)));
    h.Step();
    auto* device = Device();
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->title->text(), GameEntry::GetLocalText("Connecting"));
    EXPECT_TRUE(device->connecting->activeSelf());
    Shoot("belt_device_connecting");
    ASSERT_TRUE(h.RunUntil([&] { return device->title->text() == GameEntry::GetLocalText("Connection succeeded"); }, 8));
    EXPECT_TRUE(device->connectSul->activeSelf());
    EXPECT_FALSE(device->connecting->activeSelf());
    ASSERT_TRUE(h.RunUntil([&] { return device->rate->text() == "72"; }, 4));
    Shoot("belt_device_connected");
    // One reading, then silence: 0 once 5 s have passed without one.
    ASSERT_TRUE(h.RunUntil([&] { return device->rate->text() == "0"; }, 6));

    // Back: the list is cleared and scanned again, once.
    Back();
    // Checked straight after the return, before the new scan has found anything, so old rows
    // cannot be taken for new ones.
    EXPECT_EQ(page->RowCount(), 0);
    ASSERT_TRUE(h.RunUntil([&] { return page->RowCount() == 3; }, 6));
    h.RunFor(1);
    EXPECT_EQ(page->RowCount(), 3);
    EXPECT_EQ(central->scans, 3);
    // RowPath ends at the part that takes the tap; the BluetoothItem sits on its parent.
    auto* rowA = engine::GameObject::Find(RowPath(page, kA))->parent()->GetComponent<BluetoothItem>();
    EXPECT_TRUE(rowA->connectImg->activeSelf()) << "the connected belt is marked";

    // The connected belt again: Success at once, and it stays connected.
    ASSERT_TRUE(ui.Tap(RowPath(page, kA)));
    h.Step();
    EXPECT_EQ(Device()->title->text(), GameEntry::GetLocalText("Connection succeeded"));
    // Stays on the page for a while, so a link dropped and not restored by the second visit would
    // show.
    h.RunFor(3);
    EXPECT_TRUE(Connected(kA));
    Back();

    // A second belt replaces the first; its short notifications read "0".
    ASSERT_TRUE(h.RunUntil([&] { return page->RowCount() == 3; }, 6));
    ASSERT_TRUE(TapBelt(page, kB, "Connection succeeded"));
    EXPECT_FALSE(Connected(kA));
    EXPECT_TRUE(Connected(kB));
    // Looks at the text after each of 120 frames, since a -1 shown for a single frame would escape
    // a check at the end.
    for (int i = 0; i < 120; ++i) {
        h.Step();
        ASSERT_NE(Device()->rate->text(), "-1");
    }
    // Proves that the faulty reading really reached the component, so the "0" on the page is its
    // own handling of -1.
    EXPECT_EQ(GameEntry::BlueTooth->GetHeartRate(), -1) << "the belt did send short notifications";
    EXPECT_EQ(Device()->rate->text(), "0");
    Back();
    EXPECT_TRUE(Connected(kB)) << "leaving the page keeps the link";

    // A belt whose link fails.
    ASSERT_TRUE(h.RunUntil([&] { return page->RowCount() == 3; }, 6));
    // The belts are found by scanning as usual; this one fails only when the connection is made.
    ASSERT_TRUE(TapBelt(page, kC, "Connection failed"));
    EXPECT_TRUE(Device()->connectFail->activeSelf());
    Shoot("belt_device_failed");
}

// The pop-up lists the belts through its own adapter, without the scan page, and shows Loading
// until the first are found.
TEST_F(BeltPagesTest, TheTrainingPopupListsBeltsAndStopsScanningWhenDestroyed) {
    auto* popup = engine::PopupKit::Create(Pop_D02_3::PopupName);
    ASSERT_NE(popup, nullptr);
    popup->Show();
    h.Step();
    auto* behaviour = popup->gameObject()->GetComponent<Pop_D02_3>();
    ASSERT_NE(behaviour, nullptr);
    EXPECT_FALSE(behaviour->Title->activeSelf());
    EXPECT_TRUE(behaviour->Loading->activeSelf());
    ASSERT_TRUE(h.RunUntil([&] { return behaviour->heartPop->Data()->Count() == 3; }, 6));
    EXPECT_FALSE(behaviour->Loading->activeSelf());
    EXPECT_TRUE(behaviour->Title->activeSelf());
    EXPECT_TRUE(central->inner.scanning());
    Shoot("belt_popup");
    popup->Hide();
    // Hiding ends in the pop-up's destruction some frames later, so the scan's end is waited for.
    ASSERT_TRUE(h.RunUntil([&] { return !central->inner.scanning(); }, 3));
    // No handler may stay behind, or the next belt found would call into a destroyed pop-up.
    EXPECT_EQ(GameEntry::BlueTooth->OnFoundDeviceEvent.Count(), 0u);
}

}  // namespace
}  // namespace mypage_test
