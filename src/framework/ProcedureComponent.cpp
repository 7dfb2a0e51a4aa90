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
    owner_.Start(entrance_);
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
