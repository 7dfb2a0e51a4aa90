/*
 * Builds the framework's object tree: one root with a child object for each component. Creation
 * order matters, as the bus has to update ahead of the components that fire events. The tree is
 * put together inside one activation batch when an application is running, and without one
 * otherwise.
 */
#include "framework/Framework.h"

#include "engine/core/App.h"
#include "framework/BaseComponent.h"
#include "framework/DataNodeComponent.h"
#include "framework/EventComponent.h"
#include "framework/ProcedureComponent.h"
#include "framework/ResourceComponent.h"
#include "framework/SettingComponent.h"
#include "framework/UIComponent.h"
#include "framework/WebRequestComponent.h"

namespace fw {

engine::GameObject* BuildFramework(const FrameworkOptions& options) {
    auto* app = engine::App::Current();
    if (app) app->BeginActivationBatch();
    engine::GameObject* root = engine::GameObject::Create(options.rootName);
    engine::GameObject::Create("Base", root)->AddComponent<BaseComponent>();
    // The event bus updates before the procedures and the UI, so events fired
    // during a frame reach their handlers at the start of the next one.
    engine::GameObject::Create("Event", root)->AddComponent<EventComponent>();
    engine::GameObject::Create("Data Node", root)->AddComponent<DataNodeComponent>();
    engine::GameObject::Create("Setting", root)->AddComponent<SettingComponent>()->SetFileName(options.settingsFile);
    engine::GameObject::Create("Resource", root)->AddComponent<ResourceComponent>();
    engine::GameObject::Create("Web Request", root)->AddComponent<WebRequestComponent>();
    engine::GameObject::Create("Procedure", root)->AddComponent<ProcedureComponent>();
    engine::GameObject* uiObject = engine::GameObject::Create("UI", root);
    // A caller's hook replaces the default UIComponent entirely, so it has to add its own
    // component to the object.
    if (options.addUIComponent) options.addUIComponent(*uiObject);
    else uiObject->AddComponent<UIComponent>();
    if (app) app->EndActivationBatch();
    // The root is created without a parent, so the climb in BaseComponent::Shutdown ends at it
    // unless the caller attaches it elsewhere.
    return root;
}

}  // namespace fw
