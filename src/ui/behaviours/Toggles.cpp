/*
 * Ties toggles, buttons and an input field to what the user sees: colours, knob position,
 * highlight images, sibling order and submitting on Enter. The toggle components apply the present
 * state once and also listen for changes, keeping the listener id so that it can be taken off on
 * destruction; an id of 0 means none. The radio group corrects its toggles silently, without
 * raising their events, and the tab component picks such changes up by reading its toggle each
 * frame.
 */
#include "ui/behaviours/Toggles.h"

#include "engine/anim/TransformTweens.h"
#include "engine/anim/ui/UiTweens.h"
#include "engine/canvas/Button.h"
#include "engine/canvas/Image.h"
#include "engine/canvas/InputField.h"
#include "engine/canvas/RectTransform.h"
#include "engine/canvas/Text.h"
#include "engine/canvas/Toggle.h"
#include "engine/core/GameObject.h"

// ---- ToggleSwitch ----------------------------------------------------------

void ToggleSwitch::Start() {
    // The present state is applied with duration 0, so the switch does not animate when it first
    // appears. A missing toggle counts as off.
    auto* t = toggle.Get();
    if (t && t->isOn()) Show(0);
    else Hide(0);
    if (!t) return;
    engine::Weak<ToggleSwitch> self(this);
    listener_ = t->onValueChanged.AddListener([self](bool v) {
        if (auto* s = self.Get()) s->OnValueChange(v);
    });
}

void ToggleSwitch::OnDestroy() {
    if (auto* t = toggle.Get(); t && listener_) t->onValueChanged.RemoveListener(listener_);
    listener_ = 0;
}

void ToggleSwitch::OnValueChange(bool v) {
    if (v) Show(Duration);
    else Hide(Duration);
}

void ToggleSwitch::Show(float duration) {
    Tween(EnableBgColor, EnableCheckMarkColor, EnableCheckMarkPosition, duration);
}

void ToggleSwitch::Hide(float duration) {
    Tween(DisableBgColor, DisableCheckMarkColor, DisableCheckMarkPosition, duration);
}

void ToggleSwitch::Tween(engine::Color bgColor, engine::Color checkMarkColor, engine::Vec3 CheckMarkPosition,
                         float duration) {
    auto* b = bg.Get();
    auto* c = checkMark.Get();
    if (duration <= 0) {
        // At once, not on the next tween step: the first frame already shows
        // the right look.
        if (b) b->set_color(bgColor);
        if (c) {
            c->set_color(checkMarkColor);
            c->transform()->localPosition = CheckMarkPosition;
        }
        return;
    }
    if (b) engine::DOColor(b, bgColor, duration)->SetEase(Ease);
    if (c) {
        engine::DOColor(c, checkMarkColor, duration)->SetEase(Ease);
        engine::DOLocalMove(c->transform(), CheckMarkPosition, duration)->SetEase(Ease);
    }
}

// listener_ is left out because it names the source's registration; the clone makes its own in
// Start.
std::unique_ptr<engine::Component> ToggleSwitch::Clone() const {
    auto copy = std::make_unique<ToggleSwitch>();
    copy->toggle = toggle;
    copy->bg = bg;
    copy->checkMark = checkMark;
    copy->DisableBgColor = DisableBgColor;
    copy->EnableBgColor = EnableBgColor;
    copy->DisableCheckMarkColor = DisableCheckMarkColor;
    copy->EnableCheckMarkColor = EnableCheckMarkColor;
    copy->DisableCheckMarkPosition = DisableCheckMarkPosition;
    copy->EnableCheckMarkPosition = EnableCheckMarkPosition;
    copy->Duration = Duration;
    copy->Ease = Ease;
    return copy;
}

void ToggleSwitch::RemapReferences(const engine::ReferenceMap& map) {
    engine::RemapReference(toggle, map);
    engine::RemapReference(bg, map);
    engine::RemapReference(checkMark, map);
}

// ---- ChangeToggleTextColor -------------------------------------------------

void ChangeToggleTextColor::Start() {
    _toggle = GetComponent<engine::Toggle>();
    auto* t = _toggle.Get();
    if (!t) return;
    engine::Weak<ChangeToggleTextColor> self(this);
    listener_ = t->onValueChanged.AddListener([self](bool v) {
        if (auto* s = self.Get()) s->OnToggleValueChange(v);
    });
    // Adding a listener reports nothing by itself, so the first colour needs this direct call.
    OnToggleValueChange(t->isOn());
}

void ChangeToggleTextColor::OnDestroy() {
    if (auto* t = _toggle.Get(); t && listener_) t->onValueChanged.RemoveListener(listener_);
    listener_ = 0;
}

void ChangeToggleTextColor::OnToggleValueChange(bool v) {
    if (auto* text = _toggleText.Get()) text->set_color(v ? _selectColor : _normalColor);
}

