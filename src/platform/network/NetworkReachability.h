#pragma once

#include <filesystem>
#include <functional>
#include <optional>

namespace platform {

// How the device reaches the network.
enum class NetworkReachability {
    NotReachable = 0,
    ReachableViaCarrierDataNetwork = 1,
    ReachableViaLocalAreaNetwork = 2,
};

// Reads the kernel's interfaces under `sysClassNet` (normally
// /sys/class/net): an interface that is up (or a wired/Wi-Fi one whose
// carrier is on), other than loopback, counts. Mobile broadband (WWAN
// devices, ppp and the usual modem names) is the carrier data network; any
// wired or Wi-Fi interface is the local network, and wins over a modem.
NetworkReachability ReadNetworkReachability(const std::filesystem::path& sysClassNet = "/sys/class/net");

// The state the app uses: the override when one is set (tests, headless
// runs), else what the kernel reports.
NetworkReachability CurrentNetworkReachability();
void SetNetworkReachabilityOverride(std::optional<NetworkReachability> state);

}  // namespace platform
