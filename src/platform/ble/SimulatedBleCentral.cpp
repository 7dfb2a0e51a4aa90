/*
 * Plays Bluetooth belts in memory: options built in code or parsed from a JSON script describe the
 * belts, and the central answers its calls from them. Callbacks are fired from timed steps queued
 * in a shared State, and a per-frame routine runs the due steps in time order. Initialize must
 * have finished before a scan or connect can succeed, and a link must be up before a subscribe
 * does. Links and subscriptions carry ids from one counter, so a step queued for an older one sees
 * a mismatch and does nothing.
 */
#include "platform/ble/SimulatedBleCentral.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <numbers>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "platform/ble/Uuid.h"

namespace platform::ble {

namespace {

constexpr const char* kChannel = "bluetooth";
// Delay before onDisconnect answers a connect that cannot start: unknown address, not initialised,
// or adapter off.
constexpr double kUnknownDeviceConnectSeconds = 1.0;
// Delay of the callback after a requested disconnect; the link itself is erased at once.
constexpr double kDisconnectSeconds = 0.1;

// What a belt shows once connected, in handle order: generic access, the
// heart-rate service (measurement, body sensor location) and the battery.
struct SimCharacteristic {
    const char* service;
    const char* characteristic;
};
constexpr SimCharacteristic kBeltCharacteristics[] = {
    {"1800", "2A00"}, {"180D", "2A37"}, {"180D", "2A38"}, {"180F", "2A19"}};

}  // namespace

// With the default curve at 45 s the ramp is half done, giving 72 + 66 * 0.5 = 105; the swing is 5
// * sin(2 pi * 45 / 24), about -3.5, so the result rounds to 101.
int RateCurve::RateAt(double seconds) const {
    // A ramp of 0 seconds means peak from the start and avoids the division; the clamp holds the
    // peak once the ramp is over.
    double ramp = rampSeconds > 0 ? std::min(1.0, std::max(0.0, seconds / rampSeconds)) : 1.0;
    double rate = rest + (peak - rest) * ramp;
    // A swingPeriod of 0 switches the swing off, which also keeps the division valid.
    if (swingPeriod > 0) rate += swing * std::sin(2 * std::numbers::pi * seconds / swingPeriod);
    // Held to the 16-bit range of a notification, so a swing below zero gives 0.
    return static_cast<int>(std::clamp(std::lround(rate), 0L, 65535L));
}

// Only address and name are set. The payloads stay empty, so NotifyNext takes its rates from the
// default curve.
SimulatedCentralOptions SimulatedCentralOptions::Demo() {
    SimulatedCentralOptions options;
    SimulatedBelt belt;
    belt.address = "F0:5A:1B:00:00:01";
    belt.name = "Simulated HR Belt";
    options.belts.push_back(belt);
    return options;
}

// The lowest flag bit selects the width: 72 gives {0x06, 72}, while 300 (0x012C) gives {0x07,
// 0x2C, 0x01}, low byte first.
std::vector<uint8_t> EncodeHeartRate(int rate) {
    // Out-of-range rates move to the nearest end, so the casts below cannot wrap.
    rate = std::clamp(rate, 0, 65535);
    // 0x06: sensor contact supported and detected.
    if (rate <= 255) return {0x06, static_cast<uint8_t>(rate)};
    return {0x07, static_cast<uint8_t>(rate & 0xFF), static_cast<uint8_t>(rate >> 8)};
}

namespace {

using nlohmann::json;

// A missing key is a success that leaves `out` alone, which is how the struct defaults survive a
// short script. A key that is present with null is not missing and fails the type check.
bool ReadNumber(const json& object, const char* key, double& out, std::string& error) {
    auto it = object.find(key);
    if (it == object.end()) return true;
    if (!it->is_number()) {
        error = std::string("\"") + key + "\" must be a number";
        return false;
    }
    out = it->get<double>();
    // `out` already holds the refused value here; callers discard the whole script on failure, so
    // it goes no further.
    if (!std::isfinite(out) || out < 0) {
        error = std::string("\"") + key + "\" must be a number of at least 0";
        return false;
    }
    return true;
}

// Same contract as ReadNumber; 0 and 1 are not taken as booleans.
bool ReadBool(const json& object, const char* key, bool& out, std::string& error) {
    auto it = object.find(key);
    if (it == object.end()) return true;
    if (!it->is_boolean()) {
        error = std::string("\"") + key + "\" must be true or false";
        return false;
    }
    out = it->get<bool>();
    return true;
}

// Expects a belt that still holds its defaults and overwrites what the script names. It stops at
// the first problem, leaving the belt half filled for the caller to discard; unknown keys are
// ignored.
bool ReadBelt(const json& item, SimulatedBelt& belt, std::string& error) {
    if (!item.is_object()) {
        error = "a belt must be an object";
        return false;
    }
    auto address = item.find("address");
    // The address is required because Find and the link map look belts up by it.
    if (address == item.end() || !address->is_string() || address->get<std::string>().empty()) {
        error = "a belt needs an \"address\" text";
        return false;
    }
    belt.address = address->get<std::string>();
    if (auto name = item.find("name"); name != item.end()) {
        if (!name->is_string()) {
            error = "\"name\" must be a text";
            return false;
        }
        belt.name = name->get<std::string>();
    }
    if (auto services = item.find("services"); services != item.end()) {
        if (!services->is_array()) {
            error = "\"services\" must be a list of UUID texts";
            return false;
        }
        // A given list replaces the default service instead of adding to it; an empty list makes
        // the belt match no scan.
        belt.services.clear();
        for (const auto& s : *services) {
            if (!s.is_string()) {
                error = "\"services\" must be a list of UUID texts";
                return false;
            }
            belt.services.push_back(s.get<std::string>());
        }
    }
    // The chain stops at the first failure, so `error` describes the first bad field.
    if (!ReadNumber(item, "advertiseAfter", belt.advertiseAfter, error) ||
        !ReadNumber(item, "connectAfter", belt.connectAfter, error) ||
        !ReadNumber(item, "interval", belt.notifyInterval, error) ||
        !ReadNumber(item, "dropAfter", belt.dropAfter, error) || !ReadBool(item, "failConnect", belt.failConnect, error) ||
        !ReadBool(item, "loop", belt.loop, error))
        return false;
    // ReadNumber lets 0 through, but NotifyNext would then queue steps that are due at once and
    // could keep RunDue busy inside one frame.
    if (belt.notifyInterval <= 0) {
        error = "\"interval\" must be above 0";
        return false;
    }
    if (auto rates = item.find("rates"); rates != item.end()) {
        if (!rates->is_array()) {
            error = "\"rates\" must be a list of whole numbers";
            return false;
        }
        for (const auto& r : *rates) {
            // JSON values such as 72.0 count as floating point and are refused here.
            if (!r.is_number_integer() || r.get<int64_t>() < 0 || r.get<int64_t>() > 65535) {
                error = "\"rates\" must be whole numbers 0..65535";
                return false;
            }
            belt.payloads.push_back(EncodeHeartRate(static_cast<int>(r.get<int64_t>())));
        }
    }
    // Raw payloads are added behind any encoded rates, so a belt with both lists plays the rates
    // first. An empty inner list is accepted and gives an empty notification.
    if (auto payloads = item.find("payloads"); payloads != item.end()) {
        if (!payloads->is_array()) {
            error = "\"payloads\" must be a list of byte lists";
            return false;
        }
        for (const auto& p : *payloads) {
            if (!p.is_array()) {
                error = "\"payloads\" must be a list of byte lists";
                return false;
            }
            std::vector<uint8_t> bytes;
            for (const auto& b : p) {
                if (!b.is_number_integer() || b.get<int64_t>() < 0 || b.get<int64_t>() > 255) {
                    error = "payload bytes must be whole numbers 0..255";
                    return false;
                }
                bytes.push_back(static_cast<uint8_t>(b.get<int64_t>()));
            }
            belt.payloads.push_back(std::move(bytes));
        }
    }
    // Fields left out keep their defaults. The curve has an effect only while the belt has no
    // payloads.
    if (auto curve = item.find("curve"); curve != item.end()) {
        if (!curve->is_object()) {
            error = "\"curve\" must be an object";
            return false;
        }
        if (!ReadNumber(*curve, "rest", belt.curve.rest, error) || !ReadNumber(*curve, "peak", belt.curve.peak, error) ||
            !ReadNumber(*curve, "rampSeconds", belt.curve.rampSeconds, error) ||
            !ReadNumber(*curve, "swing", belt.curve.swing, error) ||
            !ReadNumber(*curve, "swingPeriod", belt.curve.swingPeriod, error))
            return false;
    }
    return true;
}

}  // namespace

// All or nothing: one bad belt refuses the whole script, and `options` is filled only at the very
// end.
SimulatedScriptResult ParseSimulatedScript(std::string_view text) {
    SimulatedScriptResult result;
    // With exceptions turned off, malformed text comes back as a discarded value rather than a
    // throw.
    json root = json::parse(text, nullptr, false);
    if (root.is_discarded() || !root.is_object()) {
        result.error = "the belt script is not a JSON object";
        return result;
    }
    SimulatedCentralOptions options;
    if (!ReadBool(root, "adapterEnabled", options.adapterEnabled, result.error) ||
        !ReadBool(root, "adapterCanBeEnabled", options.adapterCanBeEnabled, result.error))
        return result;
    // The list must be there, though it may be empty.
    auto belts = root.find("belts");
    if (belts == root.end() || !belts->is_array()) {
        result.error = "the belt script needs a \"belts\" list";
        return result;
    }
    for (const auto& item : *belts) {
        SimulatedBelt belt;
        if (!ReadBelt(item, belt, result.error)) {
            // `options.belts` holds the belts accepted so far, so a failure in the third one gives
            // 2 + 1 and is reported as "belt 3".
            result.error = "belt " + std::to_string(options.belts.size() + 1) + ": " + result.error;
            return result;
        }
        options.belts.push_back(std::move(belt));
    }
    result.options = std::move(options);
    return result;
}

SimulatedScriptResult LoadSimulatedScript(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {std::nullopt, "cannot read the belt script " + path};
    std::ostringstream text;
    text << in.rdbuf();
    auto result = ParseSimulatedScript(text.str());
    // The parser knows nothing of the file, so the path is put in front of its error here.
    if (!result.options) result.error = path + ": " + result.error;
    return result;
}

// Everything lives here so that the frame routine and the scheduled steps
// can outlive the central object by a frame without touching it.
struct SimulatedBleCentral::State : std::enable_shared_from_this<SimulatedBleCentral::State> {
    // Exists from the connect request on, so an entry in the map may still be waiting to come up.
    struct Link {
        // A new connect to the same address gets a new id, which turns the steps of the old link
        // into no-ops.
        uint64_t id = 0;
        bool up = false;
        Disconnected onDisconnect;
        // 0 means not subscribed; nextId starts at 1, so no live subscription has that value.
        uint64_t subscription = 0;
        size_t nextPayload = 0;
        // Start of the curve's time, so each subscription begins again at the resting rate.
        double subscribedAt = 0;
    };
    struct Step {
        double at = 0;
        // Breaks ties: steps with equal times run in the order they were queued.
        uint64_t seq = 0;
        std::function<void()> fn;
    };

