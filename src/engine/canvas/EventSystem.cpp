/*
 * Turns raw pointer, wheel, key and text input into handler calls on UI objects. A pointer call
 * looks up the state for its id, hit-tests the canvas draw list, updates which objects are
 * hovered, then sends press, drag, click, drop or scroll events through ExecuteEvents. Text and
 * keys skip the hit test and go to the selected object. Targets are kept between calls as weak
 * references, because a handler may destroy objects, and Refresh copies the live ones into the
 * event data before a dispatch. A press must come before a drag or a release has any handlers to
 * call.
 */
#include "engine/canvas/EventSystem.h"

#include <algorithm>

#include "engine/canvas/Canvas.h"
#include "engine/canvas/CanvasDrawList.h"
#include "engine/canvas/Graphic.h"
#include "engine/canvas/Input.h"
#include "engine/canvas/RectTransform.h"
#include "engine/core/App.h"

namespace engine {
namespace {

// Enabled systems, in the order they were enabled. The function-local static is built on first
// use, so it doesn't depend on static initialisation order across source files.
std::vector<EventSystem*>& Systems() {
    static std::vector<EventSystem*> list;
    return list;
}

// Unscaled time, so multi-click timing doesn't follow the game's time scale. With no App the time
// is 0.
double Now() {
    App* app = App::Current();
    return app ? app->time().unscaledTime : 0;
}

// Appends hits to results without clearing it. The list is walked from the back because later
// items are drawn on top, which makes the first hit the topmost. firstOnly stops there.
void HitTest(const std::vector<DrawItem>& items, Vec2 p, std::vector<RaycastResult>& results, bool firstOnly) {
    // The test runs before the decrement, so the unsigned index ends cleanly at 0 and an empty
    // list gives no iterations.
    for (size_t i = items.size(); i-- > 0;) {
        const DrawItem& item = items[i];
        if (!item.raycastable || !item.graphic) continue;
        Graphic* g = item.graphic;
        RectTransform* rt = g->rectTransform();
        if (!rt || !g->isActiveAndEnabled()) continue;
        // The clip is compared with p itself, so it is in screen space, while the item's rect
        // below needs the point in local space.
        if (item.clipped && !item.clip.Contains(p)) continue;
        // A transform with determinant 0, such as one scaled to zero on an axis, has no inverse
        // and covers no area to hit.
        if (item.toScreen.Determinant() == 0) continue;
        Vec2 local = item.toScreen.Inverse().Apply(p);
        if (!item.rect.Contains(local)) continue;
        // The graphic has the last word and can refuse a point that lies inside its rectangle.
        if (!g->Raycast(p)) continue;
        RaycastResult r;
        r.gameObject = g->gameObject();
        r.graphic = g;
        r.sortingOrder = item.sortingOrder;
        r.depth = item.depth;
        r.screenPosition = p;
        r.worldPosition = Vec3(p.x, p.y, 0);
        results.push_back(r);
        if (firstOnly) return;
    }
}

// Nearest object that is an ancestor of both, counting the objects themselves. For a parent and
// its own child it returns the parent; for objects in separate hierarchies it returns null.
GameObject* FindCommonRoot(GameObject* a, GameObject* b) {
    if (!a || !b) return nullptr;
    for (GameObject* x = a; x; x = x->parent())
        for (GameObject* y = b; y; y = y->parent())
            if (x == y) return x;
    return nullptr;
}

}  // namespace

// Hit-tests the whole draw list, then keeps the hits whose canvas shares a root with this object's
// canvas, so nested canvases are included. Results are appended, and nothing is added when this
// object has no Canvas.
void GraphicRaycaster::Raycast(Vec2 screenPoint, std::vector<RaycastResult>& results) const {
    std::vector<DrawItem> items;
    CanvasDrawList::Build(items);
    std::vector<RaycastResult> all;
    HitTest(items, screenPoint, all, false);
    Canvas* mine = GetComponent<Canvas>();
    for (auto& r : all) {
        Canvas* c = r.graphic ? r.graphic->canvas() : nullptr;
        if (c && mine && c->rootCanvas() == mine->rootCanvas()) results.push_back(r);
    }
}

EventSystem* EventSystem::current() {
    auto& list = Systems();
    return list.empty() ? nullptr : list.back();
}

void EventSystem::OnEnable() {
    // Removing first keeps the list free of duplicates and moves a re-enabled system to the back,
    // where current() looks.
    std::erase(Systems(), this);
    Systems().push_back(this);
}

void EventSystem::OnDisable() { std::erase(Systems(), this); }

void EventSystem::OnDestroy() { std::erase(Systems(), this); }

void EventSystem::SetSelectedGameObject(GameObject* object) {
    // OnDeselect and OnSelect may call back into this method; such nested calls are ignored, so
    // the selection can't change halfway through a switch.
    if (selecting_) return;
    GameObject* old = selected_.Get();
    if (old == object) return;
    selecting_ = true;
    BaseEventData e;
    if (old) ExecuteEvents::Execute<IDeselectHandler>(old, [&](IDeselectHandler& h) { h.OnDeselect(e); });
    // Switched between the two events: OnDeselect still sees the old object as selected, and
    // OnSelect already sees the new one.
    selected_.Reset(object);
    BaseEventData s;
    if (object) ExecuteEvents::Execute<ISelectHandler>(object, [&](ISelectHandler& h) { h.OnSelect(s); });
    selecting_ = false;
}

void EventSystem::RaycastAll(Vec2 screenPoint, std::vector<RaycastResult>& results) const {
    results.clear();
    std::vector<DrawItem> items;
    CanvasDrawList::Build(items);
    HitTest(items, screenPoint, results, false);
}

RaycastResult EventSystem::FirstHit(Vec2 position) const {
    static std::vector<DrawItem> items;  // reused: raycasts run every pointer move
    CanvasDrawList::Build(items);
    std::vector<RaycastResult> results;
    HitTest(items, position, results, true);
    return results.empty() ? RaycastResult{} : results.front();
}

bool EventSystem::IsPointerOverGameObject(int pointerId) const {
    auto it = pointers_.find(pointerId);
    return it != pointers_.end() && it->second.enter.Get() != nullptr;
}

const PointerEventData* EventSystem::pointer(int pointerId) const {
    auto it = pointers_.find(pointerId);
    return it == pointers_.end() ? nullptr : &it->second.data;
}

bool EventSystem::IsPointerPressed(int pointerId) const {
    auto it = pointers_.find(pointerId);
    return it != pointers_.end() && it->second.pressed;
}

// Creates the state on a pointer's first use. std::map keeps references valid when other entries
// are inserted, so callers can hold the result while handlers run.
EventSystem::PointerState& EventSystem::State(int pointerId) {
    auto& s = pointers_[pointerId];
    s.data.pointerId = pointerId;
    return s;
}

// Copies the live objects into the event data handlers read.
void EventSystem::Refresh(PointerState& s) {
    s.data.pointerEnter = s.enter.Get();
    s.data.pointerPress = s.press.Get();
    s.data.rawPointerPress = s.rawPress.Get();
    s.data.pointerDrag = s.drag.Get();
    s.data.lastPress = s.lastPress.Get();
    s.data.hovered.clear();
    for (auto& h : s.hovered)
        if (GameObject* g = h.Get()) s.data.hovered.push_back(g);
    // Cleared before each dispatch, so a Use() during one event doesn't carry over into the next.
    s.data.used = false;
}

// Moves the hover from the old object to newEnter, telling only the objects whose state changes.
// Going from child B to its sibling C under A sends exit to B and enter to C, and A hears nothing
// because it is their common root.
void EventSystem::HandleEnterExit(PointerState& s, GameObject* newEnter) {
    PointerEventData& d = s.data;
    auto sendExit = [&](GameObject* g) {
        Refresh(s);
        ExecuteEvents::Execute<IPointerExitHandler>(g, [&](IPointerExitHandler& h) { h.OnPointerExit(d); });
    };
    auto sendEnter = [&](GameObject* g) {
        Refresh(s);
        ExecuteEvents::Execute<IPointerEnterHandler>(g, [&](IPointerEnterHandler& h) { h.OnPointerEnter(d); });
    };
    // Covers leaving all objects, and also the case where the entered object was destroyed: its
    // surviving ancestors in hovered get their exit here, and may be entered afresh below.
    if (!newEnter || !s.enter.Get()) {
        auto hovered = s.hovered;
        s.hovered.clear();
        for (auto& h : hovered)
            if (GameObject* g = h.Get()) sendExit(g);
        if (!newEnter) {
            s.enter.Reset();
            Refresh(s);
            return;
        }
    }
    GameObject* oldEnter = s.enter.Get();
    if (oldEnter == newEnter) return;
    GameObject* common = FindCommonRoot(oldEnter, newEnter);
    if (oldEnter) {
        // The chain is collected as weak references first, since an exit handler may destroy or
        // reparent objects while the loop runs.
        std::vector<Weak<GameObject>> chain;
        for (GameObject* g = oldEnter; g && g != common; g = g->parent()) chain.emplace_back(g);
        for (auto& w : chain) {
            GameObject* g = w.Get();
            if (!g) continue;
            sendExit(g);
            // Entries whose object has been destroyed are dropped along with g.
            std::erase_if(s.hovered, [g](const Weak<GameObject>& h) { return h.Get() == g || !h.Get(); });
        }
    }
    s.enter.Reset(newEnter);
    std::vector<Weak<GameObject>> chain;
    for (GameObject* g = newEnter; g && g != common; g = g->parent()) chain.emplace_back(g);
    for (auto& w : chain) {
        GameObject* g = w.Get();
        if (!g) continue;
        sendEnter(g);
        s.hovered.emplace_back(g);
    }
    Refresh(s);
}

void EventSystem::HandleDrag(PointerState& s) {
    PointerEventData& d = s.data;
    GameObject* drag = s.drag.Get();
    if (!drag) return;
    if (!d.dragging) {
        Vec2 moved = d.position - d.pressPosition;
        float threshold = static_cast<float>(pixelDragThreshold);
        // Squared lengths avoid a square root. With a threshold of 10, a move of (6, 8) gives 100
        // >= 100 and starts the drag, while (6, 7) gives 85 and doesn't. The distance is taken
        // from the press position, so slow small moves add up.
        if (!d.useDragThreshold || moved.x * moved.x + moved.y * moved.y >= threshold * threshold) {
            Refresh(s);
            ExecuteEvents::Execute<IBeginDragHandler>(drag, [&](IBeginDragHandler& h) { h.OnBeginDrag(d); });
            // Set after OnBeginDrag, so that handler still reads dragging as false. The same move
            // then goes on to send the first OnDrag.
            d.dragging = true;
            lastDrag_.Reset(drag);
            ++drags_;
        }
    }
    if (!d.dragging) return;
    GameObject* press = s.press.Get();
    if (press && press != s.drag.Get()) {
        // A drag that started on a pressable control takes over: the press
        // is released without a click.
        Refresh(s);
        ExecuteEvents::Execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(d); });
        d.eligibleForClick = false;
        s.press.Reset();
        s.rawPress.Reset();
    }
    // Read again because the begin-drag or pointer-up handlers may have destroyed the object.
    if (GameObject* g = s.drag.Get()) {
        Refresh(s);
        ExecuteEvents::Execute<IDragHandler>(g, [&](IDragHandler& h) { h.OnDrag(d); });
    }
}

