#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

#include <memory>

namespace engine {

class Texture;

// A scene camera. The renderer clears with the main camera's background
// colour; pages change it (black behind the camera picture). A camera with
// a target texture draws the canvases bound to it (camera mode, this
// camera as their world camera) into that texture at the end of every frame
// it is active, and never into the window; pointer events never reach them.
class Camera : public Component {
public:
    Color backgroundColor = Color::FromBytes(36, 42, 56);
    bool isMain = true;
    std::shared_ptr<Texture> targetTexture;
    // With this set the target is drawn only at the end of frames in which
    // renderRequested was set (it is cleared then): a consumer that needs
    // fewer pictures than frames (a 30 fps recording at 60 Hz) asks for each.
    bool renderOnRequest = false;
    bool renderRequested = false;
    // Drawing order among cameras: a camera of higher depth draws later,
    // over the ones below it.
    float depth = 0;

    // The first active main camera of the loaded scenes, or null.
    static Camera* main();
};

}  // namespace engine
