#pragma once

#include <map>
#include <memory>
#include <vector>

#include "engine/canvas/FastCast.h"
#include "engine/canvas/EventInterfaces.h"
#include "engine/core/Component.h"

namespace engine {

class Canvas;

// Lets the event system hit the graphics of the canvas on its object.
// Without one, a canvas is drawn but takes no pointer events.
class GraphicRaycaster : public Component {
public:
    // Graphics whose rectangle contains the point and that accept the hit,
    // topmost first (see EventSystem::RaycastAll).
    void Raycast(Vec2 screenPoint, std::vector<RaycastResult>& results) const;
    std::unique_ptr<Component> Clone() const override { return std::make_unique<GraphicRaycaster>(); }
};

// Routes pointer and keyboard input to UI objects. Pointer input comes from
// the platform (the window) or from UiDriver in tests, through
// ProcessPointer* calls in screen pixels (origin bottom left). Each press is
// raycast against every canvas with a GraphicRaycaster, topmost first:
// higher sorting order first, then later in drawing order. Events go to the
// first object, from the hit upwards, with a handler for them: enter/exit
// while hovering, down/up/click on press and release over the same handler,
// begin drag/drag/end drag once the pointer moved beyond dragThreshold
// pixels, scroll on the wheel. Keys and text go to the selected object.
class EventSystem : public Component {
public:
    // The enabled event system (the most recently enabled one).
    static EventSystem* current();

    int pixelDragThreshold = 10;
    // Presses this close in time on the same object count as one multi-click.
    float multiClickTime = 0.3f;

    GameObject* currentSelectedGameObject() const { return selected_.Get(); }
    void SetSelectedGameObject(GameObject* object);
    bool alreadySelecting() const { return selecting_; }

    // Every hit under the point, topmost first.
    void RaycastAll(Vec2 screenPoint, std::vector<RaycastResult>& results) const;
    bool IsPointerOverGameObject(int pointerId = 0) const;

    // Pointer input. Move/Down/Up take the pointer's current position.
    void ProcessPointerMove(Vec2 position, int pointerId = 0);
    void ProcessPointerDown(Vec2 position, int pointerId = 0, PointerButton button = PointerButton::Left);
    void ProcessPointerUp(Vec2 position, int pointerId = 0, PointerButton button = PointerButton::Left);
    void ProcessScroll(Vec2 position, Vec2 delta, int pointerId = 0);
    // Keyboard input for the selected object.
    void ProcessText(const std::string& utf8);
    void ProcessKey(KeyCode key);

    // The state of one pointer (null when it never moved).
    const PointerEventData* pointer(int pointerId = 0) const;
    // The pointer is down (a finger on the screen, a mouse button held).
    bool IsPointerPressed(int pointerId = 0) const;
    // The objects that last received a click, a begin-drag and a scroll, and
    // counters that grow with each (so a caller can tell a new one came).
    GameObject* lastClickHandler() const { return lastClick_.Get(); }
    GameObject* lastDragHandler() const { return lastDrag_.Get(); }
    GameObject* lastScrollHandler() const { return lastScroll_.Get(); }
    std::uint64_t clickCount() const { return clicks_; }
    std::uint64_t dragCount() const { return drags_; }
    std::uint64_t scrollCount() const { return scrolls_; }

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    struct PointerState {
        PointerEventData data;
        Weak<GameObject> enter;
        Weak<GameObject> press;
        Weak<GameObject> rawPress;
        Weak<GameObject> drag;
        Weak<GameObject> lastPress;
        std::vector<Weak<GameObject>> hovered;
        bool pressed = false;
    };

    PointerState& State(int pointerId);
    void Refresh(PointerState& s);
    RaycastResult FirstHit(Vec2 position) const;
    void HandleEnterExit(PointerState& s, GameObject* newEnter);
    void HandleDrag(PointerState& s);
    void ReleaseDrag(PointerState& s, GameObject* currentOver);

    std::map<int, PointerState> pointers_;
    Weak<GameObject> selected_;
    Weak<GameObject> lastClick_;
    Weak<GameObject> lastDrag_;
    Weak<GameObject> lastScroll_;
    std::uint64_t clicks_ = 0;
    std::uint64_t drags_ = 0;
    std::uint64_t scrolls_ = 0;
    bool selecting_ = false;
};

// Finds handlers and sends events to them.
class ExecuteEvents {
public:
    // The object from `start` upwards whose components implement H.
    template <class H>
    static GameObject* GetEventHandler(GameObject* start);
    template <class H>
    static bool CanHandle(GameObject* object);
    // Calls `fn` on every enabled component of `object` implementing H;
    // returns whether there was one.
    template <class H, class F>
    static bool Execute(GameObject* object, F fn);
    // Execute on GetEventHandler<H>(start); returns the handler object.
    template <class H, class F>
    static GameObject* ExecuteHierarchy(GameObject* start, F fn);
};

}  // namespace engine

#include "engine/core/GameObject.h"

namespace engine {

template <class H>
bool ExecuteEvents::CanHandle(GameObject* object) {
    if (!object) return false;
    for (auto& c : object->components())
        if (FastCast<H>(c.get()) && c->isActiveAndEnabled()) return true;
    return false;
}

template <class H>
GameObject* ExecuteEvents::GetEventHandler(GameObject* start) {
    for (GameObject* g = start; g; g = g->parent())
        if (CanHandle<H>(g)) return g;
    return nullptr;
}

template <class H, class F>
bool ExecuteEvents::Execute(GameObject* object, F fn) {
    if (!object) return false;
    // Handlers may add or remove components: collect first, then re-check.
    std::vector<Weak<Component>> targets;
    for (auto& c : object->components())
        if (FastCast<H>(c.get()) && c->isActiveAndEnabled()) targets.emplace_back(c.get());
    bool any = false;
    for (auto& w : targets) {
        Component* c = w.Get();
        if (!c || !c->isActiveAndEnabled()) continue;
        any = true;
        fn(*FastCast<H>(c));
    }
    return any;
}

template <class H, class F>
GameObject* ExecuteEvents::ExecuteHierarchy(GameObject* start, F fn) {
    GameObject* handler = GetEventHandler<H>(start);
    if (handler) Execute<H>(handler, fn);
    return handler;
}

}  // namespace engine
