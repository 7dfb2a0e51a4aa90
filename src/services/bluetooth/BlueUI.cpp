/*
 * Connects a test view to the belt component on the same object: Start subscribes to four of its
 * events and begins a scan, and OnDestroy gives the subscriptions back. Only received rates reach
 * the view.
 */
#include "services/bluetooth/BlueUI.h"

#include <string>

#include "engine/core/GameObject.h"
#include "services/bluetooth/BluetoothComponent.h"

void BlueUI::Start() {
    auto* bluetooth = GetComponent<BluetoothComponent>();
    bluetooth_ = bluetooth;
    if (!bluetooth) return;
    // The handler looks the view up on each call instead of holding `this`, so a late rate cannot
    // reach a destroyed view.
    engine::Weak<BlueUI> self(this);
    tokens_[0] = bluetooth->OnFoundDeviceEvent.Subscribe([](const std::string&, const std::string&) {});
    tokens_[1] = bluetooth->OnConnectSuccessfulEvent.Subscribe([](const std::string&) {});
    tokens_[2] = bluetooth->OnConnectFailEvent.Subscribe([](const std::string&) {});
    tokens_[3] = bluetooth->OnReceiveEvent.Subscribe([self](int rate) {
        if (auto* view = self.Get(); view && view->hart) view->hart(std::to_string(rate));
    });
    bluetooth->StartCoroutine(bluetooth->Scan(2.0f));
}

void BlueUI::OnDestroy() {
    auto* bluetooth = bluetooth_.Get();
    // Null when Start found no component or the component is already gone; there is then nothing
    // to unsubscribe from.
    if (!bluetooth) return;
    bluetooth->OnFoundDeviceEvent.Unsubscribe(tokens_[0]);
    bluetooth->OnConnectSuccessfulEvent.Unsubscribe(tokens_[1]);
    bluetooth->OnConnectFailEvent.Unsubscribe(tokens_[2]);
    bluetooth->OnReceiveEvent.Unsubscribe(tokens_[3]);
}
