/*
 * Drives the UI with simulated input and reports whether the intended object received it. Actions
 * aimed at a path or point first update the canvases, then feed screen positions or text to the
 * event system, which decides what is hit. For taps, drags and scrolls, success is judged by
 * comparing the event system's counters before and after, and for a path also by checking which
 * handler came last.
 */
#include "engine/canvas/UiDriver.h"

#include "engine/canvas/Canvas.h"
#include "engine/canvas/EventSystem.h"
#include "engine/canvas/FastCast.h"
#include "engine/canvas/Input.h"
#include "engine/canvas/InputField.h"
#include "engine/canvas/RectTransform.h"
#include "engine/canvas/Selectable.h"
#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace engine {

// Without a current app the pointer stays null, and Drag then sends its moves without stepping
// frames.
UiDriver::UiDriver(App* app) : app_(app ? app : App::Current()) {}

EventSystem& UiDriver::events() const {
    if (EventSystem* es = EventSystem::current()) return *es;
    GameObject* go = GameObject::Create("EventSystem");
    return *go->AddComponent<EventSystem>();
}

void UiDriver::Prepare() const {
    events();
    // Positions are read from the rectangles afterwards, so layout has to be current by then.
    Canvas::ForceUpdateCanvases();
}

GameObject* UiDriver::Find(std::string_view path) const {
    GameObject* go = GameObject::Find(path);
    if (!go) Log::Warning("UiDriver: no active object at '" + std::string(path) + "'", "canvas");
    return go;
}

std::optional<Vec2> UiDriver::ScreenPoint(std::string_view path) const {
    GameObject* go = Find(path);
    if (!go) return std::nullopt;
    auto* rt = FastCast<RectTransform>(go->transform());
    if (!rt) return std::nullopt;
    return RectTransformUtility::ScreenCenter(*rt);
}

bool UiDriver::Tap(std::string_view path) {
    Prepare();
    GameObject* target = Find(path);
    if (!target) return false;
    auto point = ScreenPoint(path);
    if (!point) return false;
    // Held weakly because the click's own listeners may destroy the object before the result is
    // checked.
    Weak<GameObject> handler = ExecuteEvents::GetEventHandler<IPointerClickHandler>(target);
    if (!handler) return false;
    bool interactable = true;
    // Read before the press, since the click may change it. The events are sent even when it is
    // false; only the result differs.
    if (auto* s = handler->GetComponent<Selectable>()) interactable = s->IsInteractable();
    EventSystem& es = events();
    std::uint64_t before = es.clickCount();
    es.ProcessPointerDown(*point);
    es.ProcessPointerUp(*point);
    // The counter shows that lastClickHandler belongs to this tap and not an earlier one. If a
    // covering object takes the click, the count rises from 3 to 4 but the handler differs, so the
    // result is false.
    return interactable && es.clickCount() > before && handler.Get() && es.lastClickHandler() == handler.Get();
}

bool UiDriver::TapAt(Vec2 screenPoint) {
    Prepare();
    EventSystem& es = events();
    std::uint64_t before = es.clickCount();
    es.ProcessPointerDown(screenPoint);
    es.ProcessPointerUp(screenPoint);
    return es.clickCount() > before;
}

bool UiDriver::Drag(std::string_view path, Vec2 from, Vec2 to, int steps, float stepSeconds) {
    Prepare();
    GameObject* target = Find(path);
    if (!target) return false;
    Weak<GameObject> handler = ExecuteEvents::GetEventHandler<IDragHandler>(target);
    EventSystem& es = events();
    std::uint64_t before = es.dragCount();
    bool began = false;
    es.ProcessPointerDown(from);
    if (steps < 1) steps = 1;
    for (int i = 1; i <= steps; ++i) {
        // Starts at i = 1 because the press already covered `from`: from x = 0 to 100 in 4 steps
        // gives 25, 50, 75 and 100.
        Vec2 p = Vec2::Lerp(from, to, static_cast<float>(i) / static_cast<float>(steps));
        es.ProcessPointerMove(p);
        // Once true, the result is kept, whatever later moves do.
        if (!began && es.dragCount() > before) began = handler.Get() && es.lastDragHandler() == handler.Get();
        // The frame runs while the pointer is still down, so components see each move before the
        // release.
        if (app_ && stepSeconds > 0) app_->Step(stepSeconds);
    }
    es.ProcessPointerUp(to);
    return began;
}

bool UiDriver::DragBy(std::string_view path, Vec2 delta, int steps, float stepSeconds) {
    Prepare();
    auto start = ScreenPoint(path);
    if (!start) return false;
    return Drag(path, *start, *start + delta, steps, stepSeconds);
}

bool UiDriver::Type(std::string_view path, std::string_view text) {
    Prepare();
    GameObject* target = Find(path);
    if (!target) return false;
    // The result is ignored on purpose: what counts is whether the target, or its text handler
    // above it, is selected afterwards.
    Tap(path);
    EventSystem& es = events();
    GameObject* selected = es.currentSelectedGameObject();
    if (!selected || (selected != target && ExecuteEvents::GetEventHandler<ITextInputHandler>(target) != selected))
        return false;
    auto* field = selected->GetComponent<InputField>();
    std::string before = field ? field->text() : std::string();
    es.ProcessText(std::string(text));
    // For an InputField, text that ends up the same counts as failure; other text handlers are not
    // checked and give true.
    return !field || field->text() != before;
}

void UiDriver::Key(KeyCode key) {
    // The key takes two routes: recorded for code that polls Input, and passed at once to the
    // event system. No position is needed, so the canvases are not updated.
    Input::RecordKeyDown(key);
    events().ProcessKey(key);
}

bool UiDriver::Scroll(std::string_view path, Vec2 delta) {
    Prepare();
    GameObject* target = Find(path);
    if (!target) return false;
    auto point = ScreenPoint(path);
    if (!point) return false;
    Weak<GameObject> handler = ExecuteEvents::GetEventHandler<IScrollHandler>(target);
    EventSystem& es = events();
    // Same check as in Tap, but without asking whether the handler is interactable.
    std::uint64_t before = es.scrollCount();
    es.ProcessScroll(*point, delta);
    return es.scrollCount() > before && handler.Get() && es.lastScrollHandler() == handler.Get();
}

}  // namespace engine
