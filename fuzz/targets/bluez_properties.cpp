// The BlueZ central reading property values: the PropertiesChanged and
// InterfacesAdded signals of a belt, with values of any D-Bus type, from the
// BlueZ stand-in on a private bus while the central scans, is connected and
// takes heart-rate notifications.
//
// Input: signals one after another; each is a kind byte (0 device
// properties, 1 measurement characteristic properties, 2 interfaces added),
// then properties: a count byte and for each a name byte (a known property
// name, or a text piece), a type byte and the value's bytes.

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

#include "FuzzInput.h"
#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "engine/core/Utf8.h"
#include "platform/ble/bluez/BluezBleCentral.h"
#include "platform/ble/standin/BluezStandIn.h"
#include "platform/ble/standin/PrivateBus.h"
#include "platform/ble/standin/Pump.h"

static const bool quiet = fuzz::QuietLogs();

namespace {

using bluez_standin::RawProperties;

const std::string kBelt = "C4:7C:8D:6A:12:01";    // the belt the signals are about
const std::string kMarker = "C4:7C:8D:6A:12:02";  // its notifications mark the end of an input
const std::string kHr = "0000180d-0000-1000-8000-00805f9b34fb";

const char* const kNames[] = {"Address", "Name", "UUIDs", "Connected", "ServicesResolved", "Value",
                              "Powered", "RSSI", "Alias", "Paired", "Notifying", "UUID"};
const char* const kInterfaces[] = {"org.bluez.Device1", "org.bluez.GattCharacteristic1", "org.bluez.Adapter1",
                                   "org.bluez.GattService1", "org.freedesktop.DBus.Properties"};

// D-Bus carries only valid UTF-8 text without NULs, surrogates or
// noncharacters, so BlueZ cannot send anything else.
std::string Text(fuzz::FuzzInput& in) {
    std::u32string text = engine::DecodeUtf8(in.Piece());
    std::erase_if(text, [](char32_t c) {
        return c == 0 || (c >= 0xD800 && c <= 0xDFFF) || (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE ||
               c > 0x10FFFF;
    });
    return engine::EncodeUtf8(text);
}

sdbus::Variant MakeValue(fuzz::FuzzInput& in) {
    switch (in.Byte() % 10) {
        case 0: return sdbus::Variant(in.Byte() % 2 == 1);
        case 1: return sdbus::Variant(Text(in));
        case 2: {
            std::vector<std::string> list;
            for (int n = in.Byte() % 4; n > 0; --n) list.push_back(Text(in));
            return sdbus::Variant(list);
        }
        case 3: {
            std::string bytes = in.Piece();
            return sdbus::Variant(std::vector<uint8_t>(bytes.begin(), bytes.end()));
        }
        case 4: return sdbus::Variant(in.Value<int16_t>());
        case 5: return sdbus::Variant(in.Value<uint32_t>());
        case 6: return sdbus::Variant(in.Value<double>());
        case 7: return sdbus::Variant(sdbus::ObjectPath("/org/bluez/hci0/dev_" + std::to_string(in.Byte())));
        case 8: return sdbus::Variant(sdbus::Variant(Text(in)));
        default: return sdbus::Variant(in.Value<int64_t>());
    }
}

RawProperties MakeProperties(fuzz::FuzzInput& in) {
    RawProperties props;
    for (int n = in.Byte() % 6; n > 0 && !in.Empty(); --n) {
        uint8_t name = in.Byte();
        std::string key = name < 200 ? kNames[name % std::size(kNames)] : Text(in);
        props[key] = MakeValue(in);
    }
    return props;
}

struct Harness {
    engine::App app;
    bluez_standin::PrivateBus bus;
    std::unique_ptr<bluez_standin::BluezStandIn> standin;
    std::unique_ptr<platform::ble::BluezBleCentral> central;
    int markersSent = 0;
    int markersSeen = 0;

    Harness() {
        if (!bus.ok()) Fail("no private bus: " + bus.error());
        standin = std::make_unique<bluez_standin::BluezStandIn>(bus.address());
        standin->AddDevice({kBelt, "Belt", {kHr}});
        standin->AddDevice({kMarker, "Marker", {kHr}});
        platform::ble::BluezOptions options;
        options.busAddress = bus.address();
        central = std::make_unique<platform::ble::BluezBleCentral>(options);
        std::string answer;
        central->Initialize(true, false, [&] { answer = "ok"; }, [&](const std::string& e) { answer = e; });
        if (!bluez_standin::PumpUntil(app, [&] { return !answer.empty(); }) || answer != "ok") Fail(answer);
        central->ScanForPeripheralsWithServices({"180D"}, [](const std::string&, const std::string&) {});
        for (const auto& address : {kBelt, kMarker}) {
            int found = 0;
            central->ConnectToPeripheral(
                address, [&](const std::string&, const std::string&, const std::string&) { ++found; },
                [](const std::string&) {});
            if (!bluez_standin::PumpUntil(app, [&] { return found >= 3; })) Fail("no connection to " + address);
            central->SubscribeCharacteristic(address, "180D", "2A37",
                                             [this, address](const std::string&, const std::string&,
                                                             const std::vector<uint8_t>&) {
                                                 if (address == kMarker) ++markersSeen;
                                             });
            if (!bluez_standin::PumpUntil(app, [&] { return standin->notifying(address); }))
                Fail("no notifications from " + address);
        }
    }

    static void Fail(const std::string& why) {
        std::fprintf(stderr, "BlueZ stand-in set-up failed: %s\n", why.c_str());
        std::abort();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Never destroyed: the framework's statics may go first at exit.
    static Harness& h = *new Harness;
    fuzz::FuzzInput in(data, size);
    while (!in.Empty()) {
        uint8_t kind = in.Byte() % 3;
        if (kind == 2) {
            std::map<std::string, RawProperties> interfaces;
            for (int n = in.Byte() % 3; n > 0; --n) interfaces[kInterfaces[in.Byte() % std::size(kInterfaces)]] = MakeProperties(in);
            h.standin->EmitInterfacesAdded(kBelt, interfaces);
        } else {
            std::string interface = kInterfaces[in.Byte() % std::size(kInterfaces)];
            RawProperties changed = MakeProperties(in);
            std::vector<std::string> invalidated;
            if (in.Byte() % 4 == 0) invalidated.push_back(Text(in));
            h.standin->EmitPropertiesChanged(kBelt, kind == 1, interface, changed, invalidated);
        }
    }
    // Signals arrive in order: once the marker's notification is in, the
    // central has read everything before it.
    ++h.markersSent;
    h.standin->Notify(kMarker, {0x00, static_cast<uint8_t>(h.markersSent)});
    if (!bluez_standin::PumpUntil(h.app, [&] { return h.markersSeen >= h.markersSent; })) {
        std::fprintf(stderr, "the central stopped answering\n");
        std::abort();
    }
    return 0;
}
