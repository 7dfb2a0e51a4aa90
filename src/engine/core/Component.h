#pragma once

#include <memory>

#include "engine/core/Object.h"
#include "engine/core/Routine.h"

namespace engine {

class GameObject;
class Transform;

// A behaviour attached to a game object, with the engine lifecycle:
// Awake (once, when the object is first active), OnEnable/OnDisable (each
// time it becomes enabled and active / stops being so), Start (once, before
// its first Update), Update, LateUpdate, OnDestroy, and the application
// hooks. Override what you need; all are empty.
class Component : public Object {
public:
    Component() = default;
    ~Component() override;

    GameObject* gameObject() const { return gameObject_; }
    Transform* transform() const;

    bool enabled() const { return enabled_; }
    void set_enabled(bool value);
    // Enabled and on an object that is active in the hierarchy.
    bool isActiveAndEnabled() const;

    // Routines run on this component stop when its object is deactivated or
    // destroyed; disabling the component alone does not stop them.
    RoutineHandle StartCoroutine(Routine routine);
    void StopCoroutine(const RoutineHandle& handle);
    void StopAllCoroutines();

    template <class T>
    T* GetComponent() const;
    template <class T>
    T* AddComponent();

    // A copy for cloning an object that was not built from a template;
    // components that do not override it are left out of the clone.
    virtual std::unique_ptr<Component> Clone() const { return nullptr; }

    // Lifecycle hooks.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationFocus(bool /*focus*/) {}
    virtual void OnApplicationPause(bool /*pause*/) {}
    virtual void OnApplicationQuit() {}

    // Internal lifecycle flags, kept by the engine.
    bool awokenFlag() const { return awoken_; }
    void markAwoken() { awoken_ = true; }
    bool enabledCalledFlag() const { return enabledCalled_; }
    void setEnabledCalled(bool v) { enabledCalled_ = v; }
    bool startedFlag() const { return started_; }
    void markStarted() { started_ = true; }

private:
    friend class GameObject;
    friend class App;
    GameObject* gameObject_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enabledCalled_ = false;  // OnEnable ran and OnDisable has not yet
};

}  // namespace engine

#include "engine/core/GameObject.h"

namespace engine {
template <class T>
T* Component::GetComponent() const {
    return gameObject_ ? gameObject_->GetComponent<T>() : nullptr;
}
template <class T>
T* Component::AddComponent() {
    return gameObject_ ? gameObject_->AddComponent<T>() : nullptr;
}
}  // namespace engine
