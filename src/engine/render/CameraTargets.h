#pragma once

namespace engine {

class App;
class Camera;

// Draws cameras' target textures: every active camera with a target
// texture gets the canvases bound to it painted into that texture, over its
// background colour, at the end of each frame after the canvas update.
class CameraTargets {
public:
    // Once per app; later calls for the same app do nothing.
    static void Install(App& app);
    // Paints one camera's target now (the canvases as they are).
    static void Render(Camera& camera);
};

}  // namespace engine
