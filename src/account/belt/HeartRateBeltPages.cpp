/*
 * Drives three screens that follow events of the shared Bluetooth component: a scan list, a page
 * for one device and a pop-up list. Each subscribes with a weak reference to itself, keeps the
 * returned token and remembers the component it subscribed on, so cleanup reaches the component
 * that issued the token. A click on a scan row hands the row's data to the device page as its open
 * argument. That page connects if needed, shows the result and polls the rate every update.
 */
#include "account/belt/HeartRateBeltPages.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Templates.h"
#include "services/bluetooth/BluetoothComponent.h"
#include "services/bluetooth/BluetoothItem.h"
#include "services/userdata/UserDataConfigComponent.h"
#include "shell/GameEntry.h"
#include "shell/UIFormAssetNames.h"
#include "shell/h5/H5UIView.h"
#include "ui/behaviours/DisplayBehaviours.h"
#include "ui/lists/FixedLists.h"

// ---- HeartRateTableForm ----

engine::GameObject* HeartRateTableForm::Content() const {
    auto* scroll = ScrollView.Get();
    auto* content = scroll ? scroll->content() : nullptr;
    return content ? content->gameObject() : nullptr;
}

int HeartRateTableForm::RowCount() const {
    auto* content = Content();
    return content ? static_cast<int>(content->childCount()) : 0;
}

// The token doubles as the showing flag, so repeated show or hide calls do nothing more. With no
// Bluetooth component it stays 0 and the next show call tries again.
void HeartRateTableForm::InternalSetVisible(bool visible) {
    UIViewForm::InternalSetVisible(visible);
    auto* belt = GameEntry::BlueTooth.Get();
    if (visible) {
        // One scan and one subscription per showing.
        if (foundToken_ != 0) return;
        // Rows survive hiding and are cleared at the next showing.
        ClearItem();
        if (!belt) return;
        engine::Weak<HeartRateTableForm> self(this);
        // Subscribed before StartScan, so a report made during that call isn't missed.
        foundToken_ = belt->OnFoundDeviceEvent.Subscribe([self](const std::string& addr, const std::string& name) {
            if (auto* me = self.Get()) me->BlueTooth_OnFoundDeviceEvent(addr, name);
        });
        scanningOn_ = engine::Weak<BluetoothComponent>(belt);
        belt->StartScan();
    } else if (foundToken_ != 0) {
        if (auto* on = scanningOn_.Get()) {
            on->OnFoundDeviceEvent.Unsubscribe(foundToken_);
            on->StopScan();
        }
        foundToken_ = 0;
        scanningOn_ = engine::Weak<BluetoothComponent>();
    }
}

void HeartRateTableForm::ClearItem() {
    auto* content = Content();
    if (!content) return;
    // At once: the "scanning" mark and the next rows count the children.
    while (content->childCount() > 0) engine::GameObject::DestroyImmediate(content->GetChild(0));
}

void HeartRateTableForm::BlueTooth_OnFoundDeviceEvent(const std::string& addr, const std::string& name) {
    auto* content = Content();
    auto* prefab = itemPrefab.Get();
    if (!content || !prefab) return;
    // A belt is one row however often the scan reports it (adapters repeat
    // their reports as the signal changes).
    for (size_t i = 0; i < content->childCount(); ++i)
        if (auto* row = content->GetChild(i)->GetComponent<BluetoothItem>(); row && row->Data.addr == addr) return;
    engine::GameObject* copy = engine::Templates::Instantiate(*prefab, content);
    if (!copy) return;
    copy->set_name("Belt_" + addr);  // one name per row, so each can be found
    copy->SetActive(true);
    auto* belt = GameEntry::BlueTooth.Get();
    // Read once, when the row is made; this handler doesn't revisit a row, so a later change of
    // the link isn't shown through it.
    const bool connected = belt && std::find(belt->ConnectedDevices.begin(), belt->ConnectedDevices.end(), addr) !=
                                       belt->ConnectedDevices.end();
    if (auto* row = copy->GetComponent<BluetoothItem>()) row->SetInfo(BluetoothData(addr, name), connected);
}

