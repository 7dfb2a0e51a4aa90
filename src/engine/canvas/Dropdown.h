#pragma once

#include <string>
#include <vector>

#include "engine/canvas/Selectable.h"
#include "engine/canvas/Sprite.h"
#include "engine/canvas/UiEvent.h"

namespace engine {

class Image;
class RectTransform;
class Text;
class GameObject;

// A button showing the chosen option; a click opens the option list above
// everything else (sorting order 30000), with a full-screen blocker behind
// it that closes the list when pressed. Choosing an item sets value and
// raises onValueChanged. The list is a copy of `templateRect` (an inactive
// object holding one Toggle as the item; itemText/itemImage inside that
// item get each option's text and image), or a plain list when no template
// is set. Items are named "Item <index>: <text>".
class Dropdown : public Selectable, public IPointerClickHandler, public ISubmitHandler {
public:
    struct OptionData {
        std::string text;
        SpritePtr image;
    };

    Weak<RectTransform> templateRect;
    Weak<Text> captionText;
    Weak<Image> captionImage;
    Weak<Text> itemText;
    Weak<Image> itemImage;
    UiEvent<int> onValueChanged;
    std::vector<OptionData> options;

    int value() const { return value_; }
    // Clamped to the options; raises onValueChanged when it changes.
    void set_value(int v) { Set(v, true); }
    void SetValueWithoutNotify(int v) { Set(v, false); }

    void AddOptions(const std::vector<std::string>& texts);
    void AddOptions(const std::vector<OptionData>& more);
    // Empties the options and sets the value to 0 without notifying.
    void ClearOptions();
    // Shows the current option in the caption.
    void RefreshShownValue();

    void Show();
    void Hide();
    bool IsExpanded() const { return list_.Get() != nullptr; }
    GameObject* listObject() const { return list_.Get(); }

    void OnPointerClick(PointerEventData& eventData) override;
    void OnSubmit(BaseEventData& eventData) override;

    void Start() override;
    void OnDisable() override;
    void RemapReferences(const ReferenceMap& map) override;
    std::unique_ptr<Component> Clone() const override;

private:
    void Set(int v, bool sendCallback);
    void SelectItem(int index);
    GameObject* BuildDefaultList();

    int value_ = 0;
    Weak<GameObject> list_;
    Weak<GameObject> blocker_;
};

}  // namespace engine
