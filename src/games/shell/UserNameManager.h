#pragma once

#include <functional>
#include <string>

#include "engine/canvas/InputField.h"
#include "engine/core/Component.h"

// The player's name in the games: the signed-in user's nickname, read anew
// each time. The behaviour shows it in its input field when made.
class UserNameManager : public engine::Component {
public:
    engine::Weak<engine::InputField> inputField;

    static std::string UserName();
    // Where the name comes from when no user data is published (tests).
    static inline std::function<std::string()> NameSource;

    void Start() override;
};