void HeartRateTableForm::OnUpdate(float elapseSeconds, float realElapseSeconds) {
    UIViewForm::OnUpdate(elapseSeconds, realElapseSeconds);
    if (auto* mark = sacningText.Get()) {
        const bool empty = RowCount() == 0;
        // Switches only on a change, as this runs every update.
        if (mark->activeSelf() != empty) mark->SetActive(empty);
    }
}

void HeartRateTableForm::OnButtonClickMessage(const engine::UIButtonMessage& msg) {
    UIViewForm::OnButtonClickMessage(msg);
    if (msg.ButtonName == "BluetoothDevice") {
        auto* go = msg.buttonObject();
        // The message carries the button, so the row is found among its parents; a button outside
        // a row opens nothing.
        auto* row = go ? go->GetComponentInParent<BluetoothItem>() : nullptr;
        if (row) PushAndOpen(UIFormAssetNames::UIView_E02_5_1_HeartRateBelt, row->Data);
    } else if (msg.ButtonName == "BluetoothHelp") {
        auto* user = GameEntry::UserData.Get();
        // Without user data or a configured address the page opens with an empty URL.
        const std::string url = user ? user->GetH5_HeartRateBeltHelp().value_or("") : std::string();
        PushAndOpen(UIFormAssetNames::GetAssetBundleName(UIFormAssetNames::H5), H5UIView::OpenH5Data(H5UIView::OpenH5Type::URL,
                                                               GameEntry::GetLocalText("Heart rate belt help"), url,
                                                               true));
    }
}

// ---- HeartRateForm ----

void HeartRateForm::OnOpen(const std::any& userData) {
    UIViewForm::OnOpen(userData);
    // Drops any earlier subscription, so reopening never leaves two handlers.
    Unsubscribe();
    // The pointer form gives null for an empty or differently typed argument; the page then stays
    // blank with hasData false, and no connection is tried.
    const auto* data = std::any_cast<BluetoothData>(&userData);
    hasData = data != nullptr;
    HideMarks();
    if (auto* t = title.Get()) t->set_text("");
    if (!data) return;
    Data = *data;
    auto* belt = GameEntry::BlueTooth.Get();
    if (!belt) return;
    engine::Weak<HeartRateForm> self(this);
    successToken_ = belt->OnConnectSuccessfulEvent.Subscribe([self](const std::string& addr) {
        if (auto* me = self.Get()) me->BlueTooth_OnConnectSuccessfulEvent(addr);
    });
    failToken_ = belt->OnConnectFailEvent.Subscribe([self](const std::string& addr) {
        if (auto* me = self.Get()) me->BlueTooth_OnConnectFailEvent(addr);
    });
    subscribedOn_ = engine::Weak<BluetoothComponent>(belt);
    const auto& connected = belt->ConnectedDevices;
    // A belt already linked needs no new request: the page shows success at once and leaves the
    // links as they are.
    if (std::find(connected.begin(), connected.end(), Data.addr) != connected.end()) {
        SetImgState(ConnectState::Success);
        return;
    }
    // Other links are dropped before the new one is requested.
    StopAllConnected();
    belt->Connect(Data.addr);
    SetImgState(ConnectState::Connecting);
}

void HeartRateForm::StopAllConnected() {
    auto* belt = GameEntry::BlueTooth.Get();
    if (!belt) return;
    // A copy, because disconnecting may shorten the component's list while the loop walks it.
    const auto copy = belt->ConnectedDevices;
    for (const auto& addr : copy) belt->DisconnectPeripheral(addr);
}

// Results for other addresses are ignored, such as a late answer for the belt shown before.
void HeartRateForm::BlueTooth_OnConnectSuccessfulEvent(const std::string& addr) {
    if (hasData && addr == Data.addr) SetImgState(ConnectState::Success);
}

