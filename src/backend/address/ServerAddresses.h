#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backend/records/JsonBinding.h"

namespace backend {

// One address entry of the server address asset.
struct MorvexaWebAPIAddr {
    static constexpr const char* kTypeName = "MorvexaWebAPIAddr";

    bool IsEnable = false;         // this is the entry to use
    std::string Name;              // a label, read by nothing
    std::string ServeAddress;      // scheme, host and port, no trailing "/"
    std::string WebSocketAddress;  // the push socket

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("IsEnable", self.IsEnable);
        v("Name", self.Name);
        v("ServeAddress", self.ServeAddress);
        v("WebSocketAddress", self.WebSocketAddress);
    }
};

// The server address asset (assets/config/server_address.json).
struct MorvexaWebAPISetting {
    static constexpr const char* kTypeName = "MorvexaWebAPISetting";
    // Asset path below the asset folder.
    static constexpr const char* kAssetPath = "config/server_address.json";

    int SelectedAddr = 0;  // kept in the asset; no code reads it
    std::vector<MorvexaWebAPIAddr> Addrs;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("SelectedAddr", self.SelectedAddr);
        v("Addrs", self.Addrs);
    }

    // None when the asset is absent or holds no entry; else the first entry
    // whose IsEnable is set; else the first entry.
    static const MorvexaWebAPIAddr* GetUsedAddr(const MorvexaWebAPISetting* asset);

    // Reads the asset file. None, with `error` set, when the file is missing,
    // not JSON, or holds no address entry.
    static std::optional<MorvexaWebAPISetting> Load(const std::string& path, std::string& error);
};

// The chosen server address and the cache of full endpoint URLs. The asset
// is read at the first lookup (or by Load), the entry chosen then holds for
// the life of the object, and the first URL built for a path is kept.
// Thread-safe.
class ServerAddresses {
public:
    // `assetFile` is the path of the address asset file.
    explicit ServerAddresses(std::string assetFile);

    // The process-wide instance. Its file is $MORVEXA_SERVER_ADDRESS_FILE
    // when set (the stand-in servers' runner writes one), else
    // config/server_address.json under the asset folder ($MORVEXA_ASSETS,
    // else the source tree's assets/).
    static ServerAddresses& Default();
    static std::string DefaultAssetFile();

    // Loads the asset and chooses the entry, if not done yet. Call it at
    // start-up: false, with LastError(), when the asset is missing, broken or
    // holds no entry; later lookups then give none.
    bool Load();
    std::string LastError() const;

    // The chosen entry; none when the asset could not be loaded.
    std::optional<MorvexaWebAPIAddr> GetMorvexaWepApiAddr();

    // Reads the asset again and, when `index` names an entry, makes that
    // entry the only enabled one in the loaded copy. The chosen entry and the
    // URL cache stay as they are, so it matters only before the first lookup.
    void SetWebAddrIndex(int index);

    // Fields of the chosen entry; empty without one.
    std::string ServeAddress();
    std::string WebSocketAddress();

    // The full URL of `api` (a path starting with "/"): served from the
    // cache, else the chosen entry's ServeAddress followed by the path,
    // cached. None when no entry could be chosen (nothing is cached then).
    std::optional<std::string> SplicingServeAddressFullApiURL(std::string_view api);

private:
    bool EnsureLoadedLocked();

    std::string assetFile_;
    mutable std::mutex mutex_;
    bool tried_ = false;
    std::optional<MorvexaWebAPISetting> addrSetting_;  // the loaded asset
    std::optional<MorvexaWebAPIAddr> addr_;            // the chosen entry
    std::string error_;
    std::map<std::string, std::string, std::less<>> cacheFullApiURL_;
};

}  // namespace backend
