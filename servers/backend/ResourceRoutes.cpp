/*
 * Serves a flat folder of resource files over two public routes, together with a generated list of
 * their names, lengths and checksums. The version route builds the list and hashes its text; the
 * files route builds the list again with the same code, so the announced length and hash fit as
 * long as the folder stays unchanged. Both handlers share one set of options, fixed at
 * registration.
 */
#include "servers/backend/ResourceRoutes.h"

#include <algorithm>
#include <cctype>
#include <array>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "servers/backend/BackendServer.h"

namespace servers {

int32_t ResourceHash(std::string_view bytes) {
    // Built once, on the first call; each entry is the CRC of one byte value after eight shift
    // steps, least significant bit first.
    static const auto table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    // The register starts as all ones and is inverted at the end, so empty input gives 0xFFFFFFFF
    // ^ 0xFFFFFFFF = 0.
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char b : bytes) crc = table[(crc ^ b) & 0xFFu] ^ (crc >> 8);
    return static_cast<int32_t>(crc ^ 0xFFFFFFFFu);
}

namespace {

std::filesystem::path DefaultFolder() {
    // A variable that is set but empty counts as unset and falls back to the source tree.
    const char* assets = std::getenv("MORVEXA_ASSETS");
    std::filesystem::path root = assets && *assets ? std::filesystem::path(assets)
                                                   : std::filesystem::path(MORVEXA_SOURCE_DIR) / "assets";
    return root / "resources";
}

bool ReadFile(const std::filesystem::path& file, std::string& out) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    // An empty file still returns true with `out` empty; only a file that cannot be opened returns
    // false.
    ss << in.rdbuf();
    out = ss.str();
    return true;
}

// Plain names only: no folders, nothing hidden.
bool SafeName(const std::string& name) {
    if (name.empty() || name.front() == '.' || name.size() > 200) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        // The cast matters: isalnum is undefined for the negative values a plain char may hold.
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.';
    });
}

struct Module {
    ResourceRoutesOptions options;

    std::string VersionList() const {
        nlohmann::ordered_json list = {{"InternalResourceVersion", options.internalResourceVersion},
                                       {"Resources", nlohmann::ordered_json::array()}};
        std::vector<std::filesystem::path> files;
        std::error_code ec;
        for (std::filesystem::directory_iterator it(options.folder, ec), end; !ec && it != end; it.increment(ec))
            if (it->is_regular_file() && SafeName(it->path().filename().string())) files.push_back(it->path());
        // Directory order is unspecified; sorting makes the same folder give the same text, and so
        // the same hash, on each call.
        std::sort(files.begin(), files.end());
        for (const auto& f : files) {
            std::string bytes;
            if (!ReadFile(f, bytes)) continue;
            list["Resources"].push_back({{"Name", f.filename().string()},
                                         {"Length", bytes.size()},
                                         {"HashCode", ResourceHash(bytes)}});
        }
        return list.dump();
    }
};

}  // namespace

void RegisterResourceRoutes(BackendServer& server, ResourceRoutesOptions options) {
    if (options.folder.empty()) options.folder = DefaultFolder();
    // Shared because the handlers captured below run after this function has returned.
    auto module = std::make_shared<Module>();
    module->options = std::move(options);

    server.Get(R"(/resources/([A-Za-z]+)/version\.json)", TokenRule::Public, [module](BackendCall& c) {
        std::string list = module->VersionList();
        int32_t hash = ResourceHash(list);
        // The platform only shapes the address: a request for /resources/Android/version.json gets
        // a prefix ending in /resources/Android/files, while all platforms read the same folder.
        std::string prefix = module->options.updatePrefixUri.empty()
                                 ? c.server.BaseUrl() + "/resources/" + c.Match(1) + "/files"
                                 : module->options.updatePrefixUri;
        nlohmann::ordered_json info = {
            {"ForceUpdateGame", module->options.forceUpdateGame},
            {"LatestGameVersion", module->options.latestGameVersion},
            {"InternalGameVersion", 1},
            {"InternalResourceVersion", module->options.internalResourceVersion},
            {"UpdatePrefixUri", prefix},
            {"VersionListLength", list.size()},
            {"VersionListHashCode", hash},
            {"VersionListCompressedLength", list.size()},
            {"VersionListCompressedHashCode", hash},
        };
        c.Raw(200, info.dump(), "application/json");
    });
    server.Get(R"(/resources/([A-Za-z]+)/files/([A-Za-z0-9_.-]+))", TokenRule::Public, [module](BackendCall& c) {
        std::string name = c.Match(2);
        if (name == "versionlist.json") return c.Raw(200, module->VersionList(), "application/json");
        std::string bytes;
        // The route pattern lets a leading dot through, so SafeName is what refuses a name such as
        // "..".
        if (!SafeName(name) || !ReadFile(module->options.folder / name, bytes)) return c.Raw(404, "not found");
        // Changes only the bytes sent; the list is hashed from the file on disk, so the client
        // sees a mismatch.
        if (module->options.tamper) module->options.tamper(name, bytes);
        c.Raw(200, std::move(bytes), "application/octet-stream");
    });
}

}  // namespace servers
