/*
 * Plays the BlueZ side of a D-Bus conversation from in-memory state. The constructor connects and
 * exports the adapter, AddDevice adds device objects, and a client's Connect call then adds the
 * GATT objects, which TakeDown removes again. Work on D-Bus objects is handed to the loop through
 * loop.Run, while the state queries take the mutex on the caller's thread. Property getters read
 * that same state, so a field is changed first and its signal emitted afterwards.
 */
#include "platform/ble/standin/BluezStandIn.h"

#include <algorithm>
#include <map>

#include <sdbus-c++/sdbus-c++.h>

#include "platform/ble/bluez/DbusLoop.h"

namespace bluez_standin {

namespace {
constexpr const char* kAdapterPath = "/org/bluez/hci0";
constexpr const char* kAdapter = "org.bluez.Adapter1";
constexpr const char* kDevice = "org.bluez.Device1";
constexpr const char* kGattService = "org.bluez.GattService1";
constexpr const char* kGattCharacteristic = "org.bluez.GattCharacteristic1";

// Colons are not allowed in D-Bus object paths, so AA:BB:CC:DD:EE:FF becomes
// /org/bluez/hci0/dev_AA_BB_CC_DD_EE_FF. The replacement runs over the whole path, which is fine
// because the adapter part has no colon.
std::string DevicePath(const std::string& address) {
    std::string path = std::string(kAdapterPath) + "/dev_" + address;
    std::replace(path.begin(), path.end(), ':', '_');
    return path;
}
}  // namespace

struct BluezStandIn::Impl {
    // State behind one exported characteristic. It is created on connect and dropped with the
    // link, so the value and the subscription do not survive a reconnect.
    struct Characteristic {
        std::string path;
        std::string uuid;
        std::string service;
        std::vector<uint8_t> value;
        bool notifying = false;
    };
    // The entry and its device object outlive a dropped link. The GATT objects and characteristics
    // are filled by OnConnect and emptied by TakeDown.
    struct Device {
        StandInDevice model;
        std::string path;
        bool connected = false;
        bool resolved = false;
        std::unique_ptr<sdbus::IObject> object;
        // Kept in export order, each service ahead of its characteristics; TakeDown relies on this
        // when it walks the list backwards.
        std::vector<std::unique_ptr<sdbus::IObject>> gattObjects;
        std::map<std::string, Characteristic> characteristics;  // by path
    };

    // Getters run on the loop thread while a signal is being emitted there,
    // so the lock is recursive; test-side queries take it from their thread.
    mutable std::recursive_mutex mutex;
    bool powered = true;
    // Makes the Powered setter refuse true. Switching off still works, and an adapter that is
    // already on stays on.
    bool blocked = false;
    bool discovering = false;
    std::vector<std::string> calls;
    std::unique_ptr<sdbus::IObject> root;
    std::unique_ptr<sdbus::IObject> adapter;
    std::map<std::string, Device> devices;  // by address

    platform::ble::DbusLoop loop;  // last: destroyed (joined) first

    // Takes the lock itself; callers such as SetNotifying already hold it, which works because the
    // mutex is recursive.
    void Record(std::string call) {
        std::lock_guard lock(mutex);
        calls.push_back(std::move(call));
    }

    // Reads ok straight after Run, so it depends on Run returning once the closure has finished.
    // Exceptions derived from std::exception, such as a refused bus name, are turned into false
    // here instead of escaping on the loop.
    bool Start(const std::string& address) {
        bool ok = false;
        loop.Run([&] {
            try {
                loop.SetConnection(sdbus::createSessionBusConnectionWithAddress(address));
                loop.connection()->requestName("org.bluez");
                root = sdbus::createObject(*loop.connection(), "/");
                root->addObjectManager();
                ExportAdapter();
                ok = true;
            } catch (const std::exception&) {
                ok = false;
            }
        });
        return ok;
    }

    void Stop() {
        loop.Run([&] {
            // The exported objects are registered on the connection, so they are destroyed before
            // it is released.
            std::lock_guard lock(mutex);
            devices.clear();
            adapter.reset();
            root.reset();
            loop.SetConnection(nullptr);
        });
    }

