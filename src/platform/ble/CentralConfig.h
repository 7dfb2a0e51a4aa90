#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::ble {

// Which central the app talks to: BlueZ on the system bus (a real adapter
// and belt), the simulated belts (no hardware needed), or none at all.
enum class CentralKind { BlueZ, Simulated, None };

struct CentralConfig {
    CentralKind kind = CentralKind::BlueZ;
    // BlueZ: the D-Bus address to use; empty means the system bus.
    std::string busAddress;
    // BlueZ: the adapter's object name ("hci0"); empty means the first one.
    std::string adapter;
    // Simulated: a JSON script of belts; empty means the built-in demo belt.
    std::string simScript;
};

// "bluez", "sim" (or "simulated"), "none"; anything else gives none.
std::optional<CentralKind> ParseCentralKind(std::string_view text);
std::string_view CentralKindName(CentralKind kind);

// Applies the launch options --ble=bluez|sim|none, --ble-bus=ADDRESS,
// --ble-adapter=NAME and --ble-sim=FILE (also as two words, "--ble sim").
// Other arguments are left alone; an unknown kind is logged and ignored.
void ApplyCentralArgs(const std::vector<std::string>& args, CentralConfig& config);

}  // namespace platform::ble
