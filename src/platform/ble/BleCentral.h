#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform::ble {

// The error text a central gives when the adapter is switched off; the belt
// component answers it by switching the adapter on and trying again.
inline constexpr const char* kNotEnabledError = "Bluetooth LE Not Enabled";
// The name reported for a device that advertises none.
inline constexpr const char* kNoName = "No Name";

// The Bluetooth LE central role as the app uses it: initialise, switch the
// adapter on, scan by service, connect and disconnect by address, subscribe
// to notifications. Every callback arrives on the main thread (through the
// App's main-thread queue or its frame loop), never from inside the call
// that asked for it. A failed connect is reported through the disconnect
// callback; the central reports no other connect errors.
class BleCentral {
public:
    using InitializeDone = std::function<void()>;
    using InitializeError = std::function<void(const std::string& error)>;
    using DeviceFound = std::function<void(const std::string& address, const std::string& name)>;
    using CharacteristicFound =
        std::function<void(const std::string& address, const std::string& service, const std::string& characteristic)>;
    using Disconnected = std::function<void(const std::string& address)>;
    using DataReceived = std::function<void(const std::string& address, const std::string& characteristic,
                                            const std::vector<uint8_t>& bytes)>;

    virtual ~BleCentral() = default;

    // Answers onDone or onError(text) exactly once.
    virtual void Initialize(bool asCentral, bool asPeripheral, InitializeDone onDone, InitializeError onError) = 0;
    // Stops scans and links, then answers onDone.
    virtual void DeInitialize(std::function<void()> onDone) = 0;
    // Switches the adapter on or off.
    virtual void BluetoothEnable(bool enable) = 0;
    // Reports each device that advertises one of `serviceUUIDs` (short or
    // full form) while the scan runs, devices already known included, so a
    // new scan finds them again. Names are "No Name" when none is known.
    virtual void ScanForPeripheralsWithServices(const std::vector<std::string>& serviceUUIDs, DeviceFound onFound) = 0;
    virtual void StopScan() = 0;
    // Once connected, reports every characteristic of every service; when
    // the link drops (or never comes up) calls onDisconnect.
    virtual void ConnectToPeripheral(const std::string& address, CharacteristicFound onCharacteristic,
                                     Disconnected onDisconnect) = 0;
    virtual void DisconnectPeripheral(const std::string& address, Disconnected onDisconnect) = 0;
    virtual void SubscribeCharacteristic(const std::string& address, const std::string& service,
                                         const std::string& characteristic, DataReceived onData) = 0;
    virtual void UnSubscribeCharacteristic(const std::string& address, const std::string& service,
                                           const std::string& characteristic) = 0;
};

}  // namespace platform::ble
