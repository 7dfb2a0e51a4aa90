#pragma once

#include <optional>
#include <string>

// The login page's configured values (asset "config/login.json"): the demo
// number of area "886" that is replaced by one configured account of area
// "86", and the 8-digit code that unlocks the area selector. A value that is
// missing or out of shape turns its feature off: no alias, or a selector
// that stays locked.
struct LoginConfig {
    struct Alias {
        std::string number;       // area "886": 10 digits beginning "09"
        std::string accountArea;  // "86"
        std::string accountNumber;  // 11 digits
    };
    std::optional<Alias> demo;
    std::optional<std::string> unlockCode;

    static constexpr const char* AssetPath = "config/login.json";

    // Read from the asset folder on first use.
    static const LoginConfig& Get();
    // Reads the asset's JSON text (tests give theirs).
    static LoginConfig FromJson(const std::string& text);
    // Tests replace the values; none goes back to the asset's.
    static void Override(std::optional<LoginConfig> config);
};
