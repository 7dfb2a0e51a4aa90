/*
 * Drives Bluetooth LE through the D-Bus objects of BlueZ. Public calls are posted to a loop
 * thread, where Impl does the bus work, and results return through the App's main-thread queue
 * unless the central has been destroyed by then. Impl caches devices by object path and keys its
 * links the same way. News of a link comes both from method replies and from signals, in either
 * order, so ReportCharacteristics and Gone are written to act once per link whichever side arrives
 * first. Initialize must succeed before scans and connects can work.
 */
#include "platform/ble/bluez/BluezBleCentral.h"

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include <sdbus-c++/sdbus-c++.h>

#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "platform/ble/Uuid.h"
#include "platform/ble/bluez/DbusLoop.h"

namespace platform::ble {

namespace {

constexpr const char* kChannel = "bluetooth";
constexpr const char* kService = "org.bluez";
constexpr const char* kObjectManager = "org.freedesktop.DBus.ObjectManager";
constexpr const char* kAdapter = "org.bluez.Adapter1";
constexpr const char* kDevice = "org.bluez.Device1";
constexpr const char* kGattService = "org.bluez.GattService1";
constexpr const char* kGattCharacteristic = "org.bluez.GattCharacteristic1";

using Props = std::map<std::string, sdbus::Variant>;
using Interfaces = std::map<std::string, Props>;
using Objects = std::map<sdbus::ObjectPath, Interfaces>;

// Property readers that give a default for a missing or mistyped value:
// what BlueZ sends is outside input.
template <class T>
T Read(const Props& props, const char* key, T fallback = {}) {
    auto it = props.find(key);
    if (it == props.end()) return fallback;
    try {
        // The type is checked before the read, so a property of another type gives the fallback; a
        // missing "Powered", for example, reads as false.
        if (it->second.containsValueOfType<T>()) return it->second.get<T>();
    } catch (const std::exception&) {
    }
    return fallback;
}

// Object paths have their own D-Bus type, so Read with a plain string would not match them.
// Missing or mistyped gives an empty string.
std::string ReadPath(const Props& props, const char* key) {
    auto it = props.find(key);
    if (it == props.end()) return {};
    try {
        if (it->second.containsValueOfType<sdbus::ObjectPath>()) return it->second.get<sdbus::ObjectPath>();
    } catch (const std::exception&) {
    }
    return {};
}

// Null when the object lacks the interface; otherwise the pointer lives as long as the map passed
// in.
const Props* Find(const Interfaces& interfaces, const char* name) {
    auto it = interfaces.find(name);
    return it == interfaces.end() ? nullptr : &it->second;
}

// True only for paths strictly below `prefix`. With "/org/bluez/hci0" the path
// "/org/bluez/hci0/dev_1" passes, while "/org/bluez/hci01/dev_1" and the prefix itself do not,
// because the next character must be a slash.
bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.size() > prefix.size() && text.compare(0, prefix.size(), prefix) == 0 && text[prefix.size()] == '/';
}

// D-Bus errors may carry a name without a message; the name is then used so that the log line is
// not blank.
std::string ErrorText(const std::exception& e) {
    if (auto* error = dynamic_cast<const sdbus::Error*>(&e))
        return error->getMessage().empty() ? error->getName() : error->getMessage();
    return e.what();
}

}  // namespace

// Lives on the loop thread: every member but `loop` and the delivery target
// is touched there only. `loop` is the last member so that it is destroyed
// (and its thread joined) first.
struct BluezBleCentral::Impl {
    // Cached copy of a device's properties, filled by Remember; a field is empty when BlueZ did
    // not send it.
    struct DeviceInfo {
        std::string address;
        std::string name;
        std::vector<std::string> uuids;
    };
    struct Link {
        // Lets an asynchronous reply see that its link was replaced while the call was under way.
        // 0 marks an entry that was only just created.
        uint64_t id = 0;
        std::string address;
        CharacteristicFound onCharacteristic;
        Disconnected onDisconnect;
        // Set by the connect reply or by resolved services; Shutdown disconnects only links that
        // have it.
        bool connected = false;
        // Keeps the characteristics from being delivered twice when the reply and the signal both
        // ask for them.
        bool reported = false;
    };
    struct Subscription {
        std::string address;
        // Lets Gone remove the subscriptions of one device.
        std::string devicePath;
        // Kept in the caller's spelling and handed back that way with each value.
        std::string uuid;
        DataReceived onData;
    };

    BluezOptions options;
    // Null when no App was running at construction; Deliver then drops every result.
    engine::MainThreadQueue* queue = nullptr;
    std::weak_ptr<bool> alive;

