/*
 * Reads the choice of Bluetooth central and its settings from the launch arguments.
 * ApplyCentralArgs changes only the fields whose options appear, and a later option overrides an
 * earlier one.
 */
#include "platform/ble/CentralConfig.h"

#include "engine/core/Log.h"

namespace platform::ble {

std::optional<CentralKind> ParseCentralKind(std::string_view text) {
    if (text == "bluez") return CentralKind::BlueZ;
    if (text == "sim" || text == "simulated") return CentralKind::Simulated;
    if (text == "none") return CentralKind::None;
    return std::nullopt;
}

// Gives one spelling per kind, which ParseCentralKind reads back; "simulated" therefore returns as
// "sim".
std::string_view CentralKindName(CentralKind kind) {
    switch (kind) {
        case CentralKind::BlueZ: return "bluez";
        case CentralKind::Simulated: return "sim";
        case CentralKind::None: return "none";
    }
    // Reached only by a value outside the enumerators, such as one made by a cast.
    return "none";
}

void ApplyCentralArgs(const std::vector<std::string>& args, CentralConfig& config) {
    for (size_t i = 0; i < args.size(); ++i) {
        std::string_view arg = args[i];
        std::string_view key = arg;
        std::optional<std::string> value;
        // Splits at the first '=', so "--ble-bus=unix:path=/x" keeps "unix:path=/x" whole as its
        // value.
        if (auto eq = arg.find('='); eq != std::string_view::npos) {
            key = arg.substr(0, eq);
            value = std::string(arg.substr(eq + 1));
        }
        if (key != "--ble" && key != "--ble-bus" && key != "--ble-adapter" && key != "--ble-sim") continue;
        // "--ble-adapter=" counts as having a value, an empty one, and does not take the next
        // argument.
        if (!value) {
            if (i + 1 >= args.size()) {
                engine::Log::Warning(std::string(key) + " needs a value", "bluetooth");
                continue;
            }
            // Moving the index on keeps the value from being read as an option itself.
            value = args[++i];
        }
        if (key == "--ble") {
            if (auto kind = ParseCentralKind(*value)) config.kind = *kind;
            else engine::Log::Warning("unknown Bluetooth central \"" + *value + "\" (bluez, sim or none)", "bluetooth");
        } else if (key == "--ble-bus") {
            config.busAddress = *value;
        } else if (key == "--ble-adapter") {
            config.adapter = *value;
        } else {
            config.simScript = *value;
        }
    }
}

}  // namespace platform::ble
