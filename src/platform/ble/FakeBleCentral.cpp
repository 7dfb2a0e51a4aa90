/*
 * Plays the part of a Bluetooth adapter under a test's control. Each central call is logged in
 * `calls` and its callbacks are stored, those for links by address; the test then fires them
 * through the Report, Notify, Drop and Answer methods. Only Initialize and DeInitialize post
 * answers of their own to the App's queue. Disconnecting or dropping a link removes its stored
 * callbacks, so later reports for that address do nothing.
 */
#include "platform/ble/FakeBleCentral.h"

#include <algorithm>

#include "engine/core/App.h"
#include "engine/core/GameObject.h"

namespace platform::ble {

namespace {
// Fills only the text fields; callers set `flag` and `uuids` on calls.back() after the push.
FakeBleCentral::Call Record(std::string op, std::string address = {}, std::string service = {},
                            std::string characteristic = {}) {
    FakeBleCentral::Call call;
    call.op = std::move(op);
    call.address = std::move(address);
    call.service = std::move(service);
    call.characteristic = std::move(characteristic);
    return call;
}
}  // namespace

std::vector<std::string> FakeBleCentral::Ops() const {
    std::vector<std::string> ops;
    // Gives "Connect F0" for a call with address F0 and plain "Scan" for one without. Services and
    // characteristics are not shown.
    for (const auto& c : calls) ops.push_back(c.address.empty() ? c.op : c.op + " " + c.address);
    return ops;
}

size_t FakeBleCentral::Count(const std::string& op) const {
    // Compares the op alone, so "Connect" counts the connects to all addresses together.
    return static_cast<size_t>(std::count_if(calls.begin(), calls.end(), [&](const Call& c) { return c.op == op; }));
}

void FakeBleCentral::Initialize(bool, bool asPeripheral, InitializeDone onDone, InitializeError onError) {
    calls.push_back(Record("Initialize"));
    // For this op the flag holds asPeripheral; asCentral is not recorded.
    calls.back().flag = asPeripheral;
    initDone_ = std::move(onDone);
    initError_ = std::move(onError);
    if (!autoInitialize) return;
    // Without a current App nothing is posted, but the callbacks stay stored and AnswerInitialize
    // can still deliver them.
    if (auto* app = engine::App::Current())
        app->Queue().Post([this, alive = std::weak_ptr<bool>(alive_)] {
            if (alive.lock()) AnswerInitialize();
        });
}

void FakeBleCentral::AnswerInitialize() {
    // Both callbacks are taken out before either runs, so a callback may call Initialize again and
    // its new callbacks survive. A second answer without a new Initialize does nothing.
    auto done = std::move(initDone_);
    auto error = std::move(initError_);
    initDone_ = nullptr;
    initError_ = nullptr;
    // The script is read when the answer is given, not when Initialize was called. A switched-off
    // adapter takes precedence over initializeError.
    if (!adapterEnabled) {
        if (error) error(kNotEnabledError);
    } else if (!initializeError.empty()) {
        if (error) error(initializeError);
    } else if (done) {
        done();
    }
}

void FakeBleCentral::DeInitialize(std::function<void()> onDone) {
    calls.push_back(Record("DeInitialize"));
    // Links vanish without their disconnect callbacks being called. Callbacks waiting in
    // disconnects_ stay and can still be answered.
    connects_.clear();
    subscriptions_.clear();
    onFound_ = nullptr;
    // The task captures only onDone and not this object, so it needs no check that the fake is
    // still alive.
    if (auto* app = engine::App::Current()) app->Queue().Post([onDone = std::move(onDone)] {
            if (onDone) onDone();
        });
}

void FakeBleCentral::BluetoothEnable(bool enable) {
    calls.push_back(Record("BluetoothEnable"));
    calls.back().flag = enable;
    // Only the flag that AnswerInitialize reads changes here; scans and links stay as they are.
    // Enabling has no effect when adapterCanBeEnabled is false.
    if (!enable) adapterEnabled = false;
    else if (adapterCanBeEnabled) adapterEnabled = true;
}

void FakeBleCentral::ScanForPeripheralsWithServices(const std::vector<std::string>& serviceUUIDs,
                                                    DeviceFound onFound) {
    calls.push_back(Record("Scan"));
    calls.back().uuids = serviceUUIDs;
    // A new scan replaces the callback of the one before, so there is one receiver at a time.
    onFound_ = std::move(onFound);
}

void FakeBleCentral::StopScan() {
    calls.push_back(Record("StopScan"));
    onFound_ = nullptr;
}

void FakeBleCentral::ConnectToPeripheral(const std::string& address, CharacteristicFound onCharacteristic,
                                         Disconnected onDisconnect) {
    calls.push_back(Record("Connect", address));
    // Nothing is reported yet, and a second connect to the same address replaces the first one's
    // callbacks.
    connects_[address] = {std::move(onCharacteristic), std::move(onDisconnect)};
}

void FakeBleCentral::DisconnectPeripheral(const std::string& address, Disconnected onDisconnect) {
    calls.push_back(Record("Disconnect", address));
    // The connect's own callback is discarded here, so DropConnection does nothing for this
    // address afterwards. The new callback waits for AnswerDisconnect.
    connects_.erase(address);
    subscriptions_.erase(address);
    disconnects_[address] = std::move(onDisconnect);
}

void FakeBleCentral::SubscribeCharacteristic(const std::string& address, const std::string& service,
                                             const std::string& characteristic, DataReceived onData) {
    calls.push_back(Record("Subscribe", address, service, characteristic));
    // Stored by address alone: a later subscription on the same device replaces this one, whatever
    // its characteristic.
    subscriptions_[address] = std::move(onData);
}

void FakeBleCentral::UnSubscribeCharacteristic(const std::string& address, const std::string& service,
                                               const std::string& characteristic) {
    calls.push_back(Record("Unsubscribe", address, service, characteristic));
    subscriptions_.erase(address);
}

void FakeBleCentral::ReportDevice(const std::string& address, const std::string& name) {
    // Calls a copy, because the callback may stop the scan and so clear onFound_ while it is still
    // running.
    if (auto found = onFound_) found(address, name);
}

void FakeBleCentral::ReportCharacteristic(const std::string& address, const std::string& service,
                                          const std::string& characteristic) {
    auto it = connects_.find(address);
    if (it == connects_.end()) return;
    // The copy keeps the callback alive if it disconnects and thereby erases its own entry.
    if (auto report = it->second.onCharacteristic) report(address, service, characteristic);
}

void FakeBleCentral::Notify(const std::string& address, const std::vector<uint8_t>& bytes,
                            const std::string& characteristic) {
    auto it = subscriptions_.find(address);
    if (it == subscriptions_.end()) return;
    // Copied for the same reason: the callback may unsubscribe itself. The characteristic is
    // passed on without being compared with the subscribed one.
    if (auto data = it->second) data(address, characteristic, bytes);
}

void FakeBleCentral::DropConnection(const std::string& address) {
    auto it = connects_.find(address);
    if (it == connects_.end()) return;
    // The entry is removed before the callback runs, so HasConnect is already false inside it, and
    // a reconnect made there is not erased afterwards.
    auto onDisconnect = std::move(it->second.onDisconnect);
    connects_.erase(it);
    subscriptions_.erase(address);
    if (onDisconnect) onDisconnect(address);
}

void FakeBleCentral::AnswerDisconnect(const std::string& address) {
    auto it = disconnects_.find(address);
    if (it == disconnects_.end()) return;
    // Taken out first, so each request is answered at most once and the callback may ask for
    // another disconnect.
    auto onDisconnect = std::move(it->second);
    disconnects_.erase(it);
    if (onDisconnect) onDisconnect(address);
}

}  // namespace platform::ble