    bool initialized = false;
    std::string adapterPath;
    // Why the last switch of the adapter failed; Initialize passes it on in place of the plain
    // not-enabled error.
    std::string powerError;
    // Each slot keeps one signal match registered; destroying it ends the delivery.
    std::vector<sdbus::Slot> matches;
    std::map<std::string, std::unique_ptr<sdbus::IProxy>> proxies;
    std::map<std::string, DeviceInfo> known;  // by device path

    bool scanning = false;
    std::vector<std::string> scanFilter;
    DeviceFound onFound;
    std::map<std::string, bool> reported;  // device path -> reported with a name

    uint64_t nextId = 1;
    std::map<std::string, Link> links;                   // by device path
    std::map<std::string, Subscription> subscriptions;  // by characteristic path

    DbusLoop loop;

    // --- delivery to the main thread ---------------------------------------

    void Deliver(std::function<void()> fn) {
        if (!queue) return;
        // The weak pointer is copied into the queued call and tested when that call runs, not when
        // it is posted. A central destroyed in between therefore calls nothing back, and the test
        // does not touch Impl.
        queue->Post([alive = alive, fn = std::move(fn)] {
            if (alive.lock()) fn();
        });
    }

    // --- bus access --------------------------------------------------------

    sdbus::IConnection* Bus() { return loop.connection(); }

    // Proxies are made on first use and kept per path. A connection must be open, since Bus() is
    // dereferenced.
    sdbus::IProxy& Proxy(const std::string& path) {
        auto& proxy = proxies[path];
        if (!proxy) proxy = sdbus::createProxy(*Bus(), kService, path);
        return *proxy;
    }

    // One blocking call that returns the objects of BlueZ with their interfaces and properties. It
    // throws on an error or a timeout, so the callers catch.
    Objects ManagedObjects() {
        Objects objects;
        Proxy("/").callMethod("GetManagedObjects").onInterface(kObjectManager).withTimeout(options.callTimeout)
            .storeResultsTo(objects);
        return objects;
    }

    // Opens the bus on the first call and returns at once while a connection exists, so the
    // matches are registered once per connection.
    bool Connect(std::string& error) {
        if (Bus()) return true;
        try {
            // An empty bus address selects the system bus, where BlueZ normally lives.
            auto connection = options.busAddress.empty()
                                  ? sdbus::createSystemBusConnection()
                                  : sdbus::createSessionBusConnectionWithAddress(options.busAddress);
            loop.SetConnection(std::move(connection));
            loop.onConnectionLost = [this] { DropEverything(true); };
            const std::string from = std::string("sender='") + kService + "',";
            // The matches cover the whole service rather than single objects, so signals of
            // devices that appear later arrive as well.
            matches.push_back(Bus()->addMatch(
                "type='signal'," + from + "interface='org.freedesktop.DBus.Properties',member='PropertiesChanged'",
                [this](sdbus::Message& m) { OnPropertiesChanged(m); }));
            matches.push_back(Bus()->addMatch(
                "type='signal'," + from + "interface='" + kObjectManager + "',member='InterfacesAdded'",
                [this](sdbus::Message& m) { OnInterfacesAdded(m); }));
            matches.push_back(Bus()->addMatch(
                "type='signal'," + from + "interface='" + kObjectManager + "',member='InterfacesRemoved'",
                [this](sdbus::Message& m) { OnInterfacesRemoved(m); }));
            // This signal comes from the bus itself, not from BlueZ, so it needs its own sender;
            // arg0 limits it to the one name.
            matches.push_back(Bus()->addMatch(
                "type='signal',sender='org.freedesktop.DBus',interface='org.freedesktop.DBus',"
                "member='NameOwnerChanged',arg0='org.bluez'",
                [this](sdbus::Message& m) { OnOwnerChanged(m); }));
            return true;
        } catch (const std::exception& e) {
            error = ErrorText(e);
            // Slots and proxies hang on the connection, so they go before it. Afterwards Bus() has
            // nothing to offer and a later call can try again.
            matches.clear();
            proxies.clear();
            loop.SetConnection(nullptr);
            return false;
        }
    }

