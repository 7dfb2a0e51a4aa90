#pragma once

// Header-only (link shell): the framework as the app's pages need it, with
// the app's UI component, the page stack, a camera and the "UI" group.

#include "engine/core/Camera.h"
#include "engine/core/GameObject.h"
#include "framework/Framework.h"
#include "shell/MorvexaUIComponent.h"
#include "shell/UIStack.h"

namespace testing_support {

// Builds the framework, the page stack and a camera; the caller steps once
// and publishes GameEntry, then adds the group.
inline void BuildPageFramework() {
    fw::FrameworkOptions options;
    options.addUIComponent = [](engine::GameObject& go) -> fw::UIComponent* {
        return go.AddComponent<MorvexaUIComponent>();
    };
    fw::BuildFramework(options);
    engine::GameObject::Create("UIStack")->AddComponent<UIStack>();
    engine::GameObject::Create("Main Camera")->AddComponent<engine::Camera>();
}

}  // namespace testing_support
