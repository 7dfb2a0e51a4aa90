/*
 * Runs heart-rate belts over a Bluetooth LE central: initialise, scan, connect, subscribe, then
 * pass received rates to listeners. The operations start routines that wait a short delay before
 * calling the central; its answers come back through the On... methods, which update the shared
 * flags and lists and fire the events. A connecting address moves from connectsWaiting_ to
 * pendingConnects_ to ConnectedDevices, and Update gives up on those past their deadline.
 * Callbacks given to the central hold a weak reference, so one that arrives after destruction does
 * nothing.
 */
#include "services/bluetooth/BluetoothComponent.h"

#include <algorithm>
#include <cctype>

#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "framework/SettingComponent.h"
#include "services/bluetooth/BluetoothCentralFactory.h"

namespace {

constexpr const char* kChannel = "bluetooth";

// Removes one match only, so a value listed twice stays listed once. False means it was not in the
// list.
bool RemoveFirst(std::vector<std::string>& list, const std::string& value) {
    auto it = std::find(list.begin(), list.end(), value);
    if (it == list.end()) return false;
    list.erase(it);
    return true;
}

bool Contains(const std::vector<std::string>& list, const std::string& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

// --- operations -----------------------------------------------------------

void BluetoothComponent::StartScan() { StartCoroutine(Scan(2.0f)); }
void BluetoothComponent::StopScan() { StartCoroutine(StopScan(0.1f)); }
void BluetoothComponent::Connect(const std::string& addr) { StartCoroutine(ConnectToPeripheral(addr, 2.0f)); }
void BluetoothComponent::DisconnectPeripheral(const std::string& addr) {
    StartCoroutine(DisconnectPeripheral(addr, 2.0f));
}

// --- routines ---------------------------------------------------------------

engine::Routine BluetoothComponent::Scan(float delay) {
    // From a cold start with a delay of 2, scanning begins after at least 4 s: 2 s in
    // InitBluetooth, the wait for the central's answer, then the delay. If initialising fails,
    // OnInitializeFail stops this routine, which ends the wait below.
    if (!isInit_) {
        co_await InitBluetooth(2.0f);
        co_await engine::WaitUntil([this] { return isInit_; });
    }
    if (isScaning_) co_return;
    co_await engine::WaitSeconds(delay);
    // The list starts afresh with each scan. OnConnectCharacteristic looks up a belt's name in it.
    ScanDevices.clear();
    if (auto* central = EnsureCentral()) {
        engine::Weak<BluetoothComponent> self(this);
        central->ScanForPeripheralsWithServices(ScanServiceUUIDs, [self](const std::string& a, const std::string& n) {
            if (auto* c = self.Get()) c->OnFoundDevice(a, n);
        });
    }
    isScaning_ = true;
}

engine::Routine BluetoothComponent::InitBluetooth(float delay) {
    if (isInit_) co_return;
    co_await engine::WaitSeconds(delay);
    // The answer comes later; the routine does not wait for it.
    AskInitialize();
}

engine::Routine BluetoothComponent::StopScan(float delay) {
    if (!isScaning_) co_return;
    co_await engine::WaitSeconds(delay);
    if (auto* central = EnsureCentral()) central->StopScan();
    isScaning_ = false;
}

// The address is taken by value because the routine lives on after the call that started it; a
// reference could dangle across a co_await.
engine::Routine BluetoothComponent::ConnectToPeripheral(std::string addr, float delay) {
    if (Contains(ConnectedDevices, addr)) co_return;
    // Listed here while the routine sleeps, so that OnInitializeFail can report the address if it
    // stops the routine.
    connectsWaiting_.push_back(addr);
    if (!isInit_) co_await InitBluetooth(2.0f);
    co_await engine::WaitSeconds(delay);
    RemoveFirst(connectsWaiting_, addr);
    auto* central = EnsureCentral();
    if (!central) {
        OnConnectFailEvent.Invoke(addr);
        co_return;
    }
    // The deadline is stored before the central is called, so even an immediate answer finds the
    // entry it has to erase.
    pendingConnects_[addr] = Now() + ConnectTimeoutSeconds;
    engine::Weak<BluetoothComponent> self(this);
    central->ConnectToPeripheral(
        addr,
        [self](const std::string& a, const std::string& s, const std::string& c) {
            if (auto* b = self.Get()) b->OnConnectCharacteristic(a, s, c);
        },
        [self](const std::string& a) {
            if (auto* b = self.Get()) b->OnDisconnected(a);
        });
}

engine::Routine BluetoothComponent::DisconnectPeripheral(std::string addr, float delay) {
    // Taken off before the wait, so the address stops counting as connected at once and
    // ConnectToPeripheral does not turn it away during the delay.
    RemoveFirst(ConnectedDevices, addr);
    co_await engine::WaitSeconds(delay);
    if (auto* central = EnsureCentral()) {
        engine::Weak<BluetoothComponent> self(this);
        central->DisconnectPeripheral(addr, [self](const std::string& a) {
            if (auto* b = self.Get()) b->OnDisconnected(a);
        });
    }
}

engine::Routine BluetoothComponent::SubscribeCharacteristic(std::string addr, std::string service,
                                                            std::string characteristic, float delay) {
    co_await engine::WaitSeconds(delay);
    if (auto* central = EnsureCentral()) {
        engine::Weak<BluetoothComponent> self(this);
        central->SubscribeCharacteristic(addr, service, characteristic,
                                         [self](const std::string& a, const std::string& c, const std::vector<uint8_t>& b) {
                                             if (auto* bt = self.Get()) bt->OnReceive(a, c, b);
                                         });
    }
}

engine::Routine BluetoothComponent::DeInitialize(float delay) {
    if (!isInit_) co_return;
    co_await engine::WaitSeconds(delay);
    if (auto* central = EnsureCentral()) {
        engine::Weak<BluetoothComponent> self(this);
        central->DeInitialize([self] {
            if (auto* b = self.Get()) b->OnDeInitialize();
        });
    }
    // The state is reset without waiting for the central's callback. With isInit_ false, the next
    // Scan initialises again.
    isInit_ = false;
    ConnectedDevices.clear();
    isScaning_ = false;
}

engine::Routine BluetoothComponent::UnsubscribeCharacteristic(std::string addr, std::string service,
                                                              std::string characteristic, float delay) {
    co_await engine::WaitSeconds(delay);
    if (auto* central = EnsureCentral()) central->UnSubscribeCharacteristic(addr, service, characteristic);
}

// --- UUIDs and payloads -------------------------------------------------------

std::string BluetoothComponent::FullUUID(const std::string& uuid) {
    // Expects the 4 hex digits of a short UUID: "180D" gives
    // "0000180D-0000-1000-8000-00805F9B34FB".
    return "0000" + uuid + "-0000-1000-8000-00805F9B34FB";
}

// Brings both sides to the full upper-case form before comparing, so "180d" equals the full UUID
// in either case. Text of any length other than 4 is not expanded.
bool BluetoothComponent::IsEqual(const std::string& uuid1, const std::string& uuid2) {
    auto norm = [](const std::string& uuid) {
        std::string out = uuid.size() == 4 ? FullUUID(uuid) : uuid;
        for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return out;
    };
    return norm(uuid1) == norm(uuid2);
}

// Bit 0 of the first byte gives the width of the rate. When clear, the rate is the next byte:
// {0x00, 0x48} gives 72. When set, it is two bytes, low byte first: {0x01, 0x2C, 0x01} gives 44 +
// 256 * 1 = 300. A payload too short for its width gives -1.
int BluetoothComponent::GetHeart(const std::vector<uint8_t>& bytes) {
    if (bytes.size() < 2) return -1;
    if ((bytes[0] & 0x01) == 0) return bytes[1];
    if (bytes.size() < 3) return -1;
    return bytes[1] + 256 * bytes[2];
}

// --- central callbacks ----------------------------------------------------------

void BluetoothComponent::OnInitializeSuccessful() { isInit_ = true; }

void BluetoothComponent::OnInitializeFail(const std::string& error) {
    engine::Log::Warning("Bluetooth LE initialisation failed: " + error, kChannel);
    std::string text = LocalText("Please turn on bluetooth");
    if (showToast) showToast(text);
    else engine::Log::Info("toast: " + text, kChannel);
    isInit_ = false;
    // Must come before the Scan started below, which it would otherwise stop as well.
    StopAllCoroutines();
    // Connects whose routine was just dropped would leave their pages
    // waiting for ever.
    auto dropped = std::move(connectsWaiting_);
    connectsWaiting_.clear();
    // Walks the moved-out list because a listener may call Connect again, which adds to
    // connectsWaiting_ and could invalidate the loop.
    for (const auto& addr : dropped) OnConnectFailEvent.Invoke(addr);
    // Only the "not enabled" error is retried. As isInit_ is false, the new Scan initialises
    // again, so the cycle repeats for as long as that error comes back. After other errors,
    // nothing more happens until a caller asks again.
    if (error.find(platform::ble::kNotEnabledError) != std::string::npos) {
        if (auto* central = EnsureCentral()) central->BluetoothEnable(true);
        StartCoroutine(Scan(2.0f));
    }
}

void BluetoothComponent::OnFoundDevice(const std::string& address, const std::string& name) {
    ScanDevices.emplace_back(address, name);
    // Nameless devices are kept in ScanDevices but not announced to listeners.
    if (name.find(platform::ble::kNoName) == std::string::npos) OnFoundDeviceEvent.Invoke(address, name);
}

void BluetoothComponent::OnConnectCharacteristic(const std::string& address, const std::string& serviceUUID,
                                                 const std::string& characteristicUUID) {
    // The service matches by short or full UUID or by the text "Heart Rate", the characteristic by
    // UUID alone. Anything else is ignored and leaves the connect pending, so a device without
    // this characteristic ends in the timeout.
    bool service = IsEqual(serviceUUID, ServiceUUID) || serviceUUID == "Heart Rate";
    if (!service || !IsEqual(characteristicUUID, Characteristic)) return;
    // Erased first, so that neither Update nor a later disconnect reports this connect as failed.
    pendingConnects_.erase(address);
    ConnectedDevices.push_back(address);
    OnConnectSuccessfulEvent.Invoke(address);
    StartCoroutine(SubscribeCharacteristic(address, ServiceUUID, Characteristic, 1.0f));
    auto entry = std::find_if(ScanDevices.begin(), ScanDevices.end(),
                              [&](const BluetoothData& d) { return d.addr == address; });
    // A belt missing from the latest scan list has no name to report. It stays connected and
    // subscribed; only the report is skipped.
    if (entry == ScanDevices.end()) return;
    if (insertHeartDeviceUse) insertHeartDeviceUse(entry->addr, entry->name);
    else engine::Log::Debug("belt connected; no server report is wired", kChannel);
}

// Serves requested disconnects and lost links alike. An address that is neither connected nor
// pending changes nothing.
void BluetoothComponent::OnDisconnected(const std::string& addr) {
    RemoveFirst(ConnectedDevices, addr);
    // The link went down before the heart-rate characteristic showed.
    if (pendingConnects_.erase(addr)) OnConnectFailEvent.Invoke(addr);
}

void BluetoothComponent::OnReceive(const std::string&, const std::string&, const std::vector<uint8_t>& bytes) {
    int rate = GetHeart(bytes);
    heartRate_ = rate;
    // Restarts the silence clock that Update advances.
    _lastReceiveHeartRateTime = 0;
    OnReceiveEvent.Invoke(rate);
}

// --- per frame --------------------------------------------------------------------

void BluetoothComponent::Update() {
    // Adds up frame times since the last reading. Once the sum passes StaleSeconds, the rate is
    // held at 0 until OnReceive resets the clock; listeners get no event for this.
    if (_lastReceiveHeartRateTime > StaleSeconds) {
        heartRate_ = 0;
    } else if (auto* app = engine::App::Current()) {
        _lastReceiveHeartRateTime += app->time().deltaTime;
    }
    if (pendingConnects_.empty()) return;
    double now = Now();
    // Collected first because GiveUpConnect erases from pendingConnects_, which would invalidate
    // the iterator of a loop running over it.
    std::vector<std::string> expired;
    for (const auto& [addr, deadline] : pendingConnects_)
        if (deadline <= now) expired.push_back(addr);
    for (const auto& addr : expired) GiveUpConnect(addr);
}

void BluetoothComponent::GiveUpConnect(const std::string& addr) {
    // Erased before the disconnect is requested, so OnDisconnected finds no pending entry and the
    // failure is not announced a second time.
    pendingConnects_.erase(addr);
    engine::Log::Warning("connect to " + addr + " timed out", kChannel);
    // Cancel the attempt so a late link does not contradict the failure.
    if (auto* central = EnsureCentral()) {
        engine::Weak<BluetoothComponent> self(this);
        central->DisconnectPeripheral(addr, [self](const std::string& a) {
            if (auto* b = self.Get()) b->OnDisconnected(a);
        });
    }
    OnConnectFailEvent.Invoke(addr);
}

void BluetoothComponent::OnDisable() {
    // Routines stop with the object; their connects are not waited for.
    connectsWaiting_.clear();
}

void BluetoothComponent::OnDestroy() {
    // Listeners are dropped before the base class tears down, so nothing can be called through
    // these events afterwards.
    OnFoundDeviceEvent.Clear();
    OnConnectSuccessfulEvent.Clear();
    OnConnectFailEvent.Clear();
    OnReceiveEvent.Clear();
    fw::FrameworkComponent::OnDestroy();
}

// --- helpers ----------------------------------------------------------------------

platform::ble::BleCentral* BluetoothComponent::EnsureCentral() {
    if (!central_) {
        // Built on first use and then kept. A null result is not remembered, so the next call
        // reads the settings and arguments again.
        central_ = CreateBluetoothCentral(ResolveBluetoothCentralConfig(fw::Registry::Get<fw::SettingComponent>()));
        if (!central_) return nullptr;
    }
    return central_.get();
}

void BluetoothComponent::AskInitialize() {
    engine::Weak<BluetoothComponent> self(this);
    auto* central = EnsureCentral();
    if (!central) {
        // Answer on the next frame, as a central would, never from inside
        // the routine that asked.
        if (auto* app = engine::App::Current())
            app->Queue().Post([self] {
                if (auto* b = self.Get()) b->OnInitializeFail("Bluetooth LE Not Available");
            });
        return;
    }
    // Either answer may arrive much later; it only sets state or reports failure, and Scan notices
    // success by polling isInit_.
    central->Initialize(
        true, false,
        [self] {
            if (auto* b = self.Get()) b->OnInitializeSuccessful();
        },
        [self](const std::string& error) {
            if (auto* b = self.Get()) b->OnInitializeFail(error);
        });
}

std::string BluetoothComponent::LocalText(const std::string& key) const {
    // Without a wired translator the key itself is shown, so keys must be readable text.
    return getLocalText ? getLocalText(key) : key;
}

double BluetoothComponent::Now() {
    auto* app = engine::App::Current();
    // Without a running app the clock stands at 0. Deadlines are made and checked with this same
    // clock, so the two stay comparable.
    return app ? app->time().realtimeSinceStartup : 0;
}
