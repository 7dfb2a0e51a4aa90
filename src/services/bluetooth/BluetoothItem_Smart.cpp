/*
 * Keeps a belt row in step with the belt component. A click takes the row from Normal to
 * Connecting and starts a connect routine; the success or fail event for the row's address then
 * moves it to Connected or back to Normal. These changes and SetInfo go through SetState, which
 * also copies the state into the list model. Awake must have found the component, or clicks do
 * nothing.
 */
#include "services/bluetooth/BluetoothItem_Smart.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "services/bluetooth/BluetoothComponent.h"

BluetoothItem_Smart::MyListItemModel::MyListItemModel(std::string addr, std::string name)
    : DevcesAddr(std::move(addr)), DevcesName(std::move(name)) {
    auto* bluetooth = fw::Registry::Get<BluetoothComponent>();
    if (bluetooth && std::find(bluetooth->ConnectedDevices.begin(), bluetooth->ConnectedDevices.end(), DevcesAddr) !=
                         bluetooth->ConnectedDevices.end())
        state = BluetoothState::Connected;
}

void BluetoothItem_Smart::SetInfo(const BluetoothData& data, BluetoothState newState,
                                  std::shared_ptr<MyListItemModel> listModel) {
    Data = data;
    model = std::move(listModel);
    if (blueName) blueName(data.name);
    SetState(newState);
}

void BluetoothItem_Smart::SetState(BluetoothState newState) {
    state = newState;
    if (model) model->state = newState;
    if (auto* mark = connectedImg.Get()) mark->SetActive(newState == BluetoothState::Connected);
    if (auto* mark = connectingImg.Get()) mark->SetActive(newState == BluetoothState::Connecting);
}

void BluetoothItem_Smart::OnPointerClick(engine::PointerEventData& /*eventData*/) {
    // Rows already Connecting or Connected ignore clicks, so a second tap starts no second
    // connect.
    if (state != BluetoothState::Normal) return;
    auto* bluetooth = bluetooth_.Get();
    if (!bluetooth) return;
    SetState(BluetoothState::Connecting);
    // Started on the belt component, so the routine is not tied to this row's lifetime.
    bluetooth->StartCoroutine(bluetooth->ConnectToPeripheral(Data.addr, 2.0f));
}

void BluetoothItem_Smart::Awake() {
    auto* bluetooth = fw::Registry::Get<BluetoothComponent>();
    bluetooth_ = bluetooth;
    if (!bluetooth) return;
    engine::Weak<BluetoothItem_Smart> self(this);
    successToken_ = bluetooth->OnConnectSuccessfulEvent.Subscribe([self](const std::string& addr) {
        // The event carries an address for whichever belt connected, so the row compares it with
        // the record it shows now, which SetInfo may have replaced since Awake.
        if (auto* row = self.Get(); row && addr == row->Data.addr) row->SetState(BluetoothState::Connected);
    });
    failToken_ = bluetooth->OnConnectFailEvent.Subscribe([self](const std::string& addr) {
        if (auto* row = self.Get(); row && addr == row->Data.addr) row->SetState(BluetoothState::Normal);
    });
}

void BluetoothItem_Smart::OnDestroy() {
    if (auto* bluetooth = bluetooth_.Get()) {
        bluetooth->OnConnectSuccessfulEvent.Unsubscribe(successToken_);
        bluetooth->OnConnectFailEvent.Unsubscribe(failToken_);
    }
}
