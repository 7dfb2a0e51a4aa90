/*
 * Searches the cameras anew on each call, so no camera pointer is kept here.
 */
#include "engine/core/Camera.h"

#include "engine/core/GameObject.h"

namespace engine {

Camera* Camera::main() {
    for (Camera* c : GameObject::FindObjectsOfType<Camera>())
        if (c->isMain && c->isActiveAndEnabled()) return c;
    return nullptr;
}

}  // namespace engine