void HeartRateForm::BlueTooth_OnConnectFailEvent(const std::string& addr) {
    if (hasData && addr == Data.addr) SetImgState(ConnectState::Fail);
}

void HeartRateForm::HideMarks() {
    for (auto* mark : {connectSul.Get(), connectFail.Get(), connecting.Get()})
        if (mark) mark->SetActive(false);
}

// Hides all marks first, so at most one shows. Connecting is the default; Success and Fail replace
// both the text key and the mark.
void HeartRateForm::SetImgState(ConnectState state) {
    HideMarks();
    const char* key = "Connecting";
    engine::GameObject* mark = connecting.Get();
    if (state == ConnectState::Success) {
        key = "Connection succeeded";
        mark = connectSul.Get();
    } else if (state == ConnectState::Fail) {
        key = "Connection failed";
        mark = connectFail.Get();
    }
    if (mark) mark->SetActive(true);
    if (auto* t = title.Get()) t->set_text(GameEntry::GetLocalText(key));
}

void HeartRateForm::OnUpdate(float elapseSeconds, float realElapseSeconds) {
    UIViewForm::OnUpdate(elapseSeconds, realElapseSeconds);
    // The rate isn't tied to Data.addr: it is whatever the component currently holds, or 0 without
    // a component.
    auto* belt = GameEntry::BlueTooth.Get();
    // -1 (a notification too short to hold a rate) is no reading: "0".
    if (auto* t = rate.Get()) t->set_text(HeartRateDisplay::Text(belt ? belt->GetHeartRate() : 0));
}

// Can be called repeatedly: the weak reference is emptied, so a second call finds nothing to
// remove. If the component is gone, only the tokens are reset.
void HeartRateForm::Unsubscribe() {
    if (auto* belt = subscribedOn_.Get()) {
        belt->OnConnectSuccessfulEvent.Unsubscribe(successToken_);
        belt->OnConnectFailEvent.Unsubscribe(failToken_);
    }
    subscribedOn_ = engine::Weak<BluetoothComponent>();
    successToken_ = failToken_ = 0;
}

void HeartRateForm::OnClose(bool isShutdown, const std::any& userData) {
    UIViewForm::OnClose(isShutdown, userData);
    // The link stays: the training pages read the rate from it.
    Unsubscribe();
}

// ---- Pop_D02_3 ----

void Pop_D02_3::Start() {
    // The title waits for the first report, which also hides the loading mark.
    if (auto* t = Title.Get()) t->SetActive(false);
    auto* belt = GameEntry::BlueTooth.Get();
    if (!belt) return;
    belt->StartScan();
    engine::Weak<Pop_D02_3> self(this);
    foundToken_ = belt->OnFoundDeviceEvent.Subscribe([self](const std::string& addr, const std::string& name) {
        if (auto* me = self.Get()) me->BlueTooth_OnFoundDeviceEvent(addr, name);
    });
    scanningOn_ = engine::Weak<BluetoothComponent>(belt);
}

void Pop_D02_3::BlueTooth_OnFoundDeviceEvent(const std::string& addr, const std::string& name) {
    if (auto* l = Loading.Get()) l->SetActive(false);
    if (auto* t = Title.Get()) t->SetActive(true);
    // The marks above change even without a list; only the row is skipped.
    auto* list = heartPop.Get();
    if (!list) return;
    // As on the scan page: one row per belt.
    for (int i = 0; i < list->Data()->Count(); ++i)
        if (const auto& m = (*list->Data())[i]; m && m->DevcesAddr == addr) return;
    list->Data()->InsertOneAtEnd(std::make_shared<HeartPop::Model>(addr, name));
}

// Ends the scan this pop-up started. If the component is already gone there is nothing to stop or
// unsubscribe.
void Pop_D02_3::OnDestroy() {
    if (auto* belt = scanningOn_.Get()) {
        belt->StopScan();
        belt->OnFoundDeviceEvent.Unsubscribe(foundToken_);
    }
    scanningOn_ = engine::Weak<BluetoothComponent>();
}