    void ExportAdapter() {
        adapter = sdbus::createObject(*loop.connection(), kAdapterPath);
        adapter->registerProperty("Address").onInterface(kAdapter).withGetter([] { return std::string("00:1A:7D:DA:71:13"); });
        adapter->registerProperty("Powered")
            .onInterface(kAdapter)
            .withGetter([this] {
                std::lock_guard lock(mutex);
                return powered;
            })
            .withSetter([this](const bool& on) {
                // Recorded before the blocked check, so a refused attempt also shows up in
                // Calls().
                Record(std::string("Powered ") + (on ? "true" : "false"));
                {
                    std::lock_guard lock(mutex);
                    // An sdbus::Error thrown from a handler goes back to the caller as a D-Bus
                    // error reply. Here it leaves powered unchanged and skips the signal below.
                    if (on && blocked) throw sdbus::Error("org.bluez.Error.Blocked", "Blocked through rfkill");
                    powered = on;
                }
                adapter->emitPropertiesChangedSignal(kAdapter, {"Powered"});
            });
        adapter->registerProperty("Discovering").onInterface(kAdapter).withGetter([this] {
            std::lock_guard lock(mutex);
            return discovering;
        });
        adapter->registerMethod("SetDiscoveryFilter")
            .onInterface(kAdapter)
            .implementedAs([this](const std::map<std::string, sdbus::Variant>& filter) {
                std::string text = "SetDiscoveryFilter";
                // A filter with UUIDs a and b is logged as "SetDiscoveryFilter a b". A missing
                // UUIDs entry, or one of another type, logs the bare method name instead of
                // failing the call.
                if (auto it = filter.find("UUIDs"); it != filter.end() && it->second.containsValueOfType<std::vector<std::string>>())
                    for (const auto& uuid : it->second.get<std::vector<std::string>>()) text += " " + uuid;
                Record(text);
            });
        adapter->registerMethod("StartDiscovery").onInterface(kAdapter).implementedAs([this] {
            Record("StartDiscovery");
            {
                std::lock_guard lock(mutex);
                // The power check comes first, so an adapter that is off answers NotReady whatever
                // the discovering flag says. Both refusals happen before the flag changes or a
                // signal goes out.
                if (!powered) throw sdbus::Error("org.bluez.Error.NotReady", "Resource Not Ready");
                if (discovering) throw sdbus::Error("org.bluez.Error.InProgress", "Operation already in progress");
                discovering = true;
            }
            adapter->emitPropertiesChangedSignal(kAdapter, {"Discovering"});
        });
        adapter->registerMethod("StopDiscovery").onInterface(kAdapter).implementedAs([this] {
            Record("StopDiscovery");
            {
                std::lock_guard lock(mutex);
                if (!discovering) throw sdbus::Error("org.bluez.Error.Failed", "No discovery started");
                discovering = false;
            }
            adapter->emitPropertiesChangedSignal(kAdapter, {"Discovering"});
        });
        // Registration has to be finished after the last property and method is declared; this is
        // what puts the object on the bus.
        adapter->finishRegistration();
    }

    // Returns null for an unknown address. The pointer goes into the map, so callers hold the
    // mutex for as long as they use it.
    Device* Find(const std::string& address) {
        auto it = devices.find(address);
        return it == devices.end() ? nullptr : &it->second;
    }

