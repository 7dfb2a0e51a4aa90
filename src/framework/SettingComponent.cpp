/*
 * Opens the key-value store when the component wakes and writes pending changes back on Save, at
 * quit and on destruction. JSON objects share the store with plain values, as strings.
 */
#include "framework/SettingComponent.h"

#include "engine/core/Log.h"

namespace fw {

void SettingComponent::Awake() {
    FrameworkComponent::Awake();
    auto status = store_.OpenInDataFolder(fileName_);
    // Set even when opening failed: it records only that Awake ran, so OnDestroy does not save a
    // store that was never opened.
    opened_ = true;
    if (!status) engine::Log::Warning("settings could not be read: " + status.Error(), "framework");
}

std::optional<nlohmann::json> SettingComponent::GetObject(std::string_view key) const {
    if (!store_.HasKey(key)) return std::nullopt;
    auto text = store_.GetString(key);
    // The false argument turns parse exceptions off; malformed text comes back as a discarded
    // value.
    auto j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded()) return std::nullopt;
    return j;
}

void SettingComponent::SetObject(std::string_view key, const nlohmann::json& value) {
    store_.SetString(key, value.dump());
}

bool SettingComponent::Save() {
    auto status = store_.Save();
    if (!status) engine::Log::Error("settings could not be saved: " + status.Error(), "framework");
    return status.Ok();
}

void SettingComponent::OnApplicationQuit() { Save(); }

void SettingComponent::OnDestroy() {
    if (opened_ && store_.HasUnsavedChanges()) Save();
    FrameworkComponent::OnDestroy();
}

}  // namespace fw
