#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ble/BleCentral.h"

namespace platform::ble {

// A heart rate that climbs from `rest` to `peak` over `rampSeconds` and
// swings by `swing` beats around it with period `swingPeriod`.
struct RateCurve {
    double rest = 72;
    double peak = 138;
    double rampSeconds = 90;
    double swing = 5;
    double swingPeriod = 24;

    int RateAt(double seconds) const;
};

// One simulated belt. Times are seconds of the App's real-time clock.
struct SimulatedBelt {
    std::string address;
    std::string name;  // empty: advertises without a name
    std::vector<std::string> services{"180D"};
    double advertiseAfter = 0.5;  // after a scan starts
    double connectAfter = 1.0;    // from the connect request to the characteristic reports
    double notifyInterval = 1.0;
    bool failConnect = false;     // the link drops during the connect
    double dropAfter = 0;         // > 0: the link drops this long after it came up
    // Notification values in order; when empty the curve gives the rates.
    std::vector<std::vector<uint8_t>> payloads;
    bool loop = true;             // start the payloads over at the end
    RateCurve curve;
};

struct SimulatedCentralOptions {
    bool adapterEnabled = true;
    bool adapterCanBeEnabled = true;
    std::vector<SimulatedBelt> belts;

    // One named belt on the rate curve: what a user without a belt sees.
    static SimulatedCentralOptions Demo();
};

struct SimulatedScriptResult {
    std::optional<SimulatedCentralOptions> options;
    std::string error;  // set when options is empty
};

// Reads a belt script:
//   {"adapterEnabled": true, "belts": [{"address": "F0:00:00:00:00:01",
//    "name": "Belt", "advertiseAfter": 0.5, "connectAfter": 1, "interval": 1,
//    "failConnect": false, "dropAfter": 0, "loop": true,
//    "rates": [72, 75, 300]            (8-bit values; above 255 16-bit)
//    or "payloads": [[0, 72], [1, 44, 1]]   (raw notification bytes)
//    or "curve": {"rest": 70, "peak": 150, "rampSeconds": 60, "swing": 4, "swingPeriod": 20}}]}
// Every field is optional except a belt's address; a bad script gives an error.
SimulatedScriptResult ParseSimulatedScript(std::string_view json);
SimulatedScriptResult LoadSimulatedScript(const std::string& path);

// The Heart Rate Measurement bytes of `rate`: 8-bit with sensor contact
// flags up to 255, 16-bit above.
std::vector<uint8_t> EncodeHeartRate(int rate);

// A central with scripted belts, stepped by the App's frame loop on the
// main thread, so it follows the virtual clock in tests and headless runs.
// Create and use it on the main thread while an App runs.
class SimulatedBleCentral final : public BleCentral {
public:
    explicit SimulatedBleCentral(SimulatedCentralOptions options = SimulatedCentralOptions::Demo());
    ~SimulatedBleCentral() override;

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

    const SimulatedCentralOptions& options() const;
    bool adapterEnabled() const;
    bool scanning() const;
    bool connected(const std::string& address) const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace platform::ble
