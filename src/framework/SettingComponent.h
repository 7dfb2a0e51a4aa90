#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/io/KeyValueStore.h"
#include "framework/FrameworkComponent.h"

namespace fw {

// The persistent settings store: typed values and JSON objects by key.
// Writes are held until Save (also done at framework shutdown and when the
// application quits); a save is one transaction.
class SettingComponent : public FrameworkComponent {
public:
    // Default file in the data folder; set before the component wakes to
    // use another.
    static constexpr const char* kDefaultFile = "settings.db";
    void SetFileName(std::string name) { fileName_ = std::move(name); }

    bool HasSetting(std::string_view key) const { return store_.HasKey(key); }
    void RemoveSetting(std::string_view key) { store_.DeleteKey(key); }
    void RemoveAllSettings() { store_.DeleteAll(); }

    bool GetBool(std::string_view key, bool fallback = false) const { return store_.GetBool(key, fallback); }
    void SetBool(std::string_view key, bool value) { store_.SetBool(key, value); }
    int GetInt(std::string_view key, int fallback = 0) const { return store_.GetInt(key, fallback); }
    void SetInt(std::string_view key, int value) { store_.SetInt(key, value); }
    float GetFloat(std::string_view key, float fallback = 0) const { return store_.GetFloat(key, fallback); }
    void SetFloat(std::string_view key, float value) { store_.SetFloat(key, value); }
    std::string GetString(std::string_view key, std::string_view fallback = {}) const {
        return store_.GetString(key, fallback);
    }
    void SetString(std::string_view key, std::string_view value) { store_.SetString(key, value); }

    // Objects are kept as JSON text. A stored text that is not JSON gives none.
    std::optional<nlohmann::json> GetObject(std::string_view key) const;
    void SetObject(std::string_view key, const nlohmann::json& value);
    template <class T>
    std::optional<T> GetObjectAs(std::string_view key) const {
        auto j = GetObject(key);
        if (!j) return std::nullopt;
        try {
            return j->get<T>();
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }

    bool Save();
    engine::KeyValueStore& Store() { return store_; }

    void Awake() override;
    void OnApplicationQuit() override;
    void OnDestroy() override;

private:
    std::string fileName_ = kDefaultFile;
    engine::KeyValueStore store_;
    bool opened_ = false;
};

}  // namespace fw
