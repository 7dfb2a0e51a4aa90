/*
 * Switches an on/off control and keeps the toggles of a group consistent. Clicks, submits and
 * set_isOn all end in Set, which stores the state, lets an active group react, then fades the
 * graphic and tells listeners. A toggle joins its group's list when enabled and leaves it when
 * disabled, so the group judges only registered toggles. The group acts by calling Set on the
 * others, and the recursion ends because setting the current value returns early.
 */
#include "engine/canvas/Toggle.h"

#include <algorithm>

#include "engine/canvas/Graphic.h"

namespace engine {

void Toggle::Set(bool value, bool sendCallback) {
    if (isOn_ == value) return;
    // Stored before the group is asked, because AnyTogglesOn reads it. With A on and B being
    // turned on, B already counts as on when the group sets A to false, so A stays off.
    isOn_ = value;
    ToggleGroup* g = group_.Get();
    if (g && g->isActiveAndEnabled() && IsActive()) {
        // The last toggle of a group that must keep one on stays on.
        if (isOn_ || (!g->AnyTogglesOn() && !g->allowSwitchOff)) {
            // A lone toggle that is set to false comes back to true here when allowSwitchOff is
            // false, and its listeners are still called, with true.
            isOn_ = true;
            g->NotifyToggleOn(this, sendCallback);
        }
    }
    PlayEffect(toggleTransition == ToggleTransition::None);
    if (sendCallback) onValueChanged.Invoke(isOn_);
}

void Toggle::set_group(ToggleGroup* group) {
    SetToggleGroup(group, true);
    PlayEffect(true);
}

void Toggle::SetToggleGroup(ToggleGroup* newGroup, bool setMemberValue) {
    // The old group is found through group_, so leaving it must come before group_ changes.
    // OnEnable passes the same group again, which simply registers the toggle anew.
    if (ToggleGroup* old = group_.Get()) old->UnregisterToggle(this);
    if (setMemberValue) group_.Reset(newGroup);
    if (newGroup && IsActive()) newGroup->RegisterToggle(this);
    if (newGroup && isOn_ && IsActive()) newGroup->NotifyToggleOn(this);
}

void Toggle::PlayEffect(bool instant) {
    Graphic* g = graphic.Get();
    if (!g) return;
    g->CrossFadeAlpha(isOn_ ? 1.0f : 0.0f, instant ? 0.0f : 0.1f, true);
}

void Toggle::InternalToggle() {
    if (!IsActive() || !IsInteractable()) return;
    set_isOn(!isOn_);
}

void Toggle::OnPointerClick(PointerEventData& eventData) {
    if (eventData.button != PointerButton::Left) return;
    InternalToggle();
}

void Toggle::OnSubmit(BaseEventData&) { InternalToggle(); }

void Toggle::Start() { PlayEffect(true); }

void Toggle::OnEnable() {
    Selectable::OnEnable();
    SetToggleGroup(group_.Get(), false);
    PlayEffect(true);
}

void Toggle::OnDisable() {
    // Leaves the group's list but remembers the group for re-enabling.
    if (ToggleGroup* g = group_.Get()) g->UnregisterToggle(this);
    Selectable::OnDisable();
}

void Toggle::OnDestroy() {
    if (ToggleGroup* g = group_.Get()) g->UnregisterToggle(this);
}

void Toggle::RemapReferences(const ReferenceMap& map) {
    Selectable::RemapReferences(map);
    RemapReference(graphic, map);
    RemapReference(group_, map);
}

std::unique_ptr<Component> Toggle::Clone() const {
    auto t = std::make_unique<Toggle>();
    CopySelectableTo(*t);
    t->toggleTransition = toggleTransition;
    // This and group_ still point at the original's objects until RemapReferences moves them to
    // the copies.
    t->graphic = graphic;
    t->isOn_ = isOn_;
    t->group_ = group_;
    return t;
}

// ToggleGroup

std::vector<Toggle*> ToggleGroup::toggles() const {
    std::vector<Toggle*> out;
    for (auto& w : toggles_)
        if (Toggle* t = w.Get()) out.push_back(t);
    return out;
}

void ToggleGroup::NotifyToggleOn(Toggle* toggle, bool sendCallback) {
    // toggles() returns a copy, so listeners that change the group's list do not invalidate this
    // loop.
    for (Toggle* t : toggles()) {
        if (t == toggle) continue;
        if (sendCallback) t->set_isOn(false);
        else t->SetIsOnWithoutNotify(false);
    }
}

void ToggleGroup::RegisterToggle(Toggle* toggle) {
    if (!toggle) return;
    for (auto& w : toggles_)
        if (w.Get() == toggle) return;
    toggles_.emplace_back(toggle);
}

void ToggleGroup::UnregisterToggle(Toggle* toggle) {
    // Entries whose toggle no longer exists are dropped as well.
    std::erase_if(toggles_, [toggle](const Weak<Toggle>& w) { return !w.Get() || w.Get() == toggle; });
}

bool ToggleGroup::AnyTogglesOn() const {
    for (Toggle* t : toggles())
        if (t->isOn()) return true;
    return false;
}

std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
    std::vector<Toggle*> out;
    for (Toggle* t : toggles())
        if (t->isOn()) out.push_back(t);
    return out;
}

Toggle* ToggleGroup::GetFirstActiveToggle() const {
    auto on = ActiveToggles();
    return on.empty() ? nullptr : on.front();
}

void ToggleGroup::SetAllTogglesOff(bool sendCallback) {
    bool old = allowSwitchOff;
    // Lifted during the loop, otherwise the last toggle on would turn itself back on in Set.
    allowSwitchOff = true;
    for (Toggle* t : toggles()) {
        if (sendCallback) t->set_isOn(false);
        else t->SetIsOnWithoutNotify(false);
    }
    allowSwitchOff = old;
}

void ToggleGroup::EnsureValidState() {
    auto list = toggles();
    if (!allowSwitchOff && !AnyTogglesOn() && !list.empty()) {
        list.front()->set_isOn(true);
        // Set tells the group only while both are active; this call covers the other case.
        NotifyToggleOn(list.front());
    }
    auto on = ActiveToggles();
    if (on.size() > 1) {
        Toggle* first = on.front();
        for (Toggle* t : on)
            if (t != first) t->set_isOn(false);
    }
}

std::unique_ptr<Component> ToggleGroup::Clone() const {
    auto g = std::make_unique<ToggleGroup>();
    // The list is not copied, since toggles register themselves.
    g->allowSwitchOff = allowSwitchOff;
    return g;
}

}  // namespace engine
