#include "pose/capture/Bootstrap.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "pose/capture/ImageSource.h"

namespace Morvexa {

void Bootstrap::Start() {
    // The template root is the topmost object above the bootstrap that holds
    // a source; a bootstrap placed alone in the scene uses the scene's.
    ImageSource* source = nullptr;
    for (engine::GameObject* g = gameObject(); g && !source; g = g->parent())
        source = g->GetComponentInChildren<ImageSource>(true);
    if (!source) source = engine::GameObject::FindObjectOfType<ImageSource>(true);
    if (!source) engine::Log::Error("pose bootstrap: no image source found", "pose");
    ImageSourceProvider::Initialize(source);
    isFinished_ = true;
}

}  // namespace Morvexa
