#pragma once

#include "engine/canvas/EventInterfaces.h"
#include "engine/canvas/Selectable.h"
#include "engine/canvas/UiClone.h"
#include "engine/canvas/UiEvent.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "platform/haptics/Haptics.h"

using HapticTypes = platform::haptics::HapticTypes;

enum class VibrationMode { Click = 0, OnEnter = 1, OnValChange = 2, OnDrag = 3 };

// One short haptic when the control it sits beside is clicked, entered,
// dragged or changes its value (by mode). A gate lets at most one gated
// haptic through every 0.25 s of game time. Drags still reach the list the
// control sits in.
class UniversalVibration : public engine::Component,
                           public engine::IPointerEnterHandler,
                           public engine::IPointerClickHandler,
                           public engine::IInitializePotentialDragHandler,
                           public engine::IBeginDragHandler,
                           public engine::IDragHandler,
                           public engine::IEndDragHandler,
                           public engine::IReferenceOwner {
public:
    static constexpr float GateSeconds = 0.25f;

    HapticTypes hapticTypes = HapticTypes::Selection;
    VibrationMode vibrationModes = VibrationMode::Click;
    // Watched in OnValChange mode; the slider of this object when empty.
    engine::Weak<engine::Selectable> selectable;
    bool isReadyVibration = true;

    // Closed gate: no. Open gate: closes it, schedules the reopening and
    // answers yes.
    bool IsReadyVibration();

    void OnPointerEnter(engine::PointerEventData& eventData) override;
    void OnPointerClick(engine::PointerEventData& eventData) override;
    void OnInitializePotentialDrag(engine::PointerEventData& eventData) override;
    void OnBeginDrag(engine::PointerEventData& eventData) override;
    void OnDrag(engine::PointerEventData& eventData) override;
    void OnEndDrag(engine::PointerEventData& eventData) override;

    void OnEnable() override;
    void Start() override;
    void OnDestroy() override;
    std::unique_ptr<engine::Component> Clone() const override;
    void RemapReferences(const engine::ReferenceMap& map) override;

    // Which event the value-change mode watches on this control (by its
    // exact class): "click", "toggle", "slider", "scrollbar", "dropdown",
    // "inputfield" or "" for none.
    static const char* WatchedEventOf(const engine::Selectable* control);

private:
    engine::Routine ReopenGate();
    void Vibrate() const;
    void OnValueChanged();
    void Unwatch();
    // Listening to drags makes this object the drag handler, which would
    // take the drag away from a scroll view above it; when nothing else on
    // this object handles drags, each drag event also goes on to the first
    // handler above.
    bool ForwardsDrags() const;
    template <class H, class F>
    void ForwardDrag(F fn);

    engine::Weak<engine::Selectable> watched_;
    engine::ListenerId listener_ = 0;
};