    SimulatedCentralOptions options;
    bool closed = false;
    bool initialized = false;
    bool scanning = false;
    // Raised by each accepted scan, so reports queued for an earlier scan are dropped.
    uint64_t scanId = 0;
    uint64_t nextId = 1;
    std::map<std::string, Link> links;
    std::vector<Step> steps;
    uint64_t nextSeq = 0;
    // The App on which Pump was last started; comparing it keeps later steps from starting another
    // routine there.
    engine::App* pumpApp = nullptr;

    static double Now() {
        engine::App* app = engine::App::Current();
        return app ? app->time().realtimeSinceStartup : 0;
    }

    // The match is exact, case included, and the first of two belts with one address wins. The
    // pointer stays good because the belt list does not change after construction.
    const SimulatedBelt* Find(const std::string& address) const {
        for (const auto& belt : options.belts)
            if (belt.address == address) return &belt;
        return nullptr;
    }

    // Steps are owned here and run only from RunDue, which holds the state,
    // so they capture the state by plain pointer (no ownership cycle).
    void After(double seconds, std::function<void()> fn) {
        // Even a delay of 0 goes through the queue, so a callback does not run inside the call
        // that asked for it.
        steps.push_back({Now() + seconds, nextSeq++, std::move(fn)});
        engine::App* app = engine::App::Current();
        if (app && pumpApp != app) {
            pumpApp = app;
            app->Routines().Start(Pump(weak_from_this()), nullptr);
        }
        // The step stays queued; a later After call made under a running App starts the pump.
        if (!app) engine::Log::Warning("the simulated Bluetooth central needs a running App", kChannel);
    }