    void ExportDevice(const StandInDevice& model) {
        std::lock_guard lock(mutex);
        Device& device = devices[model.address];
        device.model = model;
        device.path = DevicePath(model.address);
        device.object = sdbus::createObject(*loop.connection(), device.path);
        auto& object = *device.object;
        // The handlers keep a copy of the address and look the device up on each call, rather than
        // holding a reference into the map.
        const std::string address = model.address;
        object.registerProperty("Address").onInterface(kDevice).withGetter([address] { return address; });
        if (!model.name.empty())
            object.registerProperty("Name").onInterface(kDevice).withGetter([name = model.name] { return name; });
        // Alias is present even without a name: a device with an empty name reports its address
        // here, while the Name property is left out above.
        object.registerProperty("Alias").onInterface(kDevice).withGetter([address, name = model.name] {
            return name.empty() ? address : name;
        });
        object.registerProperty("Adapter").onInterface(kDevice).withGetter([] { return sdbus::ObjectPath(kAdapterPath); });
        object.registerProperty("UUIDs").onInterface(kDevice).withGetter([uuids = model.uuids] { return uuids; });
        object.registerProperty("Connected").onInterface(kDevice).withGetter([this, address] {
            std::lock_guard l(mutex);
            Device* d = Find(address);
            return d && d->connected;
        });
        object.registerProperty("ServicesResolved").onInterface(kDevice).withGetter([this, address] {
            std::lock_guard l(mutex);
            Device* d = Find(address);
            return d && d->resolved;
        });
        object.registerMethod("Connect").onInterface(kDevice).implementedAs([this, address] { OnConnect(address); });
        // The call is logged even when the device is not connected; TakeDown then returns without
        // sending a signal.
        object.registerMethod("Disconnect").onInterface(kDevice).implementedAs([this, address] {
            Record("Disconnect " + address);
            TakeDown(address);
        });
        object.finishRegistration();
        // Announces the device to clients listening to the object manager. It follows
        // finishRegistration because the signal carries the property values of the registered
        // interface.
        object.emitInterfacesAddedSignal({kDevice});
    }

    // Runs as the Connect handler. The order is Connected, then the GATT objects, then
    // ServicesResolved, so a client that waits for the last one finds the services already
    // exported. A second Connect on a live link succeeds without repeating any of it.
    void OnConnect(const std::string& address) {
        Record("Connect " + address);
        std::lock_guard lock(mutex);
        Device* device = Find(address);
        if (!device) throw sdbus::Error("org.freedesktop.DBus.Error.UnknownObject", "no such device");
        if (device->model.failConnect) throw sdbus::Error("org.bluez.Error.Failed", "Software caused connection abort");
        if (device->connected) return;
        device->connected = true;
        device->object->emitPropertiesChangedSignal(kDevice, {"Connected"});
        // A device without heartRate gets no GATT objects but still goes on to report
        // ServicesResolved as true.
        if (device->model.heartRate) {
            ExportService(*device, "/service000a", "0000180d-0000-1000-8000-00805f9b34fb",
                          {{"/char000b", "00002a37-0000-1000-8000-00805f9b34fb"},
                           {"/char000e", "00002a38-0000-1000-8000-00805f9b34fb"}});
            ExportService(*device, "/service0010", "0000180f-0000-1000-8000-00805f9b34fb",
                          {{"/char0011", "00002a19-0000-1000-8000-00805f9b34fb"}});
        }
        device->resolved = true;
        device->object->emitPropertiesChangedSignal(kDevice, {"ServicesResolved"});
    }

