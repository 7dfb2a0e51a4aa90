/*
 * Renders cameras that have a target texture into its pixels in software, from an end-of-frame
 * hook that selects the cameras and hands each to Render.
 */
#include "engine/render/CameraTargets.h"

#include <memory>

#include "engine/core/App.h"
#include "engine/core/Camera.h"
#include "engine/core/GameObject.h"
#include "engine/media/Texture.h"
#include "engine/render/CanvasPainter.h"
#include "engine/render/SoftRaster.h"

namespace engine {

namespace {
CanvasPainter& Painter() {
    static CanvasPainter painter;
    return painter;
}
}  // namespace

void CameraTargets::Render(Camera& camera) {
    Texture* target = camera.targetTexture.get();
    if (!target || target->Empty()) return;
    auto& pixels = target->MutablePixels();
    // The last argument is the row length in bytes, at four bytes per pixel.
    SoftRaster raster(pixels.data(), target->Width(), target->Height(), target->Width() * 4);
    Painter().Paint(raster, camera.backgroundColor, &camera);
}

void CameraTargets::Install(App& app) {
    static std::uint64_t installedFor = 0;
    // Adds the hook once per app generation; repeated calls would otherwise draw each camera
    // several times.
    if (installedFor == app.Generation()) return;
    installedFor = app.Generation();
    // After the canvas update, which the canvases put first among the
    // end-of-frame hooks.
    app.endOfFrameHooks.push_back([] {
        for (Camera* camera : GameObject::FindObjectsOfType<Camera>()) {
            if (!camera->targetTexture || !camera->isActiveAndEnabled()) continue;
            if (camera->renderOnRequest && !camera->renderRequested) continue;
            // Cleared before drawing, so a request made during Render holds for the next frame.
            camera->renderRequested = false;
            Render(*camera);
        }
    });
}

}  // namespace engine
