/*
 * Fires a haptic pulse for one chosen kind of interaction: pointer entry, drag, click or a
 * control's value change. Pulses depend on a gate, a flag that some paths close on use and others
 * merely read, and that a timed coroutine opens again. Since this component takes drag events that
 * a parent such as a scroll view may need, it hands them up the hierarchy. In value-change mode
 * Start attaches a listener to one control, and Unwatch takes it off on destruction.
 */
#include "ui/behaviours/UniversalVibration.h"

#include <cstring>
#include <string>
#include <typeinfo>

#include "engine/canvas/Button.h"
#include "engine/canvas/Dropdown.h"
#include "engine/canvas/EventSystem.h"
#include "engine/canvas/InputField.h"
#include "engine/canvas/Slider.h"
#include "engine/canvas/Toggle.h"
#include "engine/core/GameObject.h"

// Asks and closes in one step: a true result has already shut the gate for GateSeconds. Pointer
// entry and OnDrag therefore test the mode first, so that in other modes they leave the gate
// alone.
bool UniversalVibration::IsReadyVibration() {
    if (!isReadyVibration) return false;
    isReadyVibration = false;
    StartCoroutine(ReopenGate());
    return true;
}

engine::Routine UniversalVibration::ReopenGate() {
    co_await engine::WaitSeconds(GateSeconds);
    isReadyVibration = true;
}

void UniversalVibration::Vibrate() const { platform::haptics::Haptic(hapticTypes, false); }

void UniversalVibration::OnPointerEnter(engine::PointerEventData&) {
    if (vibrationModes == VibrationMode::OnEnter && IsReadyVibration()) Vibrate();
}

bool UniversalVibration::ForwardsDrags() const {
    for (auto& c : gameObject()->components()) {
        // This component is itself a drag handler and must be skipped, or the test would find it
        // each time. Another active handler on the object receives the drag directly, and passing
        // it up as well would make two handlers act on one drag.
        if (c.get() == this || !c->isActiveAndEnabled()) continue;
        if (dynamic_cast<engine::IDragHandler*>(c.get())) return false;
    }
    return gameObject()->parent() != nullptr;
}

template <class H, class F>
void UniversalVibration::ForwardDrag(F fn) {
    if (!ForwardsDrags()) return;
    // The search starts at the parent; from this object it would find this component again and
    // recurse.
    engine::ExecuteEvents::ExecuteHierarchy<H>(gameObject()->parent(), fn);
}

void UniversalVibration::OnInitializePotentialDrag(engine::PointerEventData& eventData) {
    ForwardDrag<engine::IInitializePotentialDragHandler>(
        [&](engine::IInitializePotentialDragHandler& h) { h.OnInitializePotentialDrag(eventData); });
}

void UniversalVibration::OnBeginDrag(engine::PointerEventData& eventData) {
    // Reads the flag without closing the gate, so the first OnDrag can still pulse.
    if (vibrationModes == VibrationMode::OnDrag && isReadyVibration) Vibrate();
    ForwardDrag<engine::IBeginDragHandler>([&](engine::IBeginDragHandler& h) { h.OnBeginDrag(eventData); });
}

void UniversalVibration::OnDrag(engine::PointerEventData& eventData) {
    if (vibrationModes == VibrationMode::OnDrag && IsReadyVibration()) Vibrate();
    ForwardDrag<engine::IDragHandler>([&](engine::IDragHandler& h) { h.OnDrag(eventData); });
}

void UniversalVibration::OnEndDrag(engine::PointerEventData& eventData) {
    ForwardDrag<engine::IEndDragHandler>([&](engine::IEndDragHandler& h) { h.OnEndDrag(eventData); });
}

void UniversalVibration::OnPointerClick(engine::PointerEventData&) {
    // The gate is asked first, so a click closes it in every mode.
    if (IsReadyVibration() && vibrationModes == VibrationMode::Click) Vibrate();
}

void UniversalVibration::OnValueChanged() {
    // Reads the gate without closing it, so changes in a row can each pulse while it is open. A
    // click on this object closes it for a while.
    if (vibrationModes == VibrationMode::OnValChange && isReadyVibration) Vibrate();
}