    // Finds the adapter (the configured one, else the first) and caches the
    // devices under it.
    bool FindAdapter(std::string& error, bool& powered) {
        Objects objects;
        try {
            objects = ManagedObjects();
        } catch (const std::exception& e) {
            error = "no Bluetooth service (" + ErrorText(e) + ")";
            return false;
        }
        // Cleared first, so that a failed search does not leave an old path behind.
        adapterPath.clear();
        for (const auto& [path, interfaces] : objects) {
            const Props* adapter = Find(interfaces, kAdapter);
            if (!adapter) continue;
            const std::string& p = path;
            // The configured name is compared with the last path element: "hci1" selects
            // "/org/bluez/hci1".
            if (!options.adapter.empty() && p.substr(p.rfind('/') + 1) != options.adapter) continue;
            adapterPath = p;
            // An adapter that is off still counts as found; the caller decides what that means.
            powered = Read<bool>(*adapter, "Powered");
            break;
        }
        if (adapterPath.empty()) {
            error = options.adapter.empty() ? "no Bluetooth adapter" : "no Bluetooth adapter " + options.adapter;
            return false;
        }
        // The same snapshot fills the device cache, which saves a second call.
        Remember(objects);
        return true;
    }

    void Remember(const Objects& objects) {
        for (const auto& [path, interfaces] : objects)
            if (const Props* device = Find(interfaces, kDevice)) Remember(path, *device, true);
    }

    // With `whole` set the properties are the full set, so a missing one empties its field.
    // Otherwise they are a change and only the keys present are taken: a change with just "Name"
    // leaves address and UUIDs as they were.
    void Remember(const std::string& path, const Props& props, bool whole) {
        DeviceInfo& info = known[path];
        if (whole || props.count("Address")) info.address = Read<std::string>(props, "Address");
        if (whole || props.count("Name")) info.name = Read<std::string>(props, "Name");
        if (whole || props.count("UUIDs")) info.uuids = Read<std::vector<std::string>>(props, "UUIDs");
    }

    // Looks in the cache first and asks BlueZ once more if that fails. The address is compared
    // exactly, and only devices below the chosen adapter count. An empty result means not found.
    std::string DevicePath(const std::string& address) {
        for (const auto& [path, info] : known)
            if (info.address == address && StartsWith(path, adapterPath)) return path;
        // Not seen yet: ask again (another program may have found it).
        try {
            Remember(ManagedObjects());
        } catch (const std::exception& e) {
            engine::Log::Warning("cannot list the Bluetooth devices: " + ErrorText(e), kChannel);
            return {};
        }
        for (const auto& [path, info] : known)
            if (info.address == address && StartsWith(path, adapterPath)) return path;
        return {};
    }

    // --- operations (loop thread) -------------------------------------------

    void Initialize(bool asCentral, bool asPeripheral, InitializeDone onDone, InitializeError onError) {
        // Logs the reason and hands it to the caller on the main thread. The inner call copies its
        // data because it runs after this method has returned.
        auto fail = [&](std::string text) {
            engine::Log::Warning("Bluetooth LE initialisation failed: " + text, kChannel);
            Deliver([onError, text] {
                if (onError) onError(text);
            });
        };
        if (!asCentral || asPeripheral) return fail("only the central role is offered");
        std::string error;
        if (!Connect(error)) return fail("Bluetooth LE Not Available: " + error);
        bool powered = false;
        if (!FindAdapter(error, powered)) return fail("Bluetooth LE Not Available: " + error);
        if (!powered) {
            // If an earlier Enable failed, its reason says more than the plain not-enabled error.
            std::string text = powerError.empty() ? std::string(kNotEnabledError)
                                                  : "Bluetooth adapter cannot be switched on: " + powerError;
            // Reported once: a later attempt may switch it on again.
            powerError.clear();
            return fail(text);
        }
        initialized = true;
        Deliver([onDone] {
            if (onDone) onDone();
        });
    }

    void Enable(bool enable) {
        std::string error;
        bool powered = false;
        // Works before Initialize too: it opens the bus and finds the adapter itself, but leaves
        // `initialized` alone.
        if (!Connect(error) || (adapterPath.empty() && !FindAdapter(error, powered))) {
            engine::Log::Warning("cannot switch the Bluetooth adapter: " + error, kChannel);
            return;
        }
        try {
            // A return without an exception means the request was accepted; Initialize reads the
            // adapter's real state again.
            Proxy(adapterPath).setProperty("Powered").onInterface(kAdapter).toValue(enable);
            powerError.clear();
        } catch (const std::exception& e) {
            powerError = ErrorText(e);
            engine::Log::Warning("cannot switch the Bluetooth adapter " + std::string(enable ? "on" : "off") + ": " +
                                     powerError,
                                 kChannel);
        }
    }

