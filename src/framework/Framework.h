#pragma once

#include <string>

#include "engine/core/GameObject.h"

namespace fw {

struct FrameworkOptions {
    std::string rootName = "GameFramework";
    std::string settingsFile = "settings.db";
};

// Builds the framework's root object with every framework component (base,
// event, data node, setting, procedure, UI, resource, web request), each on
// its own child object, in the active scene. Scene builders call it and then
// configure the procedures and UI groups before the first frame.
engine::GameObject* BuildFramework(const FrameworkOptions& options = {});

}  // namespace fw
