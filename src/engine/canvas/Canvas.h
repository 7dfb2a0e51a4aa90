#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Math.h"

namespace engine {

class RectTransform;
class CanvasScaler;
class Camera;

enum class RenderMode { ScreenSpaceOverlay, ScreenSpaceCamera, WorldSpace };

// The root of a UI tree. A root canvas in a screen-space mode covers the
// whole screen: its rectangle is the screen size divided by the scale factor
// (from a CanvasScaler on the same object), placed so that world space is
// screen pixels. Canvases draw in ascending sortingOrder; a nested canvas
// draws with its parent's order unless overrideSorting is set. Camera mode
// is drawn like the overlay (there is one screen and no 3D scene).
class Canvas : public Component {
public:
    RenderMode renderMode() const { return renderMode_; }
    void set_renderMode(RenderMode mode);
    int sortingOrder() const { return sortingOrder_; }
    void set_sortingOrder(int order) { sortingOrder_ = order; }
    bool overrideSorting() const { return overrideSorting_; }
    void set_overrideSorting(bool value) { overrideSorting_ = value; }
    bool pixelPerfect = false;
    // The camera of the camera mode. When it has a target texture the
    // canvas is laid out for the texture's size and drawn only into it.
    Weak<Camera> worldCamera;
    // That camera, when this canvas's root draws into a camera's target
    // texture; null for canvases on the screen.
    Camera* targetCamera() const;

    // Canvas units to screen pixels (1 without a scaler).
    float scaleFactor() const;
    // Only used when no CanvasScaler drives it.
    void set_scaleFactor(float factor);
    float referencePixelsPerUnit() const;

    bool isRootCanvas() const;
    // The outermost canvas above (or this one).
    Canvas* rootCanvas() const;
    // The canvas whose sorting order this one draws with (itself when it is
    // a root or overrides sorting).
    const Canvas* sortingCanvas() const;
    RectTransform* rectTransform() const;

    // Re-lays out every enabled canvas: root rectangles after screen or
    // scaler changes, then pending layout rebuilds. Runs once per frame at
    // the end of the frame, before drawing; call it to see the result now.
    static void ForceUpdateCanvases();
    // Enabled canvases of every loaded scene, root canvases and nested ones.
    static std::vector<Canvas*> ActiveCanvases();
    // Root canvases ordered for drawing: ascending sorting order, then the
    // order they were enabled in. Only those drawn into `target`'s texture,
    // or with null (the default) only those on the screen.
    static std::vector<Canvas*> RootCanvasesInDrawOrder(const Camera* target = nullptr);

    // Places the root rectangle for the current screen and scale factor.
    void UpdateRootRect();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    std::unique_ptr<Component> Clone() const override;

    // Order in which canvases were enabled; ties of sorting order draw in it.
    std::uint64_t enableSerial() const { return enableSerial_; }

private:
    RenderMode renderMode_ = RenderMode::ScreenSpaceOverlay;
    int sortingOrder_ = 0;
    bool overrideSorting_ = false;
    float manualScaleFactor_ = 1;
    std::uint64_t enableSerial_ = 0;
    std::uint64_t appliedScreenRevision_ = 0;
    float appliedScale_ = 0;
    Vec2 appliedSize_{};
};

}  // namespace engine