    void Scan(std::vector<std::string> uuids, DeviceFound found) {
        if (!initialized) {
            engine::Log::Warning("scan asked before Bluetooth LE was initialised", kChannel);
            return;
        }
        scanning = true;
        scanFilter = std::move(uuids);
        onFound = std::move(found);
        // Forgetting the earlier reports lets a new scan report the same devices again.
        reported.clear();
        std::vector<std::string> full;
        // BlueZ gets the full lower-case form, while scanFilter keeps the caller's spelling for
        // SameUuid.
        for (const auto& uuid : scanFilter) full.push_back(LowerFullUuid(uuid));
        try {
            Props filter;
            filter["UUIDs"] = sdbus::Variant(full);
            filter["Transport"] = sdbus::Variant(std::string("le"));
            Proxy(adapterPath).callMethod("SetDiscoveryFilter").onInterface(kAdapter).withTimeout(options.callTimeout)
                .withArguments(filter);
        } catch (const std::exception& e) {
            // Not fatal: MaybeReport checks the services of each device again, so an unfiltered
            // discovery still gives the right reports.
            engine::Log::Warning("cannot set the discovery filter: " + ErrorText(e), kChannel);
        }
        try {
            Proxy(adapterPath).callMethod("StartDiscovery").onInterface(kAdapter).withTimeout(options.callTimeout);
        } catch (const std::exception& e) {
            // InProgress: another scan of ours or of another program runs.
            engine::Log::Debug("start discovery: " + ErrorText(e), kChannel);
        }
        // Devices BlueZ already knows are reported too, so every scan finds
        // them, not only the first.
        try {
            Remember(ManagedObjects());
        } catch (const std::exception& e) {
            engine::Log::Warning("cannot list the Bluetooth devices: " + ErrorText(e), kChannel);
        }
        std::vector<std::string> paths;
        for (const auto& entry : known) paths.push_back(entry.first);
        for (const auto& path : paths) MaybeReport(path);
    }

    void StopScan() {
        // The state is cleared before the bus call, so reports stop even if that call fails. The
        // old value is kept so that StopDiscovery is sent only for a scan of ours; DeInitialize
        // and Shutdown also come here without one.
        bool was = scanning;
        scanning = false;
        onFound = nullptr;
        reported.clear();
        if (!was || !Bus() || adapterPath.empty()) return;
        try {
            Proxy(adapterPath).callMethod("StopDiscovery").onInterface(kAdapter).withTimeout(options.callTimeout);
        } catch (const std::exception& e) {
            engine::Log::Debug("stop discovery: " + ErrorText(e), kChannel);
        }
    }

    // One report per device and scan; a device first seen without a name is
    // reported again once its name is known.
    void MaybeReport(const std::string& path) {
        // Called for each known device when a scan starts and again from signals, so it must cope
        // with devices outside the scan or the adapter.
        if (!scanning || !onFound || !StartsWith(path, adapterPath)) return;
        auto it = known.find(path);
        if (it == known.end() || it->second.address.empty()) return;
        const DeviceInfo& info = it->second;
        // One shared service is enough. A device whose UUIDs are not known yet does not match; the
        // "UUIDs" change brings it back here.
        bool matches = std::any_of(info.uuids.begin(), info.uuids.end(), [&](const std::string& uuid) {
            return std::any_of(scanFilter.begin(), scanFilter.end(),
                               [&](const std::string& wanted) { return SameUuid(uuid, wanted); });
        });
        if (!matches) return;
        bool named = !info.name.empty();
        auto seen = reported.find(path);
        // A device seen without a name is stored as false. A second nameless sighting is skipped,
        // the first named one is reported and stored as true, and from then on nothing more is
        // sent in this scan.
        if (seen != reported.end() && (seen->second || !named)) return;
        reported[path] = named;
        Deliver([found = onFound, address = info.address, name = named ? info.name : std::string(kNoName)] {
            found(address, name);
        });
    }

    void ConnectTo(const std::string& address, CharacteristicFound onCharacteristic, Disconnected onDisconnect) {
        // Not being initialised and not finding the device both end in an empty path and are
        // answered through onDisconnect.
        std::string path = initialized ? DevicePath(address) : std::string();
        if (path.empty()) {
            engine::Log::Warning("cannot connect to " + address + ": " +
                                     (initialized ? "no such device" : "Bluetooth LE is not initialised"),
                                 kChannel);
            Deliver([onDisconnect, address] {
                if (onDisconnect) onDisconnect(address);
            });
            return;
        }
        Link& link = links[path];
        // A repeated connect reuses the entry, so the flags and callbacks of the previous attempt
        // are cleared and the new id makes its reply count as stale.
        link = Link{};
        link.id = nextId++;
        link.address = address;
        link.onCharacteristic = std::move(onCharacteristic);
        link.onDisconnect = std::move(onDisconnect);
        uint64_t id = link.id;
        // Asynchronous, so that the loop thread can go on handling signals while the radio
        // connects. The reply carries path and id instead of a reference, because the link may be
        // gone by then.
        Proxy(path).callMethodAsync("Connect").onInterface(kDevice).withTimeout(options.connectTimeout)
            .uponReplyInvoke([this, path, id](const sdbus::Error* error) { OnConnectReply(path, id, error); });
    }

