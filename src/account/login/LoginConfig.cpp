/*
 * Reads the login page's values from JSON and accepts those of the expected shape; the others stay
 * unset with a warning. Get returns the override if one is set, otherwise the asset's values,
 * parsed once. A failed load hands FromJson an empty text, which ends in the empty configuration.
 */
#include "account/login/LoginConfig.h"

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/io/Resources.h"

namespace {

std::optional<LoginConfig> g_override;

bool Digits(const std::string& s, size_t count) {
    if (s.size() != count) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// A value of another JSON type counts as missing: the number 12345678 gives an empty string and
// fails the digit check, while "12345678" passes.
std::string Text(const nlohmann::json& j, const char* key) {
    auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

LoginConfig LoginConfig::FromJson(const std::string& text) {
    LoginConfig config;
    // With exceptions turned off, malformed text gives a discarded value, which is not an object.
    auto j = nlohmann::json::parse(text, nullptr, false);
    if (!j.is_object()) {
        engine::Log::Warning("login configuration is not a JSON object: no demo alias, area selector locked", "login");
        return config;
    }
    Alias alias{Text(j, "DemoPhoneNumber"), Text(j, "DemoAccountArea"), Text(j, "DemoAccountNumber")};
    // The alias is taken whole or not at all.
    if (Digits(alias.number, 10) && alias.number.starts_with("09") && alias.accountArea == "86" &&
        Digits(alias.accountNumber, 11))
        config.demo = alias;
    else
        engine::Log::Warning("login configuration: the demo alias is missing or out of shape; it is off", "login");
    if (std::string code = Text(j, "AreaUnlockCode"); Digits(code, 8))
        config.unlockCode = code;
    else
        engine::Log::Warning("login configuration: the unlock code is missing or not 8 digits; the area stays locked",
                             "login");
    return config;
}

const LoginConfig& LoginConfig::Get() {
    // This reference points into the override, so do not keep it across a call to Override.
    if (g_override) return *g_override;
    static const LoginConfig fromAsset = [] {
        engine::Resources resources;
        auto text = resources.LoadText(AssetPath);
        return FromJson(text.Ok() ? text.Value() : std::string());
    }();
    return fromAsset;
}

void LoginConfig::Override(std::optional<LoginConfig> config) { g_override = std::move(config); }
