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
// Inside a scene builder the components have not woken yet (so the registry
// does not list them): find them under the returned root instead.
engine::GameObject* BuildFramework(const FrameworkOptions& options = {});

template <class T>
T* FindFrameworkComponent(engine::GameObject* root) {
    return root ? root->GetComponentInChildren<T>(true) : nullptr;
}

}  // namespace fw
