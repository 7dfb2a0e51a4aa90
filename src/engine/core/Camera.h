#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

// A scene camera. The renderer clears with the main camera's background
// colour; pages change it (black behind the camera picture).
class Camera : public Component {
public:
    Color backgroundColor = Color::FromBytes(36, 42, 56);
    bool isMain = true;
    // Drawing order among cameras: a camera of higher depth draws later,
    // over the ones below it.
    float depth = 0;

    // The first active main camera of the loaded scenes, or null.
    static Camera* main();
};

}  // namespace engine
