/*
 * Reads the JSON text asset at m_BuildInfoTextAsset into a fresh BuildInfo and puts it in place
 * only once parsing has succeeded, so GetBuildInfo never shows a half-filled record.
 */
#include "shell/BuiltinDataComponent.h"

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/io/Resources.h"

void BuiltinDataComponent::InitBuildInfo() {
    engine::Resources resources;
    auto text = resources.LoadText(m_BuildInfoTextAsset);
    if (!text.Ok() || text.Value().empty()) return;
    // With exceptions turned off, malformed text gives a discarded value, which is not an object
    // either, so the check below catches both cases.
    auto j = nlohmann::json::parse(text.Value(), nullptr, false);
    if (!j.is_object()) {
        engine::Log::Error("build information is not a JSON object: " + m_BuildInfoTextAsset);
        return;
    }
    auto info = std::make_unique<BuildInfo>();
    // A missing key or a non-string value leaves the field empty.
    auto str = [&](const char* key, std::string& out) {
        if (auto it = j.find(key); it != j.end() && it->is_string()) out = it->get<std::string>();
    };
    str("GameVersion", info->GameVersion);
    if (auto it = j.find("InternalGameVersion"); it != j.end() && it->is_number_integer())
        info->InternalGameVersion = it->get<int>();
    str("CheckVersionUrl", info->CheckVersionUrl);
    str("WindowsAppUrl", info->WindowsAppUrl);
    str("MacOSAppUrl", info->MacOSAppUrl);
    str("IOSAppUrl", info->IOSAppUrl);
    str("AndroidAppUrl", info->AndroidAppUrl);
    engine::Log::Info("BuildInfoText: " + text.Value());
    engine::Log::Info("InternalGameVersion: " + std::to_string(info->InternalGameVersion));
    engine::Log::Info("CheckVersionUrl: " + info->CheckVersionUrl);
    engine::Log::Info("GameVersion: " + info->GameVersion);
    // This frees the previous record, so pointers taken earlier from GetBuildInfo end here.
    m_BuildInfo = std::move(info);
}