    static engine::Routine Pump(std::weak_ptr<State> weak) {
        while (true) {
            co_await engine::WaitFrame();
            // Locked afresh each frame and released before the next wait, so the routine does not
            // keep the state alive. The lock covers RunDue, where a callback may destroy the
            // central.
            auto self = weak.lock();
            if (!self || self->closed) co_return;
            self->RunDue();
        }
    }

    void RunDue() {
        // Read once, so the pass has a fixed end time even if its steps queue new ones.
        double now = Now();
        // Checked before each step because the previous callback may have destroyed the central.
        while (!closed) {
            auto due = steps.end();
            for (auto it = steps.begin(); it != steps.end(); ++it)
                if (it->at <= now && (due == steps.end() || it->at < due->at || (it->at == due->at && it->seq < due->seq)))
                    due = it;
            if (due == steps.end()) return;
            // Taken out and erased before the call, since the step may queue others and the
            // growing vector would invalidate `due`.
            auto fn = std::move(due->fn);
            steps.erase(due);
            fn();
        }
    }

    // Drops the link of `address` if it is still the one with `id`, and
    // tells its owner.
    void Drop(const std::string& address, uint64_t id) {
        auto it = links.find(address);
        if (it == links.end() || it->second.id != id) return;
        // The link is gone before its owner is told, so the owner may reconnect to the same
        // address from inside the callback.
        auto onDisconnect = std::move(it->second.onDisconnect);
        links.erase(it);
        if (onDisconnect) onDisconnect(address);
    }