    void OnConnectReply(const std::string& path, uint64_t id, const sdbus::Error* error) {
        auto it = links.find(path);
        // The link ended or was replaced while the call was under way, so this reply belongs to
        // nobody.
        if (it == links.end() || it->second.id != id) return;
        // A device that is already connected is as good as a fresh connect.
        if (error && error->getName() != "org.bluez.Error.AlreadyConnected") {
            engine::Log::Warning("connect to " + it->second.address + " failed: " + error->getName(), kChannel);
            Gone(path);
            return;
        }
        it->second.connected = true;
        // The services may have been resolved before this reply came, in which case no further
        // change would be signalled. If they are not, OnPropertiesChanged reports them later.
        bool resolved = false;
        try {
            auto value = Proxy(path).getProperty("ServicesResolved").onInterface(kDevice);
            resolved = value.containsValueOfType<bool>() && value.get<bool>();
        } catch (const std::exception& e) {
            engine::Log::Debug("services resolved: " + ErrorText(e), kChannel);
        }
        if (resolved) ReportCharacteristics(path);
    }

    // Works in two passes over one snapshot: first the services that belong to this device, then
    // the characteristics that point to one of those services.
    void ReportCharacteristics(const std::string& path) {
        auto it = links.find(path);
        if (it == links.end() || it->second.reported) return;
        Objects objects;
        try {
            objects = ManagedObjects();
        } catch (const std::exception& e) {
            engine::Log::Warning("cannot list the belt's services: " + ErrorText(e), kChannel);
            return;
        }
        // Set only after the listing worked, so that a failure leaves room for another attempt.
        it->second.reported = true;
        std::map<std::string, std::string> services;  // path -> UUID
        for (const auto& [p, interfaces] : objects) {
            const Props* service = Find(interfaces, kGattService);
            if (service && ReadPath(*service, "Device") == path)
                services[p] = Read<std::string>(*service, "UUID");
        }
        std::vector<std::pair<std::string, std::string>> found;
        for (const auto& [p, interfaces] : objects) {
            const Props* characteristic = Find(interfaces, kGattCharacteristic);
            if (!characteristic) continue;
            auto service = services.find(ReadPath(*characteristic, "Service"));
            // The snapshot also holds the characteristics of other devices; their service is not
            // in the map.
            if (service == services.end()) continue;
            found.emplace_back(service->second, Read<std::string>(*characteristic, "UUID"));
        }
        const std::string address = it->second.address;
        auto report = it->second.onCharacteristic;
        // All pairs travel in one queued call built from copies, so the link may change in the
        // meantime.
        Deliver([report, address, found] {
            if (!report) return;
            for (const auto& [service, characteristic] : found) report(address, service, characteristic);
        });
    }

    // The link of `path` is over: its owner hears it once.
    void Gone(const std::string& path) {
        auto it = links.find(path);
        // A second notice of the same end finds no link and stays silent.
        if (it == links.end()) return;
        // Callback and address are taken out before the erase, which destroys both.
        auto onDisconnect = std::move(it->second.onDisconnect);
        std::string address = it->second.address;
        links.erase(it);
        // Notifications cannot outlive the link, so the device's subscriptions are forgotten
        // without a StopNotify.
        for (auto s = subscriptions.begin(); s != subscriptions.end();)
            s = s->second.devicePath == path ? subscriptions.erase(s) : std::next(s);
        Deliver([onDisconnect, address] {
            if (onDisconnect) onDisconnect(address);
        });
    }

