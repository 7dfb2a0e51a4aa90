#pragma once

#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {

class GameObject;
class Graphic;

// One hit of a raycast: the graphic's object, its canvas sorting order and
// its drawing depth (higher is drawn later, on top).
struct RaycastResult {
    GameObject* gameObject = nullptr;
    Graphic* graphic = nullptr;
    int sortingOrder = 0;
    int depth = 0;
    Vec2 screenPosition{};
    Vec3 worldPosition{};
    bool isValid() const { return gameObject != nullptr; }
};

enum class PointerButton { Left = 0, Right = 1, Middle = 2 };

// What the event system knows of one pointer while it sends an event.
// Positions are screen pixels, origin bottom left.
struct PointerEventData {
    int pointerId = 0;
    PointerButton button = PointerButton::Left;
    Vec2 position{};
    Vec2 delta{};
    Vec2 pressPosition{};
    Vec2 scrollDelta{};
    int clickCount = 0;
    double clickTime = 0;
    bool dragging = false;
    bool eligibleForClick = false;
    bool useDragThreshold = true;
    bool used = false;

    // Objects involved: the one under the pointer, the one that received the
    // press (down), the raw object hit at the press, the one being dragged.
    GameObject* pointerEnter = nullptr;
    GameObject* pointerPress = nullptr;
    GameObject* rawPointerPress = nullptr;
    GameObject* pointerDrag = nullptr;
    GameObject* lastPress = nullptr;
    RaycastResult pointerCurrentRaycast;
    RaycastResult pointerPressRaycast;
    std::vector<GameObject*> hovered;

    void Use() { used = true; }
    bool IsPointerMoving() const { return delta.x != 0 || delta.y != 0; }
};

// Non-pointer events (selection, submit, keys, text).
struct BaseEventData {
    bool used = false;
    void Use() { used = true; }
};

// Keys the window and UiDriver report. Letters and digits follow in their
// order (A + n, Alpha0 + n), so a key can be computed from its character.
enum class KeyCode {
    None, Return, KeypadEnter, Backspace, Delete, Left, Right, Home, End, Tab, Escape, Up, Down,
    Space,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
};

// Handler interfaces a component implements to receive the event system's
// events. An event goes to the first object, from the hit object upwards,
// that has a component implementing the handler; every implementing
// component of that object gets it.
class IEventSystemHandler {
public:
    virtual ~IEventSystemHandler() = default;
};
class IPointerEnterHandler : public virtual IEventSystemHandler {
public:
    virtual void OnPointerEnter(PointerEventData& eventData) = 0;
};
class IPointerExitHandler : public virtual IEventSystemHandler {
public:
    virtual void OnPointerExit(PointerEventData& eventData) = 0;
};
class IPointerDownHandler : public virtual IEventSystemHandler {
public:
    virtual void OnPointerDown(PointerEventData& eventData) = 0;
};
class IPointerUpHandler : public virtual IEventSystemHandler {
public:
    virtual void OnPointerUp(PointerEventData& eventData) = 0;
};
class IPointerClickHandler : public virtual IEventSystemHandler {
public:
    virtual void OnPointerClick(PointerEventData& eventData) = 0;
};
class IInitializePotentialDragHandler : public virtual IEventSystemHandler {
public:
    virtual void OnInitializePotentialDrag(PointerEventData& eventData) = 0;
};
class IBeginDragHandler : public virtual IEventSystemHandler {
public:
    virtual void OnBeginDrag(PointerEventData& eventData) = 0;
};
class IDragHandler : public virtual IEventSystemHandler {
public:
    virtual void OnDrag(PointerEventData& eventData) = 0;
};
class IEndDragHandler : public virtual IEventSystemHandler {
public:
    virtual void OnEndDrag(PointerEventData& eventData) = 0;
};
class IDropHandler : public virtual IEventSystemHandler {
public:
    virtual void OnDrop(PointerEventData& eventData) = 0;
};
class IScrollHandler : public virtual IEventSystemHandler {
public:
    virtual void OnScroll(PointerEventData& eventData) = 0;
};
class ISelectHandler : public virtual IEventSystemHandler {
public:
    virtual void OnSelect(BaseEventData& eventData) = 0;
};
class IDeselectHandler : public virtual IEventSystemHandler {
public:
    virtual void OnDeselect(BaseEventData& eventData) = 0;
};
class ISubmitHandler : public virtual IEventSystemHandler {
public:
    virtual void OnSubmit(BaseEventData& eventData) = 0;
};
// Keyboard input for the selected object: typed text (UTF-8) and keys.
class ITextInputHandler : public virtual IEventSystemHandler {
public:
    virtual void OnTextInput(const std::string& utf8) = 0;
    virtual void OnKeyDown(KeyCode key) = 0;
};

}  // namespace engine