    // Exports one service and then its characteristics, building paths by appending: device path,
    // then "/service000a", then "/char000b". It is called with the mutex held and reads
    // device.path and the model's address, so ExportDevice must have filled those in.
    void ExportService(Device& device, const std::string& name, const std::string& uuid,
                       const std::vector<std::pair<std::string, std::string>>& characteristics) {
        const std::string servicePath = device.path + name;
        auto service = sdbus::createObject(*loop.connection(), servicePath);
        service->registerProperty("UUID").onInterface(kGattService).withGetter([uuid] { return uuid; });
        service->registerProperty("Device").onInterface(kGattService).withGetter([path = device.path] {
            return sdbus::ObjectPath(path);
        });
        service->registerProperty("Primary").onInterface(kGattService).withGetter([] { return true; });
        service->finishRegistration();
        service->emitInterfacesAddedSignal({kGattService});
        device.gattObjects.push_back(std::move(service));
        for (const auto& [charName, charUuid] : characteristics) {
            const std::string path = servicePath + charName;
            // The entry goes in before the object is exported, because the Value and Notifying
            // getters look it up by path. Each connection starts with an empty value and
            // notifications off.
            device.characteristics[path] = {path, charUuid, servicePath, {}, false};
            auto object = sdbus::createObject(*loop.connection(), path);
            const std::string address = device.model.address;
            object->registerProperty("UUID").onInterface(kGattCharacteristic).withGetter([u = charUuid] { return u; });
            object->registerProperty("Service").onInterface(kGattCharacteristic).withGetter([servicePath] {
                return sdbus::ObjectPath(servicePath);
            });
            object->registerProperty("Flags").onInterface(kGattCharacteristic).withGetter([] {
                return std::vector<std::string>{"read", "notify"};
            });
            // Looks the characteristic up by address and path on each read, and gives an empty
            // array once the entry is gone.
            object->registerProperty("Value").onInterface(kGattCharacteristic).withGetter([this, address, path] {
                std::lock_guard l(mutex);
                Characteristic* c = FindCharacteristic(address, path);
                return c ? c->value : std::vector<uint8_t>{};
            });
            object->registerProperty("Notifying").onInterface(kGattCharacteristic).withGetter([this, address, path] {
                std::lock_guard l(mutex);
                Characteristic* c = FindCharacteristic(address, path);
                return c && c->notifying;
            });
            object->registerMethod("StartNotify").onInterface(kGattCharacteristic).implementedAs([this, address, path] {
                SetNotifying(address, path, true);
            });
            object->registerMethod("StopNotify").onInterface(kGattCharacteristic).implementedAs([this, address, path] {
                SetNotifying(address, path, false);
            });
            object->finishRegistration();
            object->emitInterfacesAddedSignal({kGattCharacteristic});
            device.gattObjects.push_back(std::move(object));
        }
    }

    // Returns null for an unknown device and also for a path that is not in the map, as after a
    // dropped link. The caller must hold the mutex.
    Characteristic* FindCharacteristic(const std::string& address, const std::string& path) {
        Device* d = Find(address);
        if (!d) return nullptr;
        auto it = d->characteristics.find(path);
        return it == d->characteristics.end() ? nullptr : &it->second;
    }

    // Shared by StartNotify and StopNotify. A missing characteristic gives an error reply and
    // leaves no log entry. Repeating a call succeeds and is logged again, and no signal is sent
    // for Notifying.
    void SetNotifying(const std::string& address, const std::string& path, bool on) {
        std::lock_guard lock(mutex);
        Characteristic* c = FindCharacteristic(address, path);
        if (!c) throw sdbus::Error("org.bluez.Error.Failed", "gone");
        Record(std::string(on ? "StartNotify " : "StopNotify ") + address + " " + c->uuid);
        c->notifying = on;
    }

    // The link goes down: GATT objects leave, then Connected turns false.
    void TakeDown(const std::string& address) {
        std::lock_guard lock(mutex);
        Device* device = Find(address);
        // An unknown or already disconnected device is left alone, so a second drop sends no
        // signals.
        if (!device || !device->connected) return;
        // Going backwards removes each characteristic before the service that contains it. The
        // signals go out while the objects still exist; they are destroyed just below.
        for (auto it = device->gattObjects.rbegin(); it != device->gattObjects.rend(); ++it) {
            (*it)->emitInterfacesRemovedSignal();
        }
        device->gattObjects.clear();
        device->characteristics.clear();
        device->resolved = false;
        device->connected = false;
        // Both flags are already false here, so the getters supply the new values and one signal
        // carries both changes. The device object stays exported, which lets a client connect
        // again.
        device->object->emitPropertiesChangedSignal(kDevice, {"ServicesResolved", "Connected"});
    }

