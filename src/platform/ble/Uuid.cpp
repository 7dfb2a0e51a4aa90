/*
 * Brings Bluetooth UUID texts to one spelling, so that short and full forms in either case can be
 * compared or passed on.
 */
#include "platform/ble/Uuid.h"

#include <cctype>

namespace platform::ble {

std::string CanonicalUuid(std::string_view uuid) {
    std::string out = uuid.size() == 4 ? "0000" + std::string(uuid) + kBaseUuidSuffix : std::string(uuid);
    // The cast is needed because toupper is undefined for negative char values.
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

bool SameUuid(std::string_view a, std::string_view b) { return CanonicalUuid(a) == CanonicalUuid(b); }

std::string LowerFullUuid(std::string_view uuid) {
    std::string out = CanonicalUuid(uuid);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace platform::ble
