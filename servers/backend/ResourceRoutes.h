#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace servers {

class BackendServer;

struct ResourceRoutesOptions {
    // Folder of the resource files served to the app (flat, one file per
    // resource); empty = resources/ under the asset folder.
    std::filesystem::path folder;
    int internalResourceVersion = 1;
    bool forceUpdateGame = false;
    std::string latestGameVersion = "1.0.0";
    // The download base written into the version information; empty = this
    // server's own files route.
    std::string updatePrefixUri;
    // Lets a test change the bytes of a resource after the list was made.
    std::function<void(const std::string& name, std::string& bytes)> tamper;
};

// The resource server of the login scene's update chain:
//   GET /resources/<platform>/version.json      the version information
//   GET /resources/<platform>/files/versionlist.json   the resource list
//   GET /resources/<platform>/files/<name>       one resource
// The list is JSON {"InternalResourceVersion", "Resources": [{"Name",
// "Length", "HashCode"}]}; hashes are CRC-32 as signed 32-bit integers, and
// files go out uncompressed (compressed sizes and hashes equal the plain ones).
void RegisterResourceRoutes(BackendServer& server, ResourceRoutesOptions options = {});

// CRC-32 (IEEE) of `bytes` as a signed 32-bit value, as the lists carry it.
int32_t ResourceHash(std::string_view bytes);

}  // namespace servers
