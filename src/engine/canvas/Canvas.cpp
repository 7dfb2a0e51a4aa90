/*
 * Keeps the list of enabled canvases, fits screen-space roots to the screen or camera texture, and
 * runs the UI update at the end of a frame. OnEnable lists a canvas, numbers it and hooks the
 * update into the current app; OnDisable and OnDestroy take it off the list. The update refreshes
 * stale root rectangles, then layout, then syncs the transforms, so layout works from this frame's
 * sizes. Scale, root, camera and sorting canvas are found by walking up the parents on each call
 * and are not cached.
 */
#include "engine/canvas/Canvas.h"

#include <algorithm>
#include <memory>

#include "engine/canvas/CanvasScaler.h"
#include "engine/canvas/FastCast.h"
#include "engine/canvas/Layout.h"
#include "engine/canvas/LayoutGroup.h"
#include "engine/canvas/RectTransform.h"
#include "engine/canvas/Screen.h"
#include "engine/core/App.h"
#include "engine/core/Camera.h"
#include "engine/media/Texture.h"
#include "engine/core/GameObject.h"

namespace engine {

namespace {

// Holds raw pointers, so a canvas must be erased before it dies. Being a function-local static,
// the list exists at first use, whatever the order of static initialization.
std::vector<Canvas*>& Enabled() {
    static std::vector<Canvas*> list;
    return list;
}

std::uint64_t& EnableCounter() {
    static std::uint64_t n = 0;
    return n;
}

// The canvas update runs as the first end-of-frame hook of the app, so it
// comes before any renderer hook whatever order they were added in. The
// hook holds a token; when the app goes away the token dies with it and the
// next app gets its own hook.
std::weak_ptr<int>& HookToken() {
    static std::weak_ptr<int> token;
    return token;
}
App*& HookApp() {
    static App* app = nullptr;
    return app;
}

// Does nothing while the token is alive and belongs to the current app, so the hook goes in once
// per app. The lambda keeps the only lasting reference to the token. Without a current app nothing
// is hooked, and the next canvas to be enabled tries again.
void EnsureFrameHook() {
    App* app = App::Current();
    if (!app) return;
    if (!HookToken().expired() && HookApp() == app) return;
    auto token = std::make_shared<int>(0);
    HookToken() = token;
    HookApp() = app;
    app->endOfFrameHooks.insert(app->endOfFrameHooks.begin(), [token] { Canvas::ForceUpdateCanvases(); });
}

}  // namespace

void Canvas::set_renderMode(RenderMode mode) {
    renderMode_ = mode;
    UpdateRootRect();
}

// A nested canvas answers with its root's factor. The test against `this` keeps the call from
// recursing into itself. On a root, an enabled scaler wins over the manual factor.
float Canvas::scaleFactor() const {
    if (!isRootCanvas()) {
        Canvas* root = rootCanvas();
        return root && root != this ? root->scaleFactor() : manualScaleFactor_;
    }
    if (auto* scaler = FindComponent<CanvasScaler>(gameObject()); scaler && scaler->enabled()) return scaler->ComputeScaleFactor();
    return manualScaleFactor_;
}

// Zero, negative and NaN factors all fail the comparison and become 1.
void Canvas::set_scaleFactor(float factor) {
    manualScaleFactor_ = factor > 0 ? factor : 1;
    UpdateRootRect();
}

// Without an enabled scaler on the root the answer is 100, the scaler's own default.
float Canvas::referencePixelsPerUnit() const {
    const Canvas* root = rootCanvas();
    if (!root) root = this;
    if (auto* scaler = FindComponent<CanvasScaler>(root->gameObject()); scaler && scaler->enabled())
        return scaler->referencePixelsPerUnit();
    return 100;
}

// Only enabled canvases above count, so disabling the outer Canvas component turns a nested canvas
// into a root.
bool Canvas::isRootCanvas() const {
    GameObject* go = gameObject();
    if (!go) return true;
    for (GameObject* p = go->parent(); p; p = p->parent())
        if (auto* c = FindComponent<Canvas>(p); c && c->enabled()) return false;
    return true;
}

// The walk goes on past the first canvas it meets, so the last one found is the outermost.
Canvas* Canvas::rootCanvas() const {
    Canvas* root = const_cast<Canvas*>(this);
    GameObject* go = gameObject();
    if (!go) return root;
    for (GameObject* p = go->parent(); p; p = p->parent())
        if (auto* c = FindComponent<Canvas>(p); c && c->enabled()) root = c;
    return root;
}

// Climbs one enabled canvas at a time. With A above B above C, where B overrides sorting, C stops
// at B and does not reach A.
const Canvas* Canvas::sortingCanvas() const {
    const Canvas* c = this;
    while (c && !c->isRootCanvas() && !c->overrideSorting()) {
        GameObject* p = c->gameObject()->parent();
        const Canvas* next = nullptr;
        for (; p; p = p->parent())
            if (auto* pc = FindComponent<Canvas>(p); pc && pc->enabled()) {
                next = pc;
                break;
            }
        if (!next) break;
        c = next;
    }
    return c;
}

RectTransform* Canvas::rectTransform() const { return FastCast<RectTransform>(transform()); }

// Nested and world-space canvases keep the rectangle they have. For a 1920x1080 screen at scale 2
// the size becomes 960x540 units, scaled by 2 and centred at (960, 540), which covers pixels 0 to
// 1920 and 0 to 1080.
void Canvas::UpdateRootRect() {
    GameObject* go = gameObject();
    if (!go || !isRootCanvas() || renderMode_ == RenderMode::WorldSpace) return;
    RectTransform* rt = EnsureRectTransform(go);
    float scale = scaleFactor();
    // Written as a negated test so that NaN is caught too; the size is divided by this value
    // below.
    if (!(scale > 0)) scale = 1;
    float w = static_cast<float>(Screen::width());
    float h = static_cast<float>(Screen::height());
    if (Camera* camera = targetCamera()) {
        w = static_cast<float>(std::max(1, camera->targetTexture->Width()));
        h = static_cast<float>(std::max(1, camera->targetTexture->Height()));
    }
    appliedSize_ = {w, h};
    rt->localEulerAngles = Vec3();
    rt->localScale = Vec3(scale, scale, 1);
    // Both anchors sit on one point, so sizeDelta is the whole size and not an addition to the
    // parent's.
    rt->SetAnchors({0, 0}, {0, 0});
    rt->set_pivot({0.5f, 0.5f});
    rt->set_sizeDelta({w / scale, h / scale});
    rt->set_anchoredPosition({w / 2, h / 2});
    // Remembered with the size and scale so that ForceUpdateCanvases can tell when the rectangle
    // is out of date.
    appliedScreenRevision_ = Screen::revision();
    appliedScale_ = scale;
}

void Canvas::Awake() { EnsureRectTransform(gameObject()); }

void Canvas::OnEnable() {
    // Enabling again gives a new serial, so a canvas switched off and on moves behind its equals
    // in sorting order and draws over them.
    enableSerial_ = ++EnableCounter();
    auto& list = Enabled();
    if (std::find(list.begin(), list.end(), this) == list.end()) list.push_back(this);
    EnsureFrameHook();
    UpdateRootRect();
}

void Canvas::OnDisable() { std::erase(Enabled(), this); }

void Canvas::OnDestroy() { std::erase(Enabled(), this); }

// The serial and the applied values stay at their defaults, so the copy gets its own when it is
// enabled and placed.
std::unique_ptr<Component> Canvas::Clone() const {
    auto c = std::make_unique<Canvas>();
    c->renderMode_ = renderMode_;
    c->sortingOrder_ = sortingOrder_;
    c->overrideSorting_ = overrideSorting_;
    c->manualScaleFactor_ = manualScaleFactor_;
    c->pixelPerfect = pixelPerfect;
    c->worldCamera = worldCamera;
    return c;
}

std::vector<Canvas*> Canvas::ActiveCanvases() {
    std::vector<Canvas*> out;
    for (Canvas* c : Enabled())
        if (c->isActiveAndEnabled()) out.push_back(c);
    return out;
}

// The root's mode and camera decide, also for nested canvases. A camera without a target texture
// gives null, which puts the canvas on the screen.
Camera* Canvas::targetCamera() const {
    const Canvas* root = rootCanvas();
    if (!root || root->renderMode_ != RenderMode::ScreenSpaceCamera) return nullptr;
    Camera* camera = root->worldCamera.Get();
    return camera && camera->targetTexture ? camera : nullptr;
}

std::vector<Canvas*> Canvas::RootCanvasesInDrawOrder(const Camera* target) {
    std::vector<Canvas*> out;
    for (Canvas* c : Enabled())
        if (c->isActiveAndEnabled() && c->isRootCanvas() && c->targetCamera() == target) out.push_back(c);
    std::stable_sort(out.begin(), out.end(), [](Canvas* a, Canvas* b) {
        if (a->sortingOrder() != b->sortingOrder()) return a->sortingOrder() < b->sortingOrder();
        return a->enableSerial() < b->enableSerial();
    });
    return out;
}

void Canvas::ForceUpdateCanvases() {
    // Canvases on the screen and those drawn into camera textures alike.
    std::vector<Canvas*> roots;
    for (Canvas* c : Enabled())
        if (c->isActiveAndEnabled() && c->isRootCanvas()) roots.push_back(c);
    for (Canvas* c : roots) {
        float scale = c->scaleFactor();
        // The scale is compared as well as the screen revision, because scaler settings can change
        // it while the screen stays the same.
        bool stale = c->appliedScreenRevision_ != Screen::revision() || c->appliedScale_ != scale;
        if (Camera* camera = c->targetCamera())
            stale = stale || c->appliedSize_.x != static_cast<float>(camera->targetTexture->Width()) ||
                    c->appliedSize_.y != static_cast<float>(camera->targetTexture->Height());
        if (stale) c->UpdateRootRect();
    }
    LayoutGroup::CheckAllForChildChanges();
    LayoutRebuilder::RebuildPending();
    for (Canvas* c : roots)
        if (auto* rt = c->rectTransform()) rt->SyncTree();
}

}  // namespace engine
