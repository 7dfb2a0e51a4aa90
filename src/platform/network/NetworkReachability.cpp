/*
 * Derives the kind of network link from the files Linux keeps per interface under sysfs, unless an
 * override is set. Each interface that is up counts as either carrier or local, and the two flags
 * are reduced to one answer after the scan. A mutex guards the override, which
 * CurrentNetworkReachability consults before it scans.
 */
#include "platform/network/NetworkReachability.h"

#include <fstream>
#include <mutex>
#include <string>

namespace platform {

namespace {

// A file that is missing or unreadable gives an empty string, which matches none of the values
// tested below.
std::string ReadLine(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string line;
    if (in) std::getline(in, line);
    return line;
}

bool IsCarrierInterface(const std::filesystem::path& dir, const std::string& name) {
    // The kernel marks mobile broadband devices with DEVTYPE=wwan.
    std::ifstream uevent(dir / "uevent");
    for (std::string line; std::getline(uevent, line);)
        if (line == "DEVTYPE=wwan") return true;
    // rfind with position 0 matches only at the start of the name: wwan0 counts, xwwan0 does not.
    for (const char* prefix : {"wwan", "ppp", "rmnet", "ccmni"})
        if (name.rfind(prefix, 0) == 0) return true;
    return false;
}

std::mutex g_mutex;
std::optional<NetworkReachability> g_override;

}  // namespace

NetworkReachability ReadNetworkReachability(const std::filesystem::path& sysClassNet) {
    std::error_code ec;
    bool carrier = false, local = false;
    // Failures are reported through ec instead of thrown; a directory that cannot be opened ends
    // the loop at once and gives NotReachable.
    for (std::filesystem::directory_iterator it(sysClassNet, ec), end; !ec && it != end; it.increment(ec)) {
        const auto dir = it->path();
        const std::string name = dir.filename().string();
        if (name == "lo") continue;
        const std::string oper = ReadLine(dir / "operstate");
        // "unknown" is what many point-to-point links report while working.
        bool up = oper == "up" || (oper == "unknown" && ReadLine(dir / "carrier") == "1");
        if (!up) continue;
        if (ReadLine(dir / "type") == "772") continue;  // loopback under another name
        if (IsCarrierInterface(dir, name))
            carrier = true;
        else
            local = true;
    }
    // Local wins when both are up: eth0 together with wwan0 gives the local area result.
    if (local) return NetworkReachability::ReachableViaLocalAreaNetwork;
    if (carrier) return NetworkReachability::ReachableViaCarrierDataNetwork;
    return NetworkReachability::NotReachable;
}

NetworkReachability CurrentNetworkReachability() {
    {
        std::lock_guard lock(g_mutex);
        if (g_override) return *g_override;
    }
    return ReadNetworkReachability();
}

void SetNetworkReachabilityOverride(std::optional<NetworkReachability> state) {
    std::lock_guard lock(g_mutex);
    g_override = state;
}

}  // namespace platform
