/*
 * Decides which Bluetooth LE central the belt component talks to and builds it. The launch
 * arguments are stored first, a config is then resolved from the settings with those arguments on
 * top, and the config's kind selects the implementation. Arguments stored after a config was
 * resolved do not change that config.
 */
#include "services/bluetooth/BluetoothCentralFactory.h"

#include <mutex>

#include "engine/core/Log.h"
#include "framework/SettingComponent.h"
#include "platform/ble/SimulatedBleCentral.h"
#include "platform/ble/bluez/BluezBleCentral.h"

namespace {

constexpr const char* kChannel = "bluetooth";

// A function-local static is built on first use, so it is ready even for a call made during static
// initialisation.
std::mutex& ArgsMutex() {
    static std::mutex m;
    return m;
}

std::vector<std::string>& Args() {
    static std::vector<std::string> args;
    return args;
}

}  // namespace

void SetBluetoothLaunchArguments(std::vector<std::string> args) {
    std::lock_guard lock(ArgsMutex());
    Args() = std::move(args);
}

platform::ble::CentralConfig ResolveBluetoothCentralConfig(const fw::SettingComponent* settings) {
    platform::ble::CentralConfig config;
    if (settings) {
        std::string kind = settings->GetString(kBluetoothCentralSetting);
        // An empty or unknown kind leaves the config's default kind in place; only the unknown one
        // is logged.
        if (!kind.empty()) {
            if (auto parsed = platform::ble::ParseCentralKind(kind)) config.kind = *parsed;
            else engine::Log::Warning("unknown Bluetooth central \"" + kind + "\" in the settings", kChannel);
        }
        config.simScript = settings->GetString(kBluetoothSimScriptSetting);
        config.busAddress = settings->GetString(kBluetoothBusSetting);
        config.adapter = settings->GetString(kBluetoothAdapterSetting);
    }
    std::vector<std::string> args;
    {
        // Copied out so that the lock is not held while the options are parsed.
        std::lock_guard lock(ArgsMutex());
        args = Args();
    }
    // Applied last so that an option wins: "sim" in the settings with --ble=none on the command
    // line ends as None.
    platform::ble::ApplyCentralArgs(args, config);
    return config;
}

std::shared_ptr<platform::ble::BleCentral> CreateBluetoothCentral(const platform::ble::CentralConfig& config) {
    switch (config.kind) {
        case platform::ble::CentralKind::None:
            engine::Log::Info("Bluetooth LE is switched off (central \"none\")", kChannel);
            return nullptr;
        case platform::ble::CentralKind::Simulated: {
            auto options = platform::ble::SimulatedCentralOptions::Demo();
            if (!config.simScript.empty()) {
                auto script = platform::ble::LoadSimulatedScript(config.simScript);
                // The demo options are replaced as a whole, so a loaded script does not mix with
                // the demo belt.
                if (script.options) options = std::move(*script.options);
                else engine::Log::Error("belt script not used: " + script.error, kChannel);
            }
            engine::Log::Info("using the simulated heart-rate belts (" + std::to_string(options.belts.size()) + ")",
                              kChannel);
            return std::make_shared<platform::ble::SimulatedBleCentral>(std::move(options));
        }
        case platform::ble::CentralKind::BlueZ: {
            platform::ble::BluezOptions options;
            options.busAddress = config.busAddress;
            options.adapter = config.adapter;
            return std::make_shared<platform::ble::BluezBleCentral>(std::move(options));
        }
    }
    // Reached only for a kind value outside the three cases above.
    return nullptr;
}
