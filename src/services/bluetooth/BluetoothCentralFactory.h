#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ble/BleCentral.h"
#include "platform/ble/CentralConfig.h"

namespace fw {
class SettingComponent;
}

// Settings that pick the belt component's central (plain keys):
//   "BluetoothCentral"     "bluez" (default), "sim" or "none"
//   "BluetoothSimScript"   path of a belt script for "sim" (else the demo belt)
//   "BluetoothBusAddress"  D-Bus address for "bluez" (else the system bus)
//   "BluetoothAdapter"     adapter name for "bluez" (else the first)
inline constexpr const char* kBluetoothCentralSetting = "BluetoothCentral";
inline constexpr const char* kBluetoothSimScriptSetting = "BluetoothSimScript";
inline constexpr const char* kBluetoothBusSetting = "BluetoothBusAddress";
inline constexpr const char* kBluetoothAdapterSetting = "BluetoothAdapter";

// The program's arguments, kept for ResolveBluetoothCentralConfig; main()
// hands them over before the first scene (--ble=bluez|sim|none,
// --ble-sim=FILE, --ble-bus=ADDRESS, --ble-adapter=NAME).
void SetBluetoothLaunchArguments(std::vector<std::string> args);

// The settings (when given), then the launch options on top.
platform::ble::CentralConfig ResolveBluetoothCentralConfig(const fw::SettingComponent* settings);

// The central a config names; null for "none". A belt script that cannot be
// read is logged and the demo belt is used instead.
std::shared_ptr<platform::ble::BleCentral> CreateBluetoothCentral(const platform::ble::CentralConfig& config);