void UniversalVibration::OnEnable() {
    // The reopening routine dies with a deactivated object; without this a
    // control switched off during the wait would never vibrate again.
    isReadyVibration = true;
}

const char* UniversalVibration::WatchedEventOf(const engine::Selectable* control) {
    if (!control) return "";
    // Compares the exact dynamic type, so a class derived from Slider gives "" and is not watched.
    // Start and Unwatch rely on the returned name for their static_casts. The null test must come
    // first, because typeid on a dereferenced null pointer throws.
    const std::type_info& t = typeid(*control);
    if (t == typeid(engine::Button)) return "click";
    if (t == typeid(engine::Toggle)) return "toggle";
    if (t == typeid(engine::Slider)) return "slider";
    if (t == typeid(engine::Scrollbar)) return "scrollbar";
    if (t == typeid(engine::Dropdown)) return "dropdown";
    if (t == typeid(engine::InputField)) return "inputfield";
    return "";
}

void UniversalVibration::Start() {
    if (vibrationModes != VibrationMode::OnValChange) return;
    // With nothing assigned, a Slider on the same object is tried; another kind of control has to
    // be set in `selectable`.
    if (!selectable) selectable = GetComponent<engine::Slider>();
    engine::Selectable* control = selectable.Get();
    if (!control) return;
    engine::Weak<UniversalVibration> self(this);
    auto changed = [self] {
        if (auto* s = self.Get()) s->OnValueChanged();
    };
    const std::string kind = WatchedEventOf(control);
    if (kind == "click") {
        listener_ = static_cast<engine::Button*>(control)->onClick.AddListener(changed);
    } else if (kind == "toggle") {
        listener_ = static_cast<engine::Toggle*>(control)->onValueChanged.AddListener([changed](bool) { changed(); });
    } else if (kind == "slider") {
        listener_ = static_cast<engine::Slider*>(control)->onValueChanged.AddListener([changed](float) { changed(); });
    } else if (kind == "scrollbar") {
        listener_ =
            static_cast<engine::Scrollbar*>(control)->onValueChanged.AddListener([changed](float) { changed(); });
    } else if (kind == "dropdown") {
        listener_ = static_cast<engine::Dropdown*>(control)->onValueChanged.AddListener([changed](int) { changed(); });
    } else if (kind == "inputfield") {
        listener_ = static_cast<engine::InputField*>(control)->onValueChanged.AddListener(
            [changed](const std::string&) { changed(); });
    } else {
        return;
    }
    // Set after a listener is attached, so watched_ and listener_ form a pair. Unwatch goes by it
    // rather than by `selectable`, which RemapReferences can change.
    watched_ = control;
}

void UniversalVibration::Unwatch() {
    engine::Selectable* control = watched_.Get();
    // A control that was destroyed took its event along, so there is nothing to remove.
    if (!control || listener_ == 0) return;
    const std::string kind = WatchedEventOf(control);
    if (kind == "click") static_cast<engine::Button*>(control)->onClick.RemoveListener(listener_);
    else if (kind == "toggle") static_cast<engine::Toggle*>(control)->onValueChanged.RemoveListener(listener_);
    else if (kind == "slider") static_cast<engine::Slider*>(control)->onValueChanged.RemoveListener(listener_);
    else if (kind == "scrollbar") static_cast<engine::Scrollbar*>(control)->onValueChanged.RemoveListener(listener_);
    else if (kind == "dropdown") static_cast<engine::Dropdown*>(control)->onValueChanged.RemoveListener(listener_);
    else if (kind == "inputfield") static_cast<engine::InputField*>(control)->onValueChanged.RemoveListener(listener_);
    listener_ = 0;
    watched_.Reset();
}

void UniversalVibration::OnDestroy() { Unwatch(); }

// The gate, listener id and watched control are left out: the clone opens its gate in OnEnable and
// attaches for itself in Start.
std::unique_ptr<engine::Component> UniversalVibration::Clone() const {
    auto copy = std::make_unique<UniversalVibration>();
    copy->hapticTypes = hapticTypes;
    copy->vibrationModes = vibrationModes;
    copy->selectable = selectable;
    return copy;
}

void UniversalVibration::RemapReferences(const engine::ReferenceMap& map) {
    engine::RemapReference(selectable, map);
}
