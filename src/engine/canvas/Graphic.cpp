/*
 * Keeps the mesh of a drawable component up to date and decides whether a pointer hits it. The
 * setters only mark things dirty; GetMesh compares the current rectangle and pivot with those of
 * the last build and, when needed, calls Rebuild, which runs OnPopulateMesh and then the mesh
 * effects of the object. The default vertices carry color() but not the tint, so cross-fades can
 * change the tint frame by frame without a rebuild. fadeSerial_ ties each running fade to the call
 * that started it.
 */
#include "engine/canvas/Graphic.h"

#include <cmath>

#include "engine/canvas/Canvas.h"
#include "engine/canvas/CanvasGroup.h"
#include "engine/canvas/FastCast.h"
#include "engine/canvas/Layout.h"
#include "engine/canvas/RectTransform.h"
#include "engine/core/App.h"
#include "engine/core/GameObject.h"

namespace engine {

Graphic::Graphic() = default;
Graphic::~Graphic() = default;

RectTransform* Graphic::rectTransform() const { return FastCast<RectTransform>(transform()); }

// A disabled canvas is passed over and the search goes on with the parent.
Canvas* Graphic::canvas() const {
    GameObject* go = gameObject();
    for (GameObject* g = go; g; g = g->parent())
        if (auto* c = FindComponent<Canvas>(g); c && c->enabled()) return c;
    return nullptr;
}

void Graphic::set_color(Color color) {
    if (color_ == color) return;
    color_ = color;
    SetVerticesDirty();
}

void Graphic::SetAllDirty() {
    SetLayoutDirty();
    SetVerticesDirty();
    SetMaterialDirty();
}

void Graphic::SetVerticesDirty() { verticesDirty_ = true; }

void Graphic::SetLayoutDirty() {
    if (RectTransform* rt = rectTransform()) LayoutRebuilder::MarkLayoutForRebuild(rt);
}

// Rounds the edges rather than the size, so rectangles that share an edge still meet. At a scale
// of 1.5 an edge at 10.2 becomes 15.3 pixels, rounds to 15 and comes back as 10.
Rect Graphic::GetPixelAdjustedRect() const {
    RectTransform* rt = rectTransform();
    if (!rt) return {};
    Rect r = rt->rect();
    Canvas* c = canvas();
    if (!c || !c->rootCanvas()->pixelPerfect) return r;
    float s = c->scaleFactor();
    if (!(s > 0)) return r;
    auto snap = [s](float v) { return std::round(v * s) / s; };
    float x0 = snap(r.xMin()), y0 = snap(r.yMin()), x1 = snap(r.xMax()), y1 = snap(r.yMax());
    return {x0, y0, x1 - x0, y1 - y0};
}

const Mesh& Graphic::GetMesh() {
    Rect r = GetPixelAdjustedRect();
    RectTransform* rt = rectTransform();
    Vec2 pivot = rt ? rt->pivot() : Vec2();
    if (verticesDirty_ || r != builtRect_ || pivot != builtPivot_ || MeshOutdated()) {
        builtRect_ = r;
        builtPivot_ = pivot;
        Rebuild();
    }
    return mesh_;
}

void Graphic::Rebuild() {
    // Cleared before the mesh is built, so a SetVerticesDirty during the build leads to another
    // rebuild at the next GetMesh.
    verticesDirty_ = false;
    VertexHelper vh;
    OnPopulateMesh(vh);
    if (GameObject* go = gameObject()) {
        for (auto& c : go->components()) {
            auto* effect = FastCast<BaseMeshEffect>(c.get());
            if (effect && effect->isActiveAndEnabled() && !effect->IsDestroyPending()) effect->ModifyMesh(vh);
        }
    }
    vh.FillMesh(mesh_);
    ++meshRevision_;
}

void Graphic::OnPopulateMesh(VertexHelper& vh) {
    vh.Clear();
    Rect r = GetPixelAdjustedRect();
    Color32 c = Color32::FromColor(color_);
    vh.AddVert(Vec3(r.xMin(), r.yMin()), c, Vec2(0, 0));
    vh.AddVert(Vec3(r.xMin(), r.yMax()), c, Vec2(0, 1));
    vh.AddVert(Vec3(r.xMax(), r.yMax()), c, Vec2(1, 1));
    vh.AddVert(Vec3(r.xMax(), r.yMin()), c, Vec2(1, 0));
    vh.AddTriangle(0, 1, 2);
    vh.AddTriangle(2, 3, 0);
}

// Walks from this object towards the root; one refusal ends it. A group with ignoreParentGroups
// set silences only the groups met after it, while filters further up are still asked. A canvas
// with overrideSorting ends the walk, but only once the other components of its object have been
// seen.
bool Graphic::Raycast(Vec2 screenPoint) const {
    bool ignoreParentGroups = false;
    for (GameObject* g = gameObject(); g; g = g->parent()) {
        bool stopAfter = false;
        for (auto& comp : g->components()) {
            Component* c = comp.get();
            if (c->IsDestroyPending()) continue;
            if (auto* canvasComp = FastCast<Canvas>(c); canvasComp && canvasComp->overrideSorting())
                stopAfter = true;
            if (auto* group = FastCast<CanvasGroup>(c)) {
                if (!group->enabled() || ignoreParentGroups) continue;
                if (!group->blocksRaycasts) return false;
                if (group->ignoreParentGroups) ignoreParentGroups = true;
                continue;
            }
            if (auto* filter = FastCast<ICanvasRaycastFilter>(c)) {
                if (!c->isActiveAndEnabled()) continue;
                if (!filter->IsRaycastLocationValid(screenPoint)) return false;
            }
        }
        if (stopAfter) break;
    }
    return true;
}

namespace {
Routine FadeTint(Graphic* g, Color from, Color to, float duration, bool ignoreTimeScale, std::uint64_t serial,
                 const std::uint64_t* current) {
    float elapsed = 0;
    while (elapsed < duration) {
        co_await WaitFrame();
        // A newer CrossFadeColor has raised the serial, so this fade gives way to it.
        if (*current != serial) co_return;
        App* app = App::Current();
        if (!app) co_return;
        elapsed += ignoreTimeScale ? app->time().unscaledDeltaTime : app->time().deltaTime;
        // Clamp01 makes the last step land on `to` when a frame overshoots the duration.
        g->SetTintColor(Color::Lerp(from, to, Clamp01(elapsed / duration)));
    }
}
}  // namespace

void Graphic::CrossFadeColor(Color target, float duration, bool ignoreTimeScale, bool useAlpha, bool useRGB) {
    if (!useRGB && !useAlpha) return;
    Color goal = tint_;
    if (useRGB) {
        goal.r = target.r;
        goal.g = target.g;
        goal.b = target.b;
    }
    if (useAlpha) goal.a = target.a;
    // Raised before the early return, so asking for the present tint also stops a fade that is
    // running.
    ++fadeSerial_;
    if (goal == tint_) return;
    if (duration <= 0 || !isActiveAndEnabled() || !App::Current()) {
        tint_ = goal;
        return;
    }
    StartCoroutine(FadeTint(this, tint_, goal, duration, ignoreTimeScale, fadeSerial_, &fadeSerial_));
}

void Graphic::CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale) {
    CrossFadeColor(Color(1, 1, 1, alpha), duration, ignoreTimeScale, true, false);
}

void Graphic::OnEnable() {
    SetAllDirty();
}

void Graphic::OnDisable() {
    SetLayoutDirty();
}

void Graphic::CopyGraphicTo(Graphic& other) const {
    // Fields are written directly. The mesh is left out, since a new graphic starts dirty and
    // builds its own.
    other.color_ = color_;
    other.tint_ = tint_;
    other.material_ = material_;
    other.raycastTarget = raycastTarget;
    other.maskable = maskable;
    other.set_enabled(enabled());
}

Graphic* BaseMeshEffect::graphic() const { return GetComponent<Graphic>(); }

void BaseMeshEffect::OnEnable() {
    if (Graphic* g = graphic()) g->SetVerticesDirty();
}

void BaseMeshEffect::OnDisable() {
    if (Graphic* g = graphic()) g->SetVerticesDirty();
}

}  // namespace engine
