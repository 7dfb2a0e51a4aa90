/*
 * Reduces pointer, selection and interactable changes to one visual state and shows it on a target
 * graphic. Event handlers only set flags and call UpdateVisualState, which derives the state from
 * those flags and passes it to the virtual DoStateTransition. Since the state is worked out afresh
 * each time, events may arrive in any order without leaving a stale state behind.
 */
#include "engine/canvas/Selectable.h"

#include "engine/canvas/CanvasGroup.h"
#include "engine/canvas/EventSystem.h"
#include "engine/canvas/FastCast.h"
#include "engine/canvas/Graphic.h"
#include "engine/canvas/Image.h"

namespace engine {

void Selectable::set_interactable(bool value) {
    if (interactable_ == value) return;
    interactable_ = value;
    // A control that can no longer be used must not stay the selected object. Switching it back on
    // does not restore the selection.
    if (!interactable_) {
        if (EventSystem* es = EventSystem::current(); es && es->currentSelectedGameObject() == gameObject())
            es->SetSelectedGameObject(nullptr);
    }
    UpdateVisualState(false);
}

bool Selectable::IsInteractable() const {
    return interactable_ && CanvasGroup::AllowsInteraction(gameObject());
}

Image* Selectable::image() const { return FastCast<Image>(targetGraphic.Get()); }

// The order of the tests is the priority. A selected control under the pointer shows Selected, not
// Highlighted, and a disabled one shows Disabled even while held down.
Selectable::SelectionState Selectable::currentSelectionState() const {
    if (!IsInteractable()) return SelectionState::Disabled;
    if (pointerDown_) return SelectionState::Pressed;
    if (hasSelection_) return SelectionState::Selected;
    if (pointerInside_) return SelectionState::Highlighted;
    return SelectionState::Normal;
}

void Selectable::Select() {
    EventSystem* es = EventSystem::current();
    // Does nothing during a selection change already in progress, so a select or deselect handler
    // calling this cannot nest another one.
    if (!es || es->alreadySelecting()) return;
    es->SetSelectedGameObject(gameObject());
}

void Selectable::OnPointerDown(PointerEventData& eventData) {
    if (eventData.button != PointerButton::Left) return;
    if (IsInteractable()) {
        if (EventSystem* es = EventSystem::current()) es->SetSelectedGameObject(gameObject());
    }
    // Set even when the control is not interactable. Disabled outranks it for now, but if the
    // control is enabled while the button is held, it shows as pressed.
    pointerDown_ = true;
    UpdateVisualState(false);
}

void Selectable::OnPointerUp(PointerEventData& eventData) {
    if (eventData.button != PointerButton::Left) return;
    pointerDown_ = false;
    UpdateVisualState(false);
}

void Selectable::OnPointerEnter(PointerEventData&) {
    pointerInside_ = true;
    UpdateVisualState(false);
}

void Selectable::OnPointerExit(PointerEventData&) {
    // The pressed flag stays, so a control held down while the pointer slides off still shows
    // Pressed until the button is released.
    pointerInside_ = false;
    UpdateVisualState(false);
}

void Selectable::OnSelect(BaseEventData&) {
    hasSelection_ = true;
    UpdateVisualState(false);
}

void Selectable::OnDeselect(BaseEventData&) {
    hasSelection_ = false;
    UpdateVisualState(false);
}

void Selectable::Awake() {
    // A graphic assigned beforehand wins over the one on the same object.
    if (!targetGraphic) targetGraphic = GetComponent<Graphic>();
}

void Selectable::OnEnable() { UpdateVisualState(true); }

// Clears the flags so the control does not come back pressed or highlighted when enabled again.
// The transition is called directly because UpdateVisualState returns early for an inactive
// component.
void Selectable::OnDisable() {
    pointerInside_ = false;
    pointerDown_ = false;
    hasSelection_ = false;
    DoStateTransition(SelectionState::Normal, true);
}

void Selectable::UpdateVisualState(bool instant) {
    if (!isActiveAndEnabled()) return;
    DoStateTransition(currentSelectionState(), instant);
}

void Selectable::DoStateTransition(SelectionState state, bool instant) {
    switch (transition) {
        case Transition::None:
            return;
        case Transition::ColorTint: {
            Graphic* g = targetGraphic.Get();
            if (!g) return;
            Color c = colors.normalColor;
            switch (state) {
                case SelectionState::Normal: c = colors.normalColor; break;
                case SelectionState::Highlighted: c = colors.highlightedColor; break;
                case SelectionState::Pressed: c = colors.pressedColor; break;
                case SelectionState::Selected: c = colors.selectedColor; break;
                case SelectionState::Disabled: c = colors.disabledColor; break;
            }
            float m = colors.colorMultiplier;
            // The multiplier can brighten dark tints, but each channel, alpha included, stops at
            // 1: with a multiplier of 2, 0.4 becomes 0.8 and 0.6 becomes 1.
            Color tint(Clamp01(c.r * m), Clamp01(c.g * m), Clamp01(c.b * m), Clamp01(c.a * m));
            g->CrossFadeColor(tint, instant ? 0 : colors.fadeDuration, true, true);
            return;
        }
        case Transition::SpriteSwap: {
            Image* img = image();
            if (!img) return;
            // Stays empty for Normal and for a state without a sprite, so the override of the
            // previous state is cleared. The swap is immediate whatever the instant argument says.
            SpritePtr s;
            switch (state) {
                case SelectionState::Normal: break;
                case SelectionState::Highlighted: s = spriteState.highlightedSprite; break;
                case SelectionState::Pressed: s = spriteState.pressedSprite; break;
                case SelectionState::Selected: s = spriteState.selectedSprite; break;
                case SelectionState::Disabled: s = spriteState.disabledSprite; break;
            }
            img->set_overrideSprite(s);
            return;
        }
    }
}

void Selectable::RemapReferences(const ReferenceMap& map) { RemapReference(targetGraphic, map); }

// For the Clone of derived controls. Pointer and selection flags are left out, so the copy starts
// untouched, and its target graphic is still the source's until RemapReferences runs.
void Selectable::CopySelectableTo(Selectable& other) const {
    other.interactable_ = interactable_;
    other.transition = transition;
    other.colors = colors;
    other.spriteState = spriteState;
    other.targetGraphic = targetGraphic;
    other.set_enabled(enabled());
}

}  // namespace engine
