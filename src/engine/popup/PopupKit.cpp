/*
 * Stores pop-up templates by name and builds instances of them on one shared overlay canvas.
 * Create looks up the template, finds or makes the canvas, refreshes its scaler, then assembles
 * the object inside an activation batch so that Awake meets a finished tree. The pop-up comes back
 * hidden, and the caller fills it and calls Show. The registry is process-wide, so templates
 * outlive a scene, while the canvas is held only weakly and is made again when gone.
 */
#include "engine/popup/PopupKit.h"

#include <map>

#include "engine/canvas/Canvas.h"
#include "engine/canvas/CanvasScaler.h"
#include "engine/canvas/EventSystem.h"
#include "engine/canvas/Image.h"
#include "engine/canvas/RectTransform.h"
#include "engine/canvas/Screen.h"
#include "engine/canvas/Text.h"
#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/popup/UIButtonMessage.h"
#include "engine/popup/UIPopup.h"

namespace engine {
namespace {

// Built on first use, so a static initialiser in another source file can register a template
// whatever the initialisation order.
std::map<std::string, PopupTemplate>& Registry() {
    static std::map<std::string, PopupTemplate> templates;
    return templates;
}

Weak<Canvas> g_overlay;

void ApplyScaler(Canvas& canvas) {
    auto* scaler = canvas.GetComponent<CanvasScaler>();
    if (!scaler) return;
    Vec2 reference{static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
    if (PopupKit::referenceResolution) {
        Vec2 r = PopupKit::referenceResolution();
        // A result with a zero or negative side, such as (0, 1080), is ignored and the screen size
        // stays.
        if (r.x > 0 && r.y > 0) reference = r;
    }
    scaler->set_uiScaleMode(CanvasScaler::ScaleMode::ScaleWithScreenSize);
    scaler->set_referenceResolution(reference);
}

// Ends an activation batch even when a template builder throws.
struct ActivationBatch {
    App& app;
    explicit ActivationBatch(App& a) : app(a) { app.BeginActivationBatch(); }
    ~ActivationBatch() { app.EndActivationBatch(); }
    ActivationBatch(const ActivationBatch&) = delete;
    ActivationBatch& operator=(const ActivationBatch&) = delete;
};

}  // namespace

std::string PopupKit::backButtonName = "Back";
std::function<Vec2()> PopupKit::referenceResolution;

void PopupKit::Register(const std::string& name, PopupTemplate popupTemplate) {
    Registry()[name] = std::move(popupTemplate);
}

bool PopupKit::Has(const std::string& name) { return Registry().count(name) > 0; }

void PopupKit::Unregister(const std::string& name) { Registry().erase(name); }

void PopupKit::Clear() { Registry().clear(); }

bool PopupKit::IsBackButton(const UIButtonMessage& message) { return message.ButtonName == backButtonName; }

Canvas* PopupKit::OverlayCanvas() {
    // A canvas whose destroy is pending can still be reached through the handle but would vanish
    // under a new pop-up, so it is replaced.
    if (Canvas* c = g_overlay.Get(); c && !c->IsDestroyPending() && c->gameObject() &&
                                     !c->gameObject()->IsDestroyPending())
        return c;
    App* app = App::Current();
    if (!app || !app->Scenes().GetActiveScene()) return nullptr;
    GameObject* root = GameObject::Create("PopupCanvas");
    EnsureRectTransform(root);
    auto* canvas = root->AddComponent<Canvas>();
    canvas->set_renderMode(RenderMode::ScreenSpaceOverlay);
    canvas->set_sortingOrder(kOverlaySortingOrder);
    root->AddComponent<CanvasScaler>();
    // Pop-up buttons take real pointer events like any other control.
    root->AddComponent<GraphicRaycaster>();
    ApplyScaler(*canvas);
    g_overlay.Reset(canvas);
    return canvas;
}

UIPopup* PopupKit::Create(const std::string& name) {
    auto it = Registry().find(name);
    if (it == Registry().end()) {
        Log::Error("no pop-up template named \"" + name + "\"", "ui");
        return nullptr;
    }
    App* app = App::Current();
    Canvas* canvas = OverlayCanvas();
    if (!app || !canvas) {
        Log::Error("pop-up \"" + name + "\" needs a running App", "ui");
        return nullptr;
    }
    // Repeated for a reused canvas too, because the screen size or the callback's answer may have
    // changed since it was made.
    ApplyScaler(*canvas);
    const PopupTemplate& tpl = it->second;

    GameObject* root = nullptr;
    UIPopup* popup = nullptr;
    {
        // Awake and OnEnable run once the whole instance is built.
        ActivationBatch batch(*app);
        root = GameObject::Create(name, canvas->gameObject());
        EnsureRectTransform(root)->Stretch();
        UIView* view = root->AddComponent<UIView>();
        view->showAnimation = tpl.showAnimation;
        view->hideAnimation = tpl.hideAnimation;
        popup = root->AddComponent<UIPopup>();
        popup->popupName_ = name;
        // Settings are copied in before the builder runs, so what it changes on this instance wins
        // over the template.
        popup->destroyAfterHide = tpl.destroyAfterHide;
        popup->autoHideSeconds = tpl.autoHideSeconds;
        if (tpl.build) {
            try {
                tpl.build(*root, *popup);
            } catch (const std::exception& e) {
                // A failed build is logged but not fatal: whatever the builder had made stays, and
                // the pop-up is still returned.
                Log::Error("pop-up template \"" + name + "\" failed to build: " + e.what(), "ui");
            }
        }
        if (popup->labels.empty())
            for (Text* t : root->GetComponentsInChildren<Text>(true)) popup->labels.emplace_back(t);
        if (popup->images.empty())
            for (Image* i : root->GetComponentsInChildren<Image>(true)) popup->images.emplace_back(i);
    }
    root->SetAsLastSibling();
    // Hides at once, without animation or events. It comes after the batch, when Awake has run, so
    // the view takes its resting pose from what the builder laid out.
    if (UIView* view = popup->view()) view->SetVisible(false);
    return popup;
}

}  // namespace engine
