#pragma once

#include "engine/canvas/EventInterfaces.h"
#include "engine/canvas/Sprite.h"
#include "engine/canvas/UiClone.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class Graphic;
class Image;

// Colours of a selectable's target graphic per state (multiplied into the
// graphic's own colour), and the fade time between them.
struct ColorBlock {
    Color normalColor{1, 1, 1, 1};
    Color highlightedColor = Color::FromBytes(245, 245, 245);
    Color pressedColor = Color::FromBytes(200, 200, 200);
    Color selectedColor = Color::FromBytes(245, 245, 245);
    Color disabledColor = Color::FromBytes(200, 200, 200, 128);
    float colorMultiplier = 1;
    float fadeDuration = 0.1f;
};

// Sprites shown by SpriteSwap in the non-normal states.
struct SpriteState {
    SpritePtr highlightedSprite;
    SpritePtr pressedSprite;
    SpritePtr selectedSprite;
    SpritePtr disabledSprite;
};

// Base of every interactive control: interactable state (also switched off
// by a canvas group above), visual state (normal, highlighted while the
// pointer is over it, pressed, selected, disabled) shown through its target
// graphic, and selection by the event system.
class Selectable : public Component,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerEnterHandler,
                   public IPointerExitHandler,
                   public ISelectHandler,
                   public IDeselectHandler,
                   public IReferenceOwner {
public:
    enum class Transition { None, ColorTint, SpriteSwap };
    enum class SelectionState { Normal, Highlighted, Pressed, Selected, Disabled };

    bool interactable() const { return interactable_; }
    void set_interactable(bool value);
    // interactable, and no canvas group above forbids it.
    bool IsInteractable() const;
    bool IsActive() const { return isActiveAndEnabled(); }

    Transition transition = Transition::ColorTint;
    ColorBlock colors;
    SpriteState spriteState;
    Weak<Graphic> targetGraphic;
    // The target graphic as an image (for SpriteSwap), if it is one.
    Image* image() const;

    SelectionState currentSelectionState() const;
    bool isPointerInside() const { return pointerInside_; }
    bool isPointerDown() const { return pointerDown_; }

    // Makes this the event system's selected object.
    void Select();
    // Shows the state again after a canvas group above changed whether it
    // allows interaction (the group does not tell its selectables itself).
    void OnCanvasGroupChanged() { UpdateVisualState(true); }

    void OnPointerDown(PointerEventData& eventData) override;
    void OnPointerUp(PointerEventData& eventData) override;
    void OnPointerEnter(PointerEventData& eventData) override;
    void OnPointerExit(PointerEventData& eventData) override;
    void OnSelect(BaseEventData& eventData) override;
    void OnDeselect(BaseEventData& eventData) override;

    void RemapReferences(const ReferenceMap& map) override;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

protected:
    // Shows the current state on the target graphic (instantly or faded).
    void UpdateVisualState(bool instant);
    virtual void DoStateTransition(SelectionState state, bool instant);
    void CopySelectableTo(Selectable& other) const;

private:
    bool interactable_ = true;
    bool pointerInside_ = false;
    bool pointerDown_ = false;
    bool hasSelection_ = false;
    SpritePtr normalSprite_;
    bool normalSpriteKnown_ = false;
};

}  // namespace engine
