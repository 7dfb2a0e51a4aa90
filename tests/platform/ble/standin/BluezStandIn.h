#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <sdbus-c++/Types.h>

namespace bluez_standin {

using RawProperties = std::map<std::string, sdbus::Variant>;

struct StandInDevice {
    std::string address;
    std::string name;  // empty: the device object has no Name property
    std::vector<std::string> uuids{"0000180d-0000-1000-8000-00805f9b34fb"};
    bool heartRate = true;     // shows the heart-rate and battery services once connected
    bool failConnect = false;  // Connect answers org.bluez.Error.Failed
};

// A stand-in of the org.bluez objects the central uses, served on a bus of
// the test's own: the object manager at "/", adapter /org/bluez/hci0
// (Powered, Discovering, SetDiscoveryFilter, StartDiscovery, StopDiscovery),
// devices (Address, Name, UUIDs, Connected, ServicesResolved, Connect,
// Disconnect) and, once connected, the heart-rate and battery GATT services
// with their characteristics (UUID, Service, Value, Notifying, StartNotify,
// StopNotify). It records the calls it receives, in order.
class BluezStandIn {
public:
    explicit BluezStandIn(const std::string& busAddress, bool powered = true);
    ~BluezStandIn();
    BluezStandIn(const BluezStandIn&) = delete;
    BluezStandIn& operator=(const BluezStandIn&) = delete;

    bool ok() const { return ok_; }

    // Exports a device (a known one before a scan, or one found during it).
    void AddDevice(const StandInDevice& device);
    // A heart-rate notification from a connected, notifying device.
    void Notify(const std::string& address, const std::vector<uint8_t>& bytes);
    // The device's link drops (Connected turns false).
    void DropLink(const std::string& address);
    // Signals with whatever values the caller makes up, as a faulty or
    // hostile BlueZ could send them (the fuzz target): a PropertiesChanged
    // of the device's object, or of its heart-rate measurement
    // characteristic when `ofCharacteristic` (connected devices only), and an
    // InterfacesAdded of the device's object.
    void EmitPropertiesChanged(const std::string& address, bool ofCharacteristic, const std::string& interface,
                               const RawProperties& changed, const std::vector<std::string>& invalidated);
    void EmitInterfacesAdded(const std::string& address, const std::map<std::string, RawProperties>& interfaces);
    // Switching the adapter on fails (as when rfkill blocks it).
    void BlockPower(bool blocked);

    bool powered() const;
    bool discovering() const;
    bool notifying(const std::string& address) const;
    // "SetDiscoveryFilter 0000180d-...", "StartDiscovery", "StopDiscovery",
    // "Powered true", "Connect <address>", "Disconnect <address>",
    // "StartNotify <address> <uuid>", "StopNotify <address> <uuid>".
    std::vector<std::string> Calls() const;
    void ClearCalls();

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
    bool ok_ = false;
};

}  // namespace bluez_standin
