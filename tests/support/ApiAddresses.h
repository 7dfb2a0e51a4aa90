#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "backend/address/ServerAddresses.h"
#include "backend/api/MorvexaWebAPIBase.h"

namespace testing_support {

// Writes an address asset at `file` whose one enabled entry is
// `serveAddress` (and `webSocketAddress`), and points the request layer at
// it. The caller keeps the result alive and resets the addresses with
// MorvexaWebAPIBase::SetAddresses(nullptr) when done.
inline std::unique_ptr<backend::ServerAddresses> PointApiAt(const std::filesystem::path& file,
                                                            const std::string& serveAddress,
                                                            const std::string& webSocketAddress = {}) {
    std::ofstream(file) << R"({"Addrs":[{"IsEnable":true,"ServeAddress":")" << serveAddress
                        << R"(","WebSocketAddress":")" << webSocketAddress << R"("}]})";
    auto addresses = std::make_unique<backend::ServerAddresses>(file.string());
    MorvexaWebAPIBase::SetAddresses(addresses.get());
    return addresses;
}

}  // namespace testing_support
