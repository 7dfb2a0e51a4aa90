#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ble/BleCentral.h"

namespace platform::ble {

// A scripted central for unit tests. It records every call in order and
// keeps the callbacks; the test answers through the Report/Notify/Drop
// methods (which call back at once, so call them on the main thread, not
// from inside a central call). Initialize answers by itself on the next
// frame, through the main-thread queue, unless autoInitialize is off.
class FakeBleCentral final : public BleCentral {
public:
    struct Call {
        std::string op;  // "Initialize", "DeInitialize", "BluetoothEnable", "Scan", "StopScan",
                         // "Connect", "Disconnect", "Subscribe", "Unsubscribe"
        std::string address;
        std::string service;
        std::string characteristic;
        std::vector<std::string> uuids;  // Scan
        bool flag = false;               // BluetoothEnable: on
    };

    // Script.
    bool autoInitialize = true;
    bool adapterEnabled = true;       // off: Initialize fails with "Bluetooth LE Not Enabled"
    bool adapterCanBeEnabled = true;  // BluetoothEnable(true) switches it on
    std::string initializeError;      // not empty: Initialize fails with this text

    std::vector<Call> calls;
    // The ops of `calls`, in order ("Scan", "Connect F0:..", ...).
    std::vector<std::string> Ops() const;
    size_t Count(const std::string& op) const;

    // Answers the last Initialize (for autoInitialize off).
    void AnswerInitialize();
    // The current scan reports a device.
    void ReportDevice(const std::string& address, const std::string& name);
    // The connect of `address` reports a characteristic.
    void ReportCharacteristic(const std::string& address, const std::string& service,
                              const std::string& characteristic);
    // A notification on the subscription of `address`.
    void Notify(const std::string& address, const std::vector<uint8_t>& bytes,
                const std::string& characteristic = "2A37");
    // The link of `address` drops (the connect's disconnect callback).
    void DropConnection(const std::string& address);
    // Calls the callback of the last DisconnectPeripheral of `address`.
    void AnswerDisconnect(const std::string& address);

    bool HasConnect(const std::string& address) const { return connects_.count(address) != 0; }
    bool HasSubscription(const std::string& address) const { return subscriptions_.count(address) != 0; }

    void Initialize(bool asCentral, bool asPeripheral, InitializeDone onDone, InitializeError onError) override;
    void DeInitialize(std::function<void()> onDone) override;
    void BluetoothEnable(bool enable) override;
    void ScanForPeripheralsWithServices(const std::vector<std::string>& serviceUUIDs, DeviceFound onFound) override;
    void StopScan() override;
    void ConnectToPeripheral(const std::string& address, CharacteristicFound onCharacteristic,
                             Disconnected onDisconnect) override;
    void DisconnectPeripheral(const std::string& address, Disconnected onDisconnect) override;
    void SubscribeCharacteristic(const std::string& address, const std::string& service,
                                 const std::string& characteristic, DataReceived onData) override;
    void UnSubscribeCharacteristic(const std::string& address, const std::string& service,
                                   const std::string& characteristic) override;

private:
    struct Connect {
        CharacteristicFound onCharacteristic;
        Disconnected onDisconnect;
    };
    InitializeDone initDone_;
    InitializeError initError_;
    DeviceFound onFound_;
    std::map<std::string, Connect> connects_;
    std::map<std::string, DataReceived> subscriptions_;
    std::map<std::string, Disconnected> disconnects_;
    // Queued answers check it, so a fake destroyed first answers nothing.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace platform::ble