    // Sends one value and queues the next. The chain ends when the link is gone, the subscription
    // id has changed, or the payloads run out with `loop` off.
    void NotifyNext(const std::string& address, uint64_t subscription, DataReceived onData) {
        auto it = links.find(address);
        const SimulatedBelt* belt = Find(address);
        if (it == links.end() || !belt || it->second.subscription != subscription) return;
        Link& link = it->second;
        std::vector<uint8_t> bytes;
        if (!belt->payloads.empty()) {
            // With two payloads the index goes 0, 1, then 2 reaches the size and wraps to 0.
            if (link.nextPayload >= belt->payloads.size()) {
                if (!belt->loop) return;
                link.nextPayload = 0;
            }
            bytes = belt->payloads[link.nextPayload++];
        } else {
            bytes = EncodeHeartRate(belt->curve.RateAt(Now() - link.subscribedAt));
        }
        // Queued before the callback runs: if that callback unsubscribes or disconnects, the next
        // step finds the mismatch and stops.
        After(belt->notifyInterval, [this, address, subscription, onData] { NotifyNext(address, subscription, onData); });
        if (onData) onData(address, LowerFullUuid("2A37"), bytes);
    }
};

SimulatedBleCentral::SimulatedBleCentral(SimulatedCentralOptions options) : state_(std::make_shared<State>()) {
    state_->options = std::move(options);
}

// Steps still queued must not run any more; the state itself may outlive this object while Pump
// holds it.
SimulatedBleCentral::~SimulatedBleCentral() { state_->closed = true; }

const SimulatedCentralOptions& SimulatedBleCentral::options() const { return state_->options; }
bool SimulatedBleCentral::adapterEnabled() const { return state_->options.adapterEnabled; }
bool SimulatedBleCentral::scanning() const { return state_->scanning; }
// A link still waiting for connectAfter counts as not connected.
bool SimulatedBleCentral::connected(const std::string& address) const {
    auto it = state_->links.find(address);
    return it != state_->links.end() && it->second.up;
}

// The adapter is looked at when the step runs, so switching it on right after this call still
// counts.
void SimulatedBleCentral::Initialize(bool asCentral, bool asPeripheral, InitializeDone onDone,
                                     InitializeError onError) {
    State* s = state_.get();
    s->After(0, [s, asCentral, asPeripheral, onDone = std::move(onDone), onError = std::move(onError)] {
        if (!asCentral || asPeripheral) {
            if (onError) onError("only the central role is offered");
        } else if (!s->options.adapterEnabled) {
            if (onError) onError(kNotEnabledError);
        } else {
            s->initialized = true;
            if (onDone) onDone();
        }
    });
}

// The state is cleared at once and only `onDone` waits for a step. Owners of links get no
// onDisconnect, and steps left over for those links find nothing to act on.
void SimulatedBleCentral::DeInitialize(std::function<void()> onDone) {
    State* s = state_.get();
    s->links.clear();
    s->scanning = false;
    s->initialized = false;
    s->After(0, [onDone = std::move(onDone)] {
        if (onDone) onDone();
    });
}

void SimulatedBleCentral::BluetoothEnable(bool enable) {
    State* s = state_.get();
    if (enable) {
        if (s->options.adapterCanBeEnabled) s->options.adapterEnabled = true;
        else engine::Log::Warning("the simulated adapter cannot be switched on", kChannel);
        return;
    }
    // `initialized` stays set, so scans work again once the adapter is back on.
    s->options.adapterEnabled = false;
    s->scanning = false;
    std::vector<std::pair<std::string, uint64_t>> dropped;
    // Ids are noted now so that each queued drop ends only the link that was there at switch-off.
    for (const auto& [address, link] : s->links) dropped.emplace_back(address, link.id);
    for (const auto& [address, id] : dropped)
        s->After(0, [s, address = address, id = id] { s->Drop(address, id); });
}

void SimulatedBleCentral::ScanForPeripheralsWithServices(const std::vector<std::string>& serviceUUIDs,
                                                         DeviceFound onFound) {
    State* s = state_.get();
    if (!s->initialized || !s->options.adapterEnabled) {
        engine::Log::Warning("scan asked of an uninitialised simulated central", kChannel);
        return;
    }
    s->scanning = true;
    uint64_t scan = ++s->scanId;
    for (const auto& belt : s->options.belts) {
        // A belt matches when one of its services equals one wanted UUID in either spelling; an
        // empty wanted list matches nothing.
        bool matches = std::any_of(belt.services.begin(), belt.services.end(), [&](const std::string& service) {
            return std::any_of(serviceUUIDs.begin(), serviceUUIDs.end(),
                               [&](const std::string& wanted) { return SameUuid(service, wanted); });
        });
        if (!matches) continue;
        s->After(belt.advertiseAfter, [s, scan, onFound, address = belt.address, name = belt.name] {
            // Checked at report time, because the scan may have been stopped or replaced during
            // the delay.
            if (!s->scanning || s->scanId != scan || !onFound) return;
            onFound(address, name.empty() ? kNoName : name);
        });
    }
}

void SimulatedBleCentral::StopScan() { state_->scanning = false; }

void SimulatedBleCentral::ConnectToPeripheral(const std::string& address, CharacteristicFound onCharacteristic,
                                              Disconnected onDisconnect) {
    State* s = state_.get();
    const SimulatedBelt* belt = s->Find(address);
    if (!belt || !s->initialized || !s->options.adapterEnabled) {
        // A connect that cannot start is reported as a disconnect, the same way as a failed one.
        s->After(kUnknownDeviceConnectSeconds, [address, onDisconnect] {
            if (onDisconnect) onDisconnect(address);
        });
        return;
    }
    State::Link& link = s->links[address];
    // A repeated connect reuses the map entry, so the reset clears the old subscription and
    // payload position.
    link = State::Link{};
    link.id = s->nextId++;
    link.onDisconnect = std::move(onDisconnect);
    uint64_t id = link.id;
    if (belt->failConnect) {
        // `up` is never set on this path; the owner only hears the disconnect.
        s->After(belt->connectAfter, [s, address, id] { s->Drop(address, id); });
        return;
    }
    double dropAfter = belt->dropAfter;
    s->After(belt->connectAfter, [s, address, id, dropAfter, onCharacteristic = std::move(onCharacteristic)] {
        auto it = s->links.find(address);
        if (it == s->links.end() || it->second.id != id) return;
        it->second.up = true;
        // Counted from the moment the link is up: connectAfter 1 and dropAfter 5 end it 6 seconds
        // after the request.
        if (dropAfter > 0) s->After(dropAfter, [s, address, id] { s->Drop(address, id); });
        for (const auto& c : kBeltCharacteristics) {
            // A callback may also have destroyed the central, after which no more reports may go
            // out.
            if (s->closed) return;
            // A callback may have dropped the link meanwhile.
            auto again = s->links.find(address);
            if (again == s->links.end() || again->second.id != id) return;
            if (onCharacteristic) onCharacteristic(address, LowerFullUuid(c.service), LowerFullUuid(c.characteristic));
        }
    });
}

// Erasing the link first discards the onDisconnect given at connect, so only the one passed here
// is called. An unknown address is answered too.
void SimulatedBleCentral::DisconnectPeripheral(const std::string& address, Disconnected onDisconnect) {
    State* s = state_.get();
    s->links.erase(address);
    s->After(kDisconnectSeconds, [address, onDisconnect] {
        if (onDisconnect) onDisconnect(address);
    });
}

void SimulatedBleCentral::SubscribeCharacteristic(const std::string& address, const std::string& service,
                                                  const std::string& characteristic, DataReceived onData) {
    State* s = state_.get();
    auto it = s->links.find(address);
    const SimulatedBelt* belt = s->Find(address);
    if (it == s->links.end() || !it->second.up || !belt) {
        engine::Log::Warning("subscribe asked for " + address + ", which is not connected", kChannel);
        return;
    }
    if (!SameUuid(service, "180D") || !SameUuid(characteristic, "2A37")) {
        engine::Log::Debug("the simulated belt notifies only the heart-rate measurement", kChannel);
        return;
    }
    State::Link& link = it->second;
    // A fresh id ends the chain of an earlier subscription on this link, and the payloads start
    // over.
    link.subscription = s->nextId++;
    link.nextPayload = 0;
    link.subscribedAt = State::Now();
    uint64_t subscription = link.subscription;
    // The first value comes one interval after the subscribe, not at once.
    s->After(belt->notifyInterval, [s, address, subscription, onData = std::move(onData)] {
        s->NotifyNext(address, subscription, onData);
    });
}

// The service is not looked at. Clearing the id makes the pending NotifyNext step stop the chain.
void SimulatedBleCentral::UnSubscribeCharacteristic(const std::string& address, const std::string&,
                                                    const std::string& characteristic) {
    auto it = state_->links.find(address);
    if (it != state_->links.end() && SameUuid(characteristic, "2A37")) it->second.subscription = 0;
}

}  // namespace platform::ble
