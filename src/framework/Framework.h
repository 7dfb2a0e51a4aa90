#pragma once

#include <functional>
#include <string>

#include "engine/core/GameObject.h"

namespace fw {

class UIComponent;

struct FrameworkOptions {
    std::string rootName = "GameFramework";
    std::string settingsFile = "settings.db";
    // Adds the UI component to its object; the app adds its own kind.
    std::function<UIComponent*(engine::GameObject&)> addUIComponent;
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