    void DisconnectFrom(const std::string& address, Disconnected onDisconnect) {
        std::string path = Bus() && !adapterPath.empty() ? DevicePath(address) : std::string();
        // Nothing to disconnect: the caller is still answered, so it does not wait for ever.
        if (path.empty()) {
            Deliver([onDisconnect, address] {
                if (onDisconnect) onDisconnect(address);
            });
            return;
        }
        Link& link = links[path];
        // The device may be known to BlueZ without a link here. The entry is then created so that
        // Gone has a callback to fire.
        if (link.id == 0) {
            link.id = nextId++;
            link.address = address;
        }
        // Replaces the callback given at connect, so the end of the link is told to this caller
        // only.
        link.onDisconnect = std::move(onDisconnect);
        // No characteristics should be reported for a link that is being closed.
        link.onCharacteristic = nullptr;
        for (auto s = subscriptions.begin(); s != subscriptions.end();)
            s = s->second.devicePath == path ? subscriptions.erase(s) : std::next(s);
        uint64_t id = link.id;
        Proxy(path).callMethodAsync("Disconnect").onInterface(kDevice).withTimeout(options.callTimeout)
            .uponReplyInvoke([this, path, id](const sdbus::Error* error) {
                // An error is only logged; the link is given up here either way.
                if (error) engine::Log::Debug("disconnect: " + error->getName(), kChannel);
                auto it = links.find(path);
                // Usually the Connected change came first and told the owner.
                if (it != links.end() && it->second.id == id) Gone(path);
            });
    }

    // Finds the object path by the same two passes as ReportCharacteristics. An empty result means
    // no match; a failed listing throws and is caught in Subscribe.
    std::string CharacteristicPath(const std::string& devicePath, const std::string& service,
                                   const std::string& characteristic) {
        Objects objects = ManagedObjects();
        std::map<std::string, std::string> services;
        for (const auto& [p, interfaces] : objects) {
            const Props* s = Find(interfaces, kGattService);
            if (s && ReadPath(*s, "Device") == devicePath) services[p] = Read<std::string>(*s, "UUID");
        }
        for (const auto& [p, interfaces] : objects) {
            const Props* c = Find(interfaces, kGattCharacteristic);
            if (!c || !SameUuid(Read<std::string>(*c, "UUID"), characteristic)) continue;
            auto s = services.find(ReadPath(*c, "Service"));
            // The text "Heart Rate" is taken as a service name. It is not compared with the UUID,
            // so any service of the device that has the characteristic will do.
            if (s != services.end() && (SameUuid(s->second, service) || service == "Heart Rate")) return p;
        }
        return {};
    }

    void Subscribe(const std::string& address, const std::string& service, const std::string& characteristic,
                   DataReceived onData) {
        std::string devicePath = Bus() && !adapterPath.empty() ? DevicePath(address) : std::string();
        std::string path;
        try {
            if (!devicePath.empty()) path = CharacteristicPath(devicePath, service, characteristic);
        } catch (const std::exception& e) {
            engine::Log::Warning("cannot list the belt's characteristics: " + ErrorText(e), kChannel);
            return;
        }
        if (path.empty()) {
            engine::Log::Warning("no characteristic " + characteristic + " of service " + service + " on " + address,
                                 kChannel);
            return;
        }
        // Stored before StartNotify goes out, so that the first value already finds its
        // subscription. Subscribing again replaces the old callback.
        subscriptions[path] = {address, devicePath, characteristic, std::move(onData)};
        Proxy(path).callMethodAsync("StartNotify").onInterface(kGattCharacteristic).withTimeout(options.callTimeout)
            .uponReplyInvoke([address](const sdbus::Error* error) {
                // A failure is only logged; the subscriber is not told and simply gets no values.
                if (error) engine::Log::Warning("notifications of " + address + " failed: " + error->getName(), kChannel);
            });
    }

    void Unsubscribe(const std::string& address, const std::string& characteristic) {
        for (auto it = subscriptions.begin(); it != subscriptions.end(); ++it) {
            if (it->second.address != address || !SameUuid(it->second.uuid, characteristic)) continue;
            // The path is copied because the erase destroys the key. Erasing before StopNotify
            // means values that still arrive find no subscription.
            std::string path = it->first;
            subscriptions.erase(it);
            Proxy(path).callMethodAsync("StopNotify").onInterface(kGattCharacteristic)
                .withTimeout(options.callTimeout).uponReplyInvoke([](const sdbus::Error*) {});
            return;
        }
    }

    void DeInitialize(std::function<void()> onDone) {
        StopScan();
        for (const auto& entry : subscriptions) {
            // Caught per subscription, so one failure does not keep the others from being stopped.
            // No reply is awaited.
            try {
                Proxy(entry.first).callMethod("StopNotify").onInterface(kGattCharacteristic).dontExpectReply();
            } catch (const std::exception&) {
            }
        }
        subscriptions.clear();
        // Owners of links get no onDisconnect here; `onDone` is the one callback.
        links.clear();
        initialized = false;
        Deliver([onDone] {
            if (onDone) onDone();
        });
    }