void EventSystem::ProcessPointerMove(Vec2 position, int pointerId) {
    PointerState& s = State(pointerId);
    s.data.delta = position - s.data.position;
    s.data.position = position;
    Input::SetPointerPosition(position);
    s.data.pointerCurrentRaycast = FirstHit(position);
    HandleEnterExit(s, s.data.pointerCurrentRaycast.gameObject);
    if (s.pressed && s.data.IsPointerMoving()) HandleDrag(s);
}

void EventSystem::ProcessPointerDown(Vec2 position, int pointerId, PointerButton button) {
    PointerState& s = State(pointerId);
    s.data.delta = position - s.data.position;
    s.data.position = position;
    Input::SetPointerPosition(position);
    s.data.pointerCurrentRaycast = FirstHit(position);
    // Hover is updated before the press, so a touch that never moved still gets its enter events
    // ahead of OnPointerDown.
    HandleEnterExit(s, s.data.pointerCurrentRaycast.gameObject);

    PointerEventData& d = s.data;
    s.pressed = true;
    Input::SetButton(pointerId, static_cast<int>(button), true);
    d.button = button;
    d.eligibleForClick = true;
    d.delta = Vec2();
    d.dragging = false;
    d.useDragThreshold = true;
    d.pressPosition = position;
    d.pointerPressRaycast = d.pointerCurrentRaycast;
    Weak<GameObject> over = d.pointerCurrentRaycast.gameObject;

    // Pressing elsewhere than the selected object ends its selection.
    GameObject* selectHandler = ExecuteEvents::GetEventHandler<ISelectHandler>(over.Get());
    // Only clears the selection; choosing the new object is left to the handlers. Pressing inside
    // the selected object finds that same object and keeps it selected.
    if (selectHandler != selected_.Get()) SetSelectedGameObject(nullptr);

    Refresh(s);
    GameObject* pressed = ExecuteEvents::ExecuteHierarchy<IPointerDownHandler>(
        over.Get(), [&](IPointerDownHandler& h) { h.OnPointerDown(d); });
    // An object that handles clicks but not pointer-down still becomes the press target, otherwise
    // its click could never match on release.
    if (!pressed) pressed = ExecuteEvents::GetEventHandler<IPointerClickHandler>(over.Get());

    double now = Now();
    // Each press is compared with the one just before it. At the default 0.3, presses on one
    // object at 1.0, 1.2 and 1.4 count 1, 2, 3, and another at 1.8 starts again at 1.
    if (pressed && pressed == s.lastPress.Get() && now - d.clickTime < multiClickTime) ++d.clickCount;
    else d.clickCount = 1;
    d.clickTime = now;

    s.press.Reset(pressed);
    s.rawPress = over;
    s.lastPress.Reset(pressed);
    // The drag target may be an ancestor of the press target, such as a scrolling area around a
    // button. HandleDrag then decides between them by distance moved.
    s.drag.Reset(ExecuteEvents::GetEventHandler<IDragHandler>(over.Get()));
    if (GameObject* drag = s.drag.Get()) {
        Refresh(s);
        ExecuteEvents::Execute<IInitializePotentialDragHandler>(
            drag, [&](IInitializePotentialDragHandler& h) { h.OnInitializePotentialDrag(d); });
    }
    Refresh(s);
}

