/*
 * Picks one server entry from a JSON asset and builds full endpoint URLs from it. The first lookup
 * or Load runs EnsureLoadedLocked, which copies the chosen entry into addr_; the getters and the
 * URL builder then read that copy. SetWebAddrIndex prepares the asset this step will choose from.
 * One mutex guards the shared state, and the public methods take it before they call the Locked
 * helper.
 */
#include "backend/address/ServerAddresses.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "engine/core/Log.h"

namespace backend {

// The pointer leads into the asset's own Addrs, so it holds only while that vector is unchanged.
// With IsEnable flags false, true, true the second entry wins.
const MorvexaWebAPIAddr* MorvexaWebAPISetting::GetUsedAddr(const MorvexaWebAPISetting* asset) {
    if (!asset || asset->Addrs.empty()) return nullptr;
    for (const auto& a : asset->Addrs)
        if (a.IsEnable) return &a;
    return &asset->Addrs.front();
}

std::optional<MorvexaWebAPISetting> MorvexaWebAPISetting::Load(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "server address asset not found: " + path;
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    std::string why;
    auto setting = ParseRecord<MorvexaWebAPISetting>(text.str(), JsonReader::Engine, &why);
    if (!setting) {
        error = "server address asset " + path + " is unreadable: " + why;
        return std::nullopt;
    }
    if (setting->Addrs.empty()) {
        error = "server address asset " + path + " holds no address entry";
        return std::nullopt;
    }
    return setting;
}

ServerAddresses::ServerAddresses(std::string assetFile) : assetFile_(std::move(assetFile)) {}

std::string ServerAddresses::DefaultAssetFile() {
    if (const char* file = std::getenv("MORVEXA_SERVER_ADDRESS_FILE"); file && *file) return file;
    std::string assets;
    if (const char* dir = std::getenv("MORVEXA_ASSETS"); dir && *dir) assets = dir;
    else assets = std::string(MORVEXA_SOURCE_DIR) + "/assets";
    return assets + "/" + MorvexaWebAPISetting::kAssetPath;
}

ServerAddresses& ServerAddresses::Default() {
    static ServerAddresses instance(DefaultAssetFile());
    return instance;
}

bool ServerAddresses::EnsureLoadedLocked() {
    if (tried_) return addr_.has_value();
    // Set before the attempt, so a failed load is not retried: later calls return false without
    // reading the file or logging again.
    tried_ = true;
    // An asset already put here by SetWebAddrIndex is kept, with its changed flags, instead of
    // being read again.
    if (!addrSetting_) addrSetting_ = MorvexaWebAPISetting::Load(assetFile_, error_);
    if (const MorvexaWebAPIAddr* used = MorvexaWebAPISetting::GetUsedAddr(addrSetting_ ? &*addrSetting_ : nullptr)) {
        addr_ = *used;
        return true;
    }
    engine::Log::Error(error_, "backend");
    return false;
}

bool ServerAddresses::Load() {
    std::lock_guard lock(mutex_);
    return EnsureLoadedLocked();
}

std::string ServerAddresses::LastError() const {
    std::lock_guard lock(mutex_);
    return error_;
}

std::optional<MorvexaWebAPIAddr> ServerAddresses::GetMorvexaWepApiAddr() {
    std::lock_guard lock(mutex_);
    EnsureLoadedLocked();
    return addr_;
}

void ServerAddresses::SetWebAddrIndex(int index) {
    std::lock_guard lock(mutex_);
    std::string error;
    // Loaded into a local first, so a failed reload leaves the previous asset and LastError() as
    // they were.
    auto reloaded = MorvexaWebAPISetting::Load(assetFile_, error);
    if (!reloaded) {
        engine::Log::Warning(error, "backend");
        return;
    }
    addrSetting_ = std::move(reloaded);
    // An index outside the list, such as 2 with two entries, keeps the fresh copy with the flags
    // from the file.
    if (index < 0 || index >= static_cast<int>(addrSetting_->Addrs.size())) return;
    for (auto& a : addrSetting_->Addrs) a.IsEnable = false;
    addrSetting_->Addrs[static_cast<size_t>(index)].IsEnable = true;
}

std::string ServerAddresses::ServeAddress() {
    auto a = GetMorvexaWepApiAddr();
    return a ? a->ServeAddress : std::string();
}

std::string ServerAddresses::WebSocketAddress() {
    auto a = GetMorvexaWepApiAddr();
    return a ? a->WebSocketAddress : std::string();
}

std::optional<std::string> ServerAddresses::SplicingServeAddressFullApiURL(std::string_view api) {
    std::lock_guard lock(mutex_);
    if (auto it = cacheFullApiURL_.find(api); it != cacheFullApiURL_.end()) return it->second;
    // The mutex is already held and std::mutex is not recursive, so Load() cannot be called here.
    if (!EnsureLoadedLocked()) return std::nullopt;
    std::string url = addr_->ServeAddress + std::string(api);
    cacheFullApiURL_.emplace(std::string(api), url);
    return url;
}

}  // namespace backend
