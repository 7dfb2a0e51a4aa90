#pragma once

#include <string>
#include <string_view>

namespace platform::ble {

// The Bluetooth base UUID that 16-bit UUIDs widen into.
inline constexpr const char* kBaseUuidSuffix = "-0000-1000-8000-00805F9B34FB";

// A 4-character UUID widened to the 128-bit base form, upper-cased; any
// other text only upper-cased.
std::string CanonicalUuid(std::string_view uuid);
// Equal after CanonicalUuid: "180d" matches "0000180D-0000-1000-8000-00805f9b34fb".
bool SameUuid(std::string_view a, std::string_view b);
// The full lower-case form BlueZ uses ("0000180d-0000-1000-8000-00805f9b34fb").
std::string LowerFullUuid(std::string_view uuid);

}  // namespace platform::ble