std::unique_ptr<engine::Component> ChangeToggleTextColor::Clone() const {
    auto copy = std::make_unique<ChangeToggleTextColor>();
    copy->_toggleText = _toggleText;
    copy->_selectColor = _selectColor;
    copy->_normalColor = _normalColor;
    return copy;
}

void ChangeToggleTextColor::RemapReferences(const engine::ReferenceMap& map) {
    engine::RemapReference(_toggleText, map);
}

// ---- ButtonToggle ----------------------------------------------------------

void ButtonToggle::Awake() {
    toggle_ = GetComponent<engine::Toggle>();
    auto* t = toggle_.Get();
    if (!t) return;
    engine::Weak<ButtonToggle> self(this);
    listener_ = t->onValueChanged.AddListener([self](bool v) {
        if (auto* s = self.Get()) s->OnToggleValueChange(v);
    });
}

void ButtonToggle::Start() {
    if (auto* t = toggle_.Get()) OnToggleValueChange(t->isOn());
}

// SetIsOnWithoutNotify, which ToggleSelected uses, changes isOn without the event. Without this
// read each frame, a tab switched off by its group would stay unclickable and keep the selected
// colour.
void ButtonToggle::Update() {
    if (auto* t = toggle_.Get()) OnToggleValueChange(t->isOn());
}

void ButtonToggle::OnDestroy() {
    if (auto* t = toggle_.Get(); t && listener_) t->onValueChanged.RemoveListener(listener_);
    listener_ = 0;
}

void ButtonToggle::OnToggleValueChange(bool v) {
    if (auto* t = toggle_.Get()) {
        // A tab must be clickable exactly when it is off, so interactable equal to v is the state
        // to correct: v true with interactable true leads to set_interactable(false). When the two
        // already differ nothing is written, which matters because Update comes here every frame.
        if (t->interactable() == v) t->set_interactable(!v);
    }
    if (auto* label = ToggleLabel.Get()) label->set_color(v ? SelectColor : NotSelectColor);
}

std::unique_ptr<engine::Component> ButtonToggle::Clone() const {
    auto copy = std::make_unique<ButtonToggle>();
    copy->ToggleLabel = ToggleLabel;
    copy->SelectColor = SelectColor;
    copy->NotSelectColor = NotSelectColor;
    return copy;
}

void ButtonToggle::RemapReferences(const engine::ReferenceMap& map) { engine::RemapReference(ToggleLabel, map); }

// ---- ToggleSelected --------------------------------------------------------

ToggleSelected::~ToggleSelected() { Clear(); }

void ToggleSelected::Add(engine::Toggle* toggle) {
    if (!toggle) return;
    // Switched off silently, so that joining neither disturbs the toggle that is on nor runs this
    // one's other listeners.
    if (toggle->isOn()) toggle->SetIsOnWithoutNotify(false);
    engine::Weak<engine::Toggle> weak(toggle);
    // The listener captures a bare `this`, so it must be gone before the group is. The
    // destructor's Clear sees to that, and the deleted copy operations keep the listeners tied to
    // one group.
    engine::ListenerId id = toggle->onValueChanged.AddListener([this, weak](bool v) {
        if (auto* t = weak.Get()) OnToggleChanged(t, v);
    });
    // A toggle added twice keeps both listeners; both are taken off by Clear.
    auto [it, inserted] = listeners_.emplace(toggle, id);
    // For a toggle already in the map, emplace leaves the old id in place. That listener is taken
    // off and the new id stored, so one click is not handled twice.
    if (!inserted) {
        toggle->onValueChanged.RemoveListener(it->second);
        it->second = id;
    }
    toggles.push_back(weak);
    // The first toggle was switched off above, so this flip turns it on, now with the event, and
    // other listeners on it learn the starting choice.
    if (toggles.size() == 1) toggle->set_isOn(!toggle->isOn());
}

// If A is on and B is clicked, B reports true and A is switched off silently. A second click on B
// reports false, and B is put straight back on. The silent setter keeps these corrections from
// re-entering this method, which also means that A's other listeners do not hear it go off.
void ToggleSelected::OnToggleChanged(engine::Toggle* t, bool v) {
    if (v) {
        for (auto& other : toggles) {
            auto* o = other.Get();
            if (o && o != t) o->SetIsOnWithoutNotify(false);
        }
    } else {
        t->SetIsOnWithoutNotify(true);
    }
}

void ToggleSelected::Clear() {
    for (auto& weak : toggles) {
        auto* t = weak.Get();
        if (!t) continue;
        auto it = listeners_.find(t);
        if (it == listeners_.end()) continue;
        t->onValueChanged.RemoveListener(it->second);
        listeners_.erase(it);
    }
    // Entries of toggles destroyed in the meantime are still here; their addresses must not match
    // a new toggle later.
    listeners_.clear();
    toggles.clear();
}

