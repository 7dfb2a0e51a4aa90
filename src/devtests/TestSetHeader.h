#pragma once

// Holds a test login token for trying pages by hand. The token is a
// setting ("DevScenes.TestToken", empty unless a developer stores one), so
// no login is built into the app; nothing reads it and it is never logged.

#include <string>

#include "engine/core/Component.h"

namespace devtests {

class TestSetHeader : public engine::Component {
public:
    static constexpr const char* kSettingKey = "DevScenes.TestToken";

    std::string Token;

    void Awake() override;
};

}  // namespace devtests
