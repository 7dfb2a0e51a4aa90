#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Routine.h"
#include "framework/FrameworkComponent.h"
#include "platform/ble/BleCentral.h"
#include "services/bluetooth/BluetoothData.h"
#include "services/bluetooth/MulticastEvent.h"

// The heart-rate belt: scans for Bluetooth LE belts with the Heart Rate
// service, connects the one the user picks, subscribes to its Heart Rate
// Measurement and keeps the latest rate in GetHeartRate, which falls to 0
// after more than 5 s without a notification. All work runs as routines on
// this component and as central callbacks, all on the main thread.
class BluetoothComponent : public fw::FrameworkComponent {
public:
    static constexpr const char* ServiceUUID = "180D";
    static constexpr const char* Characteristic = "2A37";
    // The service filter of every scan.
    static inline std::vector<std::string> ScanServiceUUIDs{"180D"};
    // A connect that has not shown the heart-rate characteristic this long
    // (real time) after the central was asked is given up: the connect-fail
    // event is raised and the attempt cancelled.
    static constexpr float ConnectTimeoutSeconds = 15.0f;
    static constexpr float StaleSeconds = 5.0f;

    bool IsInit() const { return isInit_; }
    bool IsScaning() const { return isScaning_; }
    // Beats per minute; 0 at start and after more than 5 s without a
    // notification; -1 after a notification too short to hold a rate.
    int GetHeartRate() const { return heartRate_; }
    bool IsConnect() const { return !ConnectedDevices.empty(); }
    float lastReceiveHeartRateTime() const { return _lastReceiveHeartRateTime; }

    // Every report of the current scan, in arrival order (nameless ones and
    // repeats included); emptied when a new scan is issued.
    std::vector<BluetoothData> ScanDevices;
    // Addresses of belts whose heart-rate characteristic was found and that
    // have not been disconnected since (a belt reported twice is here twice).
    std::vector<std::string> ConnectedDevices;

    MulticastEvent<const std::string& /*addr*/, const std::string& /*name*/> OnFoundDeviceEvent;
    MulticastEvent<const std::string& /*addr*/> OnConnectSuccessfulEvent;
    MulticastEvent<const std::string& /*addr*/> OnConnectFailEvent;
    MulticastEvent<int /*rate*/> OnReceiveEvent;

    // Seams the application root wires. Reports a connected belt to the
    // server (the records endpoint InsertHeartDeviceUse; its reply is
    // ignored); nothing is sent while unset.
    std::function<void(const std::string& heartMac, const std::string& heartName)> insertHeartDeviceUse;
    // The localised text of a key; the key itself while unset.
    std::function<std::string(const std::string& key)> getLocalText;
    // Shows a toast; logged while unset.
    std::function<void(const std::string& text)> showToast;

    // The central to drive. Without one, the first routine that needs it
    // makes the one the settings and launch options name.
    void SetCentral(std::shared_ptr<platform::ble::BleCentral> central) { central_ = std::move(central); }
    platform::ble::BleCentral* central() const { return central_.get(); }

    // These return at once; the work runs as routines on this component.
    void StartScan();                          // scan routine, 2 s delay
    void StopScan();                           // stop routine, 0.1 s delay
    void Connect(const std::string& addr);     // connect routine, 2 s delay
    void DisconnectPeripheral(const std::string& addr);  // disconnect routine, 2 s delay

    // The routines themselves, for the caller to start.
    [[nodiscard]] engine::Routine Scan(float delay);
    [[nodiscard]] engine::Routine StopScan(float delay);
    [[nodiscard]] engine::Routine ConnectToPeripheral(std::string addr, float delay);
    [[nodiscard]] engine::Routine DisconnectPeripheral(std::string addr, float delay);
    [[nodiscard]] engine::Routine InitBluetooth(float delay);
    [[nodiscard]] engine::Routine SubscribeCharacteristic(std::string addr, std::string service,
                                                          std::string characteristic, float delay);
    [[nodiscard]] engine::Routine DeInitialize(float delay);
    [[nodiscard]] engine::Routine UnsubscribeCharacteristic(std::string addr, std::string service,
                                                            std::string characteristic, float delay);

    // Each 4-character UUID widened by FullUUID, both upper-cased, compared.
    static bool IsEqual(const std::string& uuid1, const std::string& uuid2);
    static std::string FullUUID(const std::string& uuid);
    // One Heart Rate Measurement value: flags byte, then the rate as one
    // byte (flag bit 0 clear) or two little-endian bytes (bit 0 set); -1 when
    // the value is too short for its format.
    static int GetHeart(const std::vector<uint8_t>& bytes);

    // Central callbacks.
    void OnInitializeSuccessful();
    void OnInitializeFail(const std::string& error);
    void OnDeInitialize() {}
    void OnFoundDevice(const std::string& address, const std::string& name);
    void OnConnectCharacteristic(const std::string& address, const std::string& serviceUUID,
                                 const std::string& characteristicUUID);
    void OnDisconnected(const std::string& addr);
    void OnReceive(const std::string& address, const std::string& service, const std::vector<uint8_t>& bytes);

    void Update() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    platform::ble::BleCentral* EnsureCentral();
    void AskInitialize();
    void GiveUpConnect(const std::string& addr);
    std::string LocalText(const std::string& key) const;
    static double Now();

    bool isInit_ = false;
    bool isScaning_ = false;
    int heartRate_ = 0;
    float _lastReceiveHeartRateTime = 0;
    std::shared_ptr<platform::ble::BleCentral> central_;
    // Connect routines that have not asked the central yet; dropped ones
    // (initialisation failed) are failed at once.
    std::vector<std::string> connectsWaiting_;
    // Addresses the central was asked to connect, with their deadline.
    std::map<std::string, double> pendingConnects_;
};