    // The central goes away: leave the radio as we found it.
    void Shutdown() {
        // Without a connection there is nothing to tell BlueZ, but the clearing below is still
        // done.
        if (Bus()) {
            StopScan();
            for (const auto& entry : links) {
                // Links whose connect has not been confirmed are left out.
                if (!entry.second.connected) continue;
                try {
                    Proxy(entry.first).callMethod("Disconnect").onInterface(kDevice).dontExpectReply();
                } catch (const std::exception&) {
                }
            }
        }
        subscriptions.clear();
        links.clear();
        // Proxies and slots go before the connection they were made on, and the loss handler
        // before the connection is released, so that it cannot call back into this object.
        proxies.clear();
        matches.clear();
        loop.onConnectionLost = nullptr;
        loop.SetConnection(nullptr);
    }

    // BlueZ went away (or the bus did): every link is gone. When the bus
    // connection failed, its proxies and slots go too, while it still exists.
    void DropEverything(bool connectionLost) {
        // The paths are copied first, because Gone erases from the map being walked.
        std::vector<std::string> paths;
        for (const auto& entry : links) paths.push_back(entry.first);
        for (const auto& path : paths) Gone(path);
        // The caller has to initialise again, since adapter and devices are no longer known.
        initialized = false;
        scanning = false;
        onFound = nullptr;
        known.clear();
        adapterPath.clear();
        // If only BlueZ stopped, the bus connection, its matches and proxies stay in use, and a
        // later Initialize builds on them.
        if (connectionLost) {
            proxies.clear();
            matches.clear();
        }
    }

    // --- signals -------------------------------------------------------------

    void OnPropertiesChanged(sdbus::Message& message) {
        std::string interface;
        Props changed;
        std::vector<std::string> invalidated;
        try {
            // The body holds the interface name, the changed properties and the names of the
            // invalidated ones. A message that does not fit is ignored.
            message >> interface >> changed >> invalidated;
        } catch (const std::exception&) {
            return;
        }
        const std::string path = message.getPath();
        if (interface == kDevice) {
            Remember(path, changed, false);
            // The key must be present: Read gives false for a missing one, and any unrelated
            // change would look like a disconnect.
            if (changed.count("Connected") && !Read<bool>(changed, "Connected")) {
                Gone(path);
                return;
            }
            // Here a missing key may read as false, because only true matters.
            if (Read<bool>(changed, "ServicesResolved")) {
                auto link = links.find(path);
                if (link != links.end()) {
                    // The services can be resolved before the connect reply arrives, so the link
                    // is marked here as well.
                    link->second.connected = true;
                    ReportCharacteristics(path);
                }
            }
            // One of these may be the piece that kept the device from being reported, such as a
            // late name.
            if (changed.count("Name") || changed.count("UUIDs") || changed.count("Address")) MaybeReport(path);
        } else if (interface == kGattCharacteristic) {
            auto it = subscriptions.find(path);
            if (it == subscriptions.end() || !changed.count("Value")) return;
            auto bytes = Read<std::vector<uint8_t>>(changed, "Value");
            // The callback is copied, so a value already queued still reaches the subscriber after
            // an unsubscribe.
            Deliver([onData = it->second.onData, address = it->second.address, uuid = it->second.uuid, bytes] {
                if (onData) onData(address, uuid, bytes);
            });
        } else if (interface == kAdapter) {
            if (changed.count("Powered") && !Read<bool>(changed, "Powered")) {
                // Links drop with it; BlueZ tells each device's change too.
                scanning = false;
            }
        }
    }

    void OnInterfacesAdded(sdbus::Message& message) {
        sdbus::ObjectPath path;
        Interfaces interfaces;
        try {
            message >> path >> interfaces;
        } catch (const std::exception&) {
            return;
        }
        if (const Props* device = Find(interfaces, kDevice)) {
            // This signal carries all properties of the interface, so the cached entry is replaced
            // as a whole.
            Remember(path, *device, true);
            MaybeReport(path);
        }
    }

    void OnInterfacesRemoved(sdbus::Message& message) {
        sdbus::ObjectPath path;
        std::vector<std::string> interfaces;
        try {
            message >> path >> interfaces;
        } catch (const std::exception&) {
            return;
        }
        // Objects can lose other interfaces and still be a device; only the loss of the device
        // interface counts.
        if (std::find(interfaces.begin(), interfaces.end(), kDevice) == interfaces.end()) return;
        known.erase(path);
        // Lets the device be reported again if it comes back during the same scan.
        reported.erase(path);
        Gone(path);
    }

