/*
 * Turns pointer and submit events into button events. A left click and a submit both end in Press,
 * which tells the button's own listeners first and then those of the broadcast shared by all
 * buttons. The other pointer handlers let Selectable react first and then broadcast, provided the
 * button is active and interactable.
 */
#include "engine/canvas/Button.h"

namespace engine {

UiEvent<Button&, ButtonEventType>& Button::broadcast() {
    static UiEvent<Button&, ButtonEventType> event;
    return event;
}

bool Button::Press() {
    if (!IsActive() || !IsInteractable()) return false;
    // The weak handle is taken before the listeners run, since `this` may be gone afterwards. The
    // press still counts then and returns true, but the broadcast is skipped.
    Weak<Button> self(this);
    onClick.Invoke();
    // A listener may have destroyed the button at once.
    if (Button* b = self.Get()) broadcast().Invoke(*b, ButtonEventType::Click);
    return true;
}

void Button::OnPointerClick(PointerEventData& eventData) {
    if (eventData.button != PointerButton::Left) return;
    Press();
}

void Button::OnSubmit(BaseEventData&) { Press(); }

void Button::OnPointerDown(PointerEventData& eventData) {
    Selectable::OnPointerDown(eventData);
    if (IsActive() && IsInteractable()) broadcast().Invoke(*this, ButtonEventType::Down);
}

void Button::OnPointerUp(PointerEventData& eventData) {
    Selectable::OnPointerUp(eventData);
    if (IsActive() && IsInteractable()) broadcast().Invoke(*this, ButtonEventType::Up);
}

void Button::OnPointerEnter(PointerEventData& eventData) {
    Selectable::OnPointerEnter(eventData);
    if (IsActive() && IsInteractable()) broadcast().Invoke(*this, ButtonEventType::Enter);
}

void Button::OnPointerExit(PointerEventData& eventData) {
    Selectable::OnPointerExit(eventData);
    if (IsActive() && IsInteractable()) broadcast().Invoke(*this, ButtonEventType::Exit);
}

std::unique_ptr<Component> Button::Clone() const {
    auto b = std::make_unique<Button>();
    CopySelectableTo(*b);
    return b;
}

}  // namespace engine
