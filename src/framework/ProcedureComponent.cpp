#include "framework/ProcedureComponent.h"

#include "engine/core/App.h"
#include "engine/core/Log.h"

namespace fw {

ProcedureComponent::~ProcedureComponent() = default;

void ProcedureComponent::Start() {
    if (procedures_.empty()) return;  // a scene without procedures
    if (!entrance_) {
        engine::Log::Error("Entrance procedure is invalid.", "framework");
        return;
    }
    // The entrance is entered at the end of the first frame, once every
    // component of the scene has started (the application root publishes
    // them in its Start).
    StartCoroutine([](engine::Weak<ProcedureComponent> self) -> engine::Routine {
        co_await engine::WaitEndOfFrame();
        if (auto* me = self.Get(); me && !me->owner_.IsDestroyed()) me->owner_.Start(me->entrance_);
    }(this));
}

void ProcedureComponent::Update() {
    auto* app = engine::App::Current();
    float dt = app ? app->time().deltaTime : 0;
    float real = app ? app->time().unscaledDeltaTime : 0;
    owner_.Update(dt, real);
}

void ProcedureComponent::Shutdown() { owner_.Shutdown(); }

void ProcedureComponent::OnDestroy() {
    owner_.Shutdown();
    FrameworkComponent::OnDestroy();
}

}  // namespace fw
