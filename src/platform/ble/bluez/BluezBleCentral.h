#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "platform/ble/BleCentral.h"

namespace platform::ble {

struct BluezOptions {
    // The D-Bus address to reach BlueZ on; empty means the system bus.
    // Tests point it at a private bus with a stand-in of the BlueZ objects.
    std::string busAddress;
    // The adapter's object name ("hci0"); empty means the first adapter.
    std::string adapter;
    // Limit of the plain calls (object list, properties, discovery).
    std::chrono::milliseconds callTimeout{5000};
    // Limit of a device Connect call.
    std::chrono::milliseconds connectTimeout{30000};
};

// The central over BlueZ's D-Bus objects (org.bluez: Adapter1, Device1,
// GattService1, GattCharacteristic1). All D-Bus work runs on a thread of its
// own; every callback is posted to the main-thread queue of the App that was
// current when the central was made. Destroy it before that App.
//
// An adapter that is off fails Initialize with "Bluetooth LE Not Enabled";
// BluetoothEnable sets its Powered property. When switching it on failed
// (blocked by rfkill, say), the next Initialize reports that instead, so a
// caller that retries on "Not Enabled" does not retry for ever.
class BluezBleCentral final : public BleCentral {
public:
    explicit BluezBleCentral(BluezOptions options = {});
    ~BluezBleCentral() override;
    BluezBleCentral(const BluezBleCentral&) = delete;
    BluezBleCentral& operator=(const BluezBleCentral&) = delete;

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

    struct Impl;

private:
    std::shared_ptr<bool> alive_;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform::ble