void EventSystem::ProcessPointerUp(Vec2 position, int pointerId, PointerButton button) {
    PointerState& s = State(pointerId);
    // Fresh hit under the pointer (objects may have gone since the last move).
    ProcessPointerMove(position, pointerId);
    PointerEventData& d = s.data;
    d.button = button;
    Input::SetButton(pointerId, static_cast<int>(button), false);
    // A release without a press still updates the hover and the Input button, but sends no up,
    // click or drop.
    if (!s.pressed) return;
    s.pressed = false;

    if (GameObject* press = s.press.Get()) {
        Refresh(s);
        ExecuteEvents::Execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(d); });
    }
    Weak<GameObject> over = d.pointerCurrentRaycast.gameObject;
    GameObject* clickHandler = ExecuteEvents::GetEventHandler<IPointerClickHandler>(over.Get());
    GameObject* press = s.press.Get();
    // A click needs the release to resolve to the same object as the press. A drag that took over
    // the press has already reset it, so it ends in the drop branch instead.
    if (press && press == clickHandler && d.eligibleForClick) {
        Refresh(s);
        lastClick_.Reset(press);
        ++clicks_;
        ExecuteEvents::Execute<IPointerClickHandler>(press, [&](IPointerClickHandler& h) { h.OnPointerClick(d); });
    } else if (s.drag.Get() && d.dragging) {
        Refresh(s);
        // The drop goes to the object under the pointer, and is sent before the dragged object
        // gets OnEndDrag.
        ExecuteEvents::ExecuteHierarchy<IDropHandler>(over.Get(), [&](IDropHandler& h) { h.OnDrop(d); });
    }
    d.eligibleForClick = false;
    s.press.Reset();
    s.rawPress.Reset();
    if (GameObject* drag = s.drag.Get(); drag && d.dragging) {
        Refresh(s);
        ExecuteEvents::Execute<IEndDragHandler>(drag, [&](IEndDragHandler& h) { h.OnEndDrag(d); });
    }
    d.dragging = false;
    s.drag.Reset();
    Refresh(s);
}

