#pragma once

#include <vector>

#include "engine/canvas/Selectable.h"
#include "engine/canvas/UiEvent.h"

namespace engine {

class ToggleGroup;

// An on/off control. A click (or submit) flips it; onValueChanged is raised
// with the new state unless it was set with SetIsOnWithoutNotify. The check
// mark `graphic` is shown while on (faded in 0.1 s with the Fade
// transition). In a group, turning one toggle on turns the others off, and
// the last one on cannot be turned off unless the group allows switching off.
class Toggle : public Selectable, public IPointerClickHandler, public ISubmitHandler {
public:
    enum class ToggleTransition { None, Fade };

    ToggleTransition toggleTransition = ToggleTransition::Fade;
    Weak<Graphic> graphic;
    UiEvent<bool> onValueChanged;

    bool isOn() const { return isOn_; }
    void set_isOn(bool value) { Set(value, true); }
    void SetIsOnWithoutNotify(bool value) { Set(value, false); }

    ToggleGroup* group() const { return group_.Get(); }
    void set_group(ToggleGroup* group);

    void OnPointerClick(PointerEventData& eventData) override;
    void OnSubmit(BaseEventData& eventData) override;

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void RemapReferences(const ReferenceMap& map) override;
    std::unique_ptr<Component> Clone() const override;

private:
    friend class ToggleGroup;
    void Set(bool value, bool sendCallback);
    void SetToggleGroup(ToggleGroup* group, bool setMemberValue);
    void PlayEffect(bool instant);
    void InternalToggle();

    bool isOn_ = false;
    Weak<ToggleGroup> group_;
};

// Keeps at most one of its toggles on (exactly one unless allowSwitchOff).
class ToggleGroup : public Component {
public:
    bool allowSwitchOff = false;

    // Turns every other toggle of the group off (with or without their
    // listeners being told).
    void NotifyToggleOn(Toggle* toggle, bool sendCallback = true);
    void RegisterToggle(Toggle* toggle);
    void UnregisterToggle(Toggle* toggle);
    // Turns the first toggle on when none is and switching off is not
    // allowed; turns all but the first on one off when several are.
    void EnsureValidState();
    bool AnyTogglesOn() const;
    std::vector<Toggle*> ActiveToggles() const;
    Toggle* GetFirstActiveToggle() const;
    void SetAllTogglesOff(bool sendCallback = true);
    std::vector<Toggle*> toggles() const;

    void Start() override { EnsureValidState(); }
    void OnEnable() override { EnsureValidState(); }
    std::unique_ptr<Component> Clone() const override;

private:
    std::vector<Weak<Toggle>> toggles_;
};

}  // namespace engine