engine::Toggle* ToggleSelected::GetFirstOnToggle() const {
    for (auto& weak : toggles)
        if (auto* t = weak.Get(); t && t->isOn()) return t;
    return nullptr;
}

// ---- ButtonChangeColor -----------------------------------------------------

namespace {
// Looks at direct children and stops at the first one named "Rect". The result is null if there is
// no such child or it has no Image, and the callers then change nothing.
engine::Image* RectImageOf(engine::Button* button) {
    if (!button) return nullptr;
    for (auto& child : button->gameObject()->children())
        if (child->name() == "Rect") return child->GetComponent<engine::Image>();
    return nullptr;
}
}  // namespace

void ButtonChangeColor::Start() { UpdateButtonAction(); }

// Ends in ShowFirst, so calling it again after the list grew also moves the highlight back to the
// first button, even if the user had chosen another.
void ButtonChangeColor::UpdateButtonAction() {
    engine::Weak<ButtonChangeColor> self(this);
    for (auto& weak : buttons) {
        auto* b = weak.Get();
        if (!b) continue;
        auto it = listeners_.find(b);
        // Same address but a different (destroyed and replaced) button.
        if (it != listeners_.end() && it->second.first.Get() == b) continue;
        engine::Weak<engine::Button> wb(b);
        engine::ListenerId id = b->onClick.AddListener([self, wb] {
            auto* me = self.Get();
            auto* clicked = wb.Get();
            if (!me || !clicked) return;
            me->CloseAllShow();
            me->Show(clicked);
        });
        listeners_[b] = {wb, id};
    }
    ShowFirst();
}

void ButtonChangeColor::OnDestroy() {
    for (auto& [key, entry] : listeners_)
        if (auto* b = entry.first.Get()) b->onClick.RemoveListener(entry.second);
    listeners_.clear();
}

void ButtonChangeColor::ShowFirst() {
    if (buttons.empty()) return;
    CloseAllShow();
    Show(buttons.front().Get());
}

void ButtonChangeColor::CloseAllShow() {
    for (auto& weak : buttons)
        if (auto* img = RectImageOf(weak.Get())) img->set_enabled(false);
}

void ButtonChangeColor::Show(engine::Button* button) {
    if (auto* img = RectImageOf(button)) img->set_enabled(true);
}

// ---- CleckDownLower --------------------------------------------------------

void CleckDownLower::Start() {
    for (auto& d : datas) {
        auto* b = d.button.Get();
        if (!b) continue;
        engine::Weak<engine::Transform> parent = d.parent;
        // The listener keeps just the weak parent, not the entry or this component, so later edits
        // to `datas` do not reach buttons already bound. The last sibling is drawn last, hence on
        // top.
        b->onClick.AddListener([parent] {
            if (auto* p = parent.Get()) p->gameObject()->SetAsLastSibling();
        });
    }
}

// ---- OnClickUI -------------------------------------------------------------

void OnClickUI::OnPointerClick(engine::PointerEventData&) { OnClick.Invoke(); }

std::unique_ptr<engine::Component> OnClickUI::Clone() const { return std::make_unique<OnClickUI>(); }

// ---- InputFieldSubmit ------------------------------------------------------

void InputFieldSubmit::Awake() {
    inputField = GetComponent<engine::InputField>();
    // In this mode Enter arrives as a newline character, which the validation hook can catch.
    if (auto* f = inputField.Get()) f->set_lineType(engine::InputField::LineType::MultiLineNewline);
}

void InputFieldSubmit::OnEnable() {
    auto* f = inputField.Get();
    // Hooking twice would save this component's own hook as the previous one, and OnDisable would
    // then put that back.
    if (!f || hooked_) return;
    previous_ = f->onValidateInput;
    engine::Weak<InputFieldSubmit> self(this);
    f->onValidateInput = [self](const std::string& text, int charIndex, char32_t addedChar) -> char32_t {
        if (auto* s = self.Get()) return s->CheckForEnter(text, charIndex, addedChar);
        return addedChar;
    };
    hooked_ = true;
}

void InputFieldSubmit::OnDisable() {
    if (!hooked_) return;
    if (auto* f = inputField.Get()) f->onValidateInput = std::move(previous_);
    // A moved-from std::function has an unspecified value, so it is emptied explicitly.
    previous_ = nullptr;
    hooked_ = false;
}

char32_t InputFieldSubmit::CheckForEnter(const std::string& text, int, char32_t addedChar) {
    if (addedChar != U'\n') return addedChar;
    // Returning 0 drops the character. With "hello" in the field and a listener bound, Enter
    // raises onSubmit with "hello" and the text gains no newline; with no listener the newline
    // goes in as typed.
    if (onSubmit.listenerCount() > 0) {
        onSubmit.Invoke(text);
        return 0;
    }
    return addedChar;
}
