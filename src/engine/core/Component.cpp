/*
 * Carries out the enable switch and ties a component's routines to the current App's scheduler.
 * set_enabled and the activation code in GameObject share the enabledCalled_ flag, which makes
 * OnEnable and OnDisable alternate. Without an App the routine calls do nothing, and
 * StartCoroutine returns an empty handle.
 */
#include "engine/core/Component.h"

#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"

namespace engine {

Component::~Component() = default;

Transform* Component::transform() const { return gameObject_ ? gameObject_->transform() : nullptr; }

bool Component::isActiveAndEnabled() const {
    return enabled_ && gameObject_ && gameObject_->activeInHierarchy() && !IsDestroyPending();
}

void Component::set_enabled(bool value) {
    if (enabled_ == value) return;
    enabled_ = value;
    // Before Awake or on an inactive object only the value is stored; activation reads it later.
    if (!awoken_ || !gameObject_ || !gameObject_->activeInHierarchy()) return;
    if (value && !enabledCalled_) {
        enabledCalled_ = true;
        OnEnable();
    } else if (!value && enabledCalled_) {
        enabledCalled_ = false;
        OnDisable();
    }
}

RoutineHandle Component::StartCoroutine(Routine routine) {
    App* app = App::Current();
    if (!app) return {};
    // Only the object's state counts here: a disabled component may still start routines.
    if (!gameObject_ || !gameObject_->activeInHierarchy()) {
        Log::Error("Coroutine couldn't be started because the game object '" + name() + "' is inactive");
        return {};
    }
    return app->Routines().Start(std::move(routine), this);
}

void Component::StopCoroutine(const RoutineHandle& handle) {
    if (App* app = App::Current()) app->Routines().Stop(handle);
}

void Component::StopAllCoroutines() {
    if (App* app = App::Current()) app->Routines().StopAllOwnedBy(this);
}

}  // namespace engine
