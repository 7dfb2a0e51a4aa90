#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/anim/Ease.h"
#include "engine/canvas/EventInterfaces.h"
#include "engine/canvas/UiClone.h"
#include "engine/canvas/UiEvent.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {
class Button;
class Image;
class InputField;
class Text;
class Toggle;
class Transform;
}  // namespace engine

// An animated on/off switch: background colour, knob colour and knob
// position follow the toggle.
class ToggleSwitch : public engine::Component, public engine::IReferenceOwner {
public:
    engine::Weak<engine::Toggle> toggle;
    engine::Weak<engine::Image> bg;
    engine::Weak<engine::Image> checkMark;
    engine::Color DisableBgColor{0.3411765f, 0.3568628f, 0.4039216f, 1};
    engine::Color EnableBgColor{0.9294118f, 0.3176471f, 0.254902f, 1};
    engine::Color DisableCheckMarkColor{0.4666667f, 0.482353f, 0.5176471f, 1};
    engine::Color EnableCheckMarkColor{1, 1, 1, 1};
    engine::Vec3 DisableCheckMarkPosition{-25, 0, 0};
    engine::Vec3 EnableCheckMarkPosition{25, 0, 0};
    float Duration = 0.4f;
    engine::Ease Ease = engine::Ease::Flash;

    void Start() override;
    void OnDestroy() override;
    void OnValueChange(bool v);
    void Show(float duration);
    void Hide(float duration);
    void Tween(engine::Color bgColor, engine::Color checkMarkColor, engine::Vec3 CheckMarkPosition, float duration);
    std::unique_ptr<engine::Component> Clone() const override;
    void RemapReferences(const engine::ReferenceMap& map) override;

private:
    engine::ListenerId listener_ = 0;
};

// The label colour follows the toggle on its object.
class ChangeToggleTextColor : public engine::Component, public engine::IReferenceOwner {
public:
    engine::Weak<engine::Toggle> _toggle;
    engine::Weak<engine::Text> _toggleText;
    engine::Color _selectColor{1, 1, 1, 1};
    engine::Color _normalColor{0.92f, 0.31f, 0.25f, 1};

    void Start() override;
    void OnDestroy() override;
    void OnToggleValueChange(bool v);
    std::unique_ptr<engine::Component> Clone() const override;
    void RemapReferences(const engine::ReferenceMap& map) override;

private:
    engine::ListenerId listener_ = 0;
};

// A tab: the toggle on its object cannot be clicked while on, and its label
// shows the selected colour.
class ButtonToggle : public engine::Component, public engine::IReferenceOwner {
public:
    engine::Weak<engine::Text> ToggleLabel;
    engine::Color SelectColor{1, 1, 1, 1};
    engine::Color NotSelectColor{1, 1, 1, 1};
    engine::Toggle* Toggle() const { return toggle_.Get(); }

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;
    void OnToggleValueChange(bool v);
    std::unique_ptr<engine::Component> Clone() const override;
    void RemapReferences(const engine::ReferenceMap& map) override;

private:
    engine::Weak<engine::Toggle> toggle_;
    engine::ListenerId listener_ = 0;
};

// A radio group built by code: exactly one of its toggles is on, and the
// on one cannot be switched off by the user. Not a component: pages keep
// one as a member.
class ToggleSelected {
public:
    std::vector<engine::Weak<engine::Toggle>> toggles;

    ToggleSelected() = default;
    ToggleSelected(const ToggleSelected&) = delete;
    ToggleSelected& operator=(const ToggleSelected&) = delete;
    ~ToggleSelected();

    void Add(engine::Toggle* toggle);
    // Forgets every toggle and takes the group's listeners off them, so a
    // forgotten toggle no longer switches the others.
    void Clear();
    engine::Toggle* GetFirstOnToggle() const;

private:
    void OnToggleChanged(engine::Toggle* t, bool v);
    std::map<const engine::Toggle*, engine::ListenerId> listeners_;
};

// One-of-n highlight over buttons: the clicked button's "Rect" child image
// shows, the others' hide.
class ButtonChangeColor : public engine::Component {
public:
    std::vector<engine::Weak<engine::Button>> buttons;

    void Start() override;
    void OnDestroy() override;
    // Gives every button of the list the highlight listener (once per
    // button, also for buttons added since the last call), then ShowFirst.
    void UpdateButtonAction();
    void ShowFirst();
    void CloseAllShow();
    void Show(engine::Button* button);

private:
    std::map<const engine::Button*, std::pair<engine::Weak<engine::Button>, engine::ListenerId>> listeners_;
};

// A click on each entry's button brings its `parent` in front of its
// siblings.
class CleckDownLower : public engine::Component {
public:
    struct Data {
        engine::Weak<engine::Button> button;
        engine::Weak<engine::Transform> content;
        engine::Weak<engine::Transform> parent;
    };
    std::vector<Data> datas;

    void Start() override;
};

// Raises OnClick for every pointer click on its object.
class OnClickUI : public engine::Component, public engine::IPointerClickHandler {
public:
    engine::UiEvent<> OnClick;
    void OnPointerClick(engine::PointerEventData& eventData) override;
    // Listeners are not copied (they belong to whoever added them).
    std::unique_ptr<engine::Component> Clone() const override;
};

// A multi-line field where Enter submits (when a submit listener is bound)
// instead of adding a line.
class InputFieldSubmit : public engine::Component {
public:
    engine::UiEvent<const std::string&> onSubmit;
    engine::Weak<engine::InputField> inputField;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    char32_t CheckForEnter(const std::string& text, int charIndex, char32_t addedChar);

private:
    bool hooked_ = false;
    // The hook the field had before, put back when this one is removed.
    std::function<char32_t(const std::string&, int, char32_t)> previous_;
};
