#pragma once

#include "engine/canvas/Selectable.h"
#include "engine/canvas/UiEvent.h"

namespace engine {

// Event kinds of the process-wide button broadcast.
enum class ButtonEventType { Click = 0, Down = 1, Up = 2, Enter = 3, Exit = 4 };

// A clickable control: a click (press and release over it) or a submit key
// while it is selected raises onClick, when it is active and interactable.
//
// Every button event anywhere is also raised on Button::broadcast with the
// button and the kind, after the button's own listeners: a pop-up kit or a
// page can follow all clicks without hooking each button. Click is sent
// only when onClick was raised; Down/Up/Enter/Exit only for interactable
// buttons.
class Button : public Selectable, public IPointerClickHandler, public ISubmitHandler {
public:
    UiEvent<> onClick;

    static UiEvent<Button&, ButtonEventType>& broadcast();

    // Raises onClick as a click would, if active and interactable; returns
    // whether it did.
    bool Press();

    void OnPointerClick(PointerEventData& eventData) override;
    void OnSubmit(BaseEventData& eventData) override;
    void OnPointerDown(PointerEventData& eventData) override;
    void OnPointerUp(PointerEventData& eventData) override;
    void OnPointerEnter(PointerEventData& eventData) override;
    void OnPointerExit(PointerEventData& eventData) override;

    // Listeners are not copied (they belong to whoever added them).
    std::unique_ptr<Component> Clone() const override;
};

}  // namespace engine