void EventSystem::ProcessScroll(Vec2 position, Vec2 delta, int pointerId) {
    PointerState& s = State(pointerId);
    // Updates the hit first, so the wheel acts on what is under the pointer now.
    ProcessPointerMove(position, pointerId);
    PointerEventData& d = s.data;
    d.scrollDelta = delta;
    Refresh(s);
    GameObject* handler = ExecuteEvents::GetEventHandler<IScrollHandler>(d.pointerCurrentRaycast.gameObject);
    if (handler) {
        lastScroll_.Reset(handler);
        ++scrolls_;
        ExecuteEvents::Execute<IScrollHandler>(handler, [&](IScrollHandler& h) { h.OnScroll(d); });
    }
    // Reset so that later events of this pointer don't report an old wheel movement.
    d.scrollDelta = Vec2();
}

void EventSystem::ProcessText(const std::string& utf8) {
    GameObject* target = selected_.Get();
    if (!target || utf8.empty()) return;
    ExecuteEvents::Execute<ITextInputHandler>(target, [&](ITextInputHandler& h) { h.OnTextInput(utf8); });
}

void EventSystem::ProcessKey(KeyCode key) {
    GameObject* target = selected_.Get();
    if (!target) return;
    // A text handler takes all keys, Return included, so OnSubmit is sent only to selected objects
    // without one.
    if (ExecuteEvents::CanHandle<ITextInputHandler>(target)) {
        ExecuteEvents::Execute<ITextInputHandler>(target, [&](ITextInputHandler& h) { h.OnKeyDown(key); });
        return;
    }
    if (key == KeyCode::Return || key == KeyCode::KeypadEnter) {
        BaseEventData e;
        ExecuteEvents::Execute<ISubmitHandler>(target, [&](ISubmitHandler& h) { h.OnSubmit(e); });
    }
}

}  // namespace engine