    void OnOwnerChanged(sdbus::Message& message) {
        std::string name, before, after;
        try {
            message >> name >> before >> after;
        } catch (const std::exception&) {
            return;
        }
        // An empty old owner means that BlueZ has just started, which needs no action. Otherwise
        // the owner is gone or was replaced, and the old objects no longer count.
        if (name == kService && !before.empty()) {
            engine::Log::Warning("the Bluetooth service stopped", kChannel);
            DropEverything(false);
        }
    }
};

// Nothing touches the bus yet; Initialize or Enable opens the connection. Options, queue and weak
// pointer are set before the first Post, so the loop thread finds them ready.
BluezBleCentral::BluezBleCentral(BluezOptions options)
    : alive_(std::make_shared<bool>(true)), impl_(std::make_unique<Impl>()) {
    impl_->options = std::move(options);
    impl_->alive = alive_;
    if (auto* app = engine::App::Current()) impl_->queue = &app->Queue();
    else engine::Log::Warning("the BlueZ central was made without a running App; it will call nothing back", kChannel);
}

BluezBleCentral::~BluezBleCentral() {
    // Results still waiting in the main-thread queue are switched off first; then Shutdown runs on
    // the loop thread, where the state it clears is used.
    alive_.reset();
    Impl* impl = impl_.get();
    impl->loop.Run([impl] { impl->Shutdown(); });
}

// Returns before any work is done; the outcome comes through one of the two callbacks. The plain
// `impl` pointer will do in this and the other posts because the loop is destroyed before the rest
// of Impl.
void BluezBleCentral::Initialize(bool asCentral, bool asPeripheral, InitializeDone onDone, InitializeError onError) {
    Impl* impl = impl_.get();
    impl->loop.Post([impl, asCentral, asPeripheral, onDone = std::move(onDone), onError = std::move(onError)] {
        impl->Initialize(asCentral, asPeripheral, onDone, onError);
    });
}

void BluezBleCentral::DeInitialize(std::function<void()> onDone) {
    Impl* impl = impl_.get();
    impl->loop.Post([impl, onDone = std::move(onDone)] { impl->DeInitialize(onDone); });
}

void BluezBleCentral::BluetoothEnable(bool enable) {
    Impl* impl = impl_.get();
    impl->loop.Post([impl, enable] { impl->Enable(enable); });
}

// The list is captured by value, since the caller's reference may be gone when the loop gets to
// it.
void BluezBleCentral::ScanForPeripheralsWithServices(const std::vector<std::string>& serviceUUIDs,
                                                     DeviceFound onFound) {
    Impl* impl = impl_.get();
    impl->loop.Post([impl, serviceUUIDs, onFound = std::move(onFound)] { impl->Scan(serviceUUIDs, onFound); });
}

void BluezBleCentral::StopScan() {
    Impl* impl = impl_.get();
    impl->loop.Post([impl] { impl->StopScan(); });
}

// Failures are not returned here: an unknown address or a refused connect arrives later through
// onDisconnect.
void BluezBleCentral::ConnectToPeripheral(const std::string& address, CharacteristicFound onCharacteristic,
                                          Disconnected onDisconnect) {
    Impl* impl = impl_.get();
    impl->loop.Post([impl, address, onCharacteristic = std::move(onCharacteristic),
                     onDisconnect = std::move(onDisconnect)] {
        impl->ConnectTo(address, onCharacteristic, onDisconnect);
    });
}

// `onDisconnect` takes the place of the callback given at connect.
void BluezBleCentral::DisconnectPeripheral(const std::string& address, Disconnected onDisconnect) {
    Impl* impl = impl_.get();
    impl->loop.Post([impl, address, onDisconnect = std::move(onDisconnect)] {
        impl->DisconnectFrom(address, onDisconnect);
    });
}

// Problems show up in the log only, as there is no error callback to pass them to.
void BluezBleCentral::SubscribeCharacteristic(const std::string& address, const std::string& service,
                                              const std::string& characteristic, DataReceived onData) {
    Impl* impl = impl_.get();
    impl->loop.Post([impl, address, service, characteristic, onData = std::move(onData)] {
        impl->Subscribe(address, service, characteristic, onData);
    });
}

// The service is ignored; address and characteristic pick the first subscription that fits.
void BluezBleCentral::UnSubscribeCharacteristic(const std::string& address, const std::string&,
                                                const std::string& characteristic) {
    Impl* impl = impl_.get();
    impl->loop.Post([impl, address, characteristic] { impl->Unsubscribe(address, characteristic); });
}

}  // namespace platform::ble