    // Reaches only characteristics 2a37 with notifications on; otherwise nothing is stored or
    // sent.
    void Notify(const std::string& address, const std::vector<uint8_t>& bytes) {
        std::lock_guard lock(mutex);
        Device* device = Find(address);
        if (!device) return;
        for (auto& [path, c] : device->characteristics) {
            if (c.uuid != "00002a37-0000-1000-8000-00805f9b34fb" || !c.notifying) continue;
            // Stored before the signal because the Value getter reads it back while the signal is
            // being built.
            c.value = bytes;
            for (auto& object : device->gattObjects)
                if (object->getObjectPath() == path) object->emitPropertiesChangedSignal(kGattCharacteristic, {"Value"});
        }
    }
};

// The starting power state is set before Start exports the adapter, so it causes neither a signal
// nor a log entry.
BluezStandIn::BluezStandIn(const std::string& busAddress, bool powered) : impl_(std::make_unique<Impl>()) {
    impl_->powered = powered;
    ok_ = impl_->Start(busAddress);
}

// Stop runs while Impl is still whole, so the D-Bus objects are torn down on the loop before the
// members are destroyed.
BluezStandIn::~BluezStandIn() { impl_->Stop(); }

void BluezStandIn::AddDevice(const StandInDevice& device) {
    impl_->loop.Run([&] { impl_->ExportDevice(device); });
}

void BluezStandIn::Notify(const std::string& address, const std::vector<uint8_t>& bytes) {
    impl_->loop.Run([&] { impl_->Notify(address, bytes); });
}

// Builds the signal by hand instead of going through the getters, so the caller's values go out as
// given and the stored state does not change. Later property reads still return the stored values.
void BluezStandIn::EmitPropertiesChanged(const std::string& address, bool ofCharacteristic, const std::string& interface,
                                         const RawProperties& changed, const std::vector<std::string>& invalidated) {
    impl_->loop.Run([&] {
        std::lock_guard lock(impl_->mutex);
        Impl::Device* device = impl_->Find(address);
        if (!device) return;
        sdbus::IObject* object = device->object.get();
        if (ofCharacteristic) {
            object = nullptr;
            for (auto& gatt : device->gattObjects) {
                // gattObjects also holds services, whose paths are not in the characteristics map,
                // so this lookup skips them.
                auto c = device->characteristics.find(gatt->getObjectPath());
                if (c != device->characteristics.end() && c->second.uuid == "00002a37-0000-1000-8000-00805f9b34fb")
                    object = gatt.get();
            }
            if (!object) return;
        }
        auto signal = object->createSignal("org.freedesktop.DBus.Properties", "PropertiesChanged");
        // The argument order is fixed by the standard PropertiesChanged signal: interface name,
        // changed values, invalidated names.
        signal << interface << changed << invalidated;
        object->emitSignal(signal);
    });
}

void BluezStandIn::EmitInterfacesAdded(const std::string& address, const std::map<std::string, RawProperties>& interfaces) {
    impl_->loop.Run([&] {
        std::lock_guard lock(impl_->mutex);
        Impl::Device* device = impl_->Find(address);
        if (!device) return;
        // Sent from the root object, since that is where the object manager lives; the device
        // appears as the path argument.
        auto signal = impl_->root->createSignal("org.freedesktop.DBus.ObjectManager", "InterfacesAdded");
        signal << sdbus::ObjectPath(device->path) << interfaces;
        impl_->root->emitSignal(signal);
    });
}

// Takes the same path as a client's Disconnect, but without adding a log entry.
void BluezStandIn::DropLink(const std::string& address) {
    impl_->loop.Run([&] { impl_->TakeDown(address); });
}

// Sets a flag that the next Powered write checks; no D-Bus object is touched, so it need not run
// on the loop.
void BluezStandIn::BlockPower(bool blocked) {
    std::lock_guard lock(impl_->mutex);
    impl_->blocked = blocked;
}

bool BluezStandIn::powered() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->powered;
}

bool BluezStandIn::discovering() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->discovering;
}

// Looks at 2a37 alone, so a subscription to the battery characteristic does not count. It turns
// false when the link drops, because the entries are cleared.
bool BluezStandIn::notifying(const std::string& address) const {
    std::lock_guard lock(impl_->mutex);
    auto* device = impl_->Find(address);
    if (!device) return false;
    for (const auto& [path, c] : device->characteristics)
        if (c.uuid == "00002a37-0000-1000-8000-00805f9b34fb" && c.notifying) return true;
    return false;
}

// Returns a copy made under the lock, so the caller can go through it while new calls are being
// recorded.
std::vector<std::string> BluezStandIn::Calls() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->calls;
}

void BluezStandIn::ClearCalls() {
    std::lock_guard lock(impl_->mutex);
    impl_->calls.clear();
}

}  // namespace bluez_standin
