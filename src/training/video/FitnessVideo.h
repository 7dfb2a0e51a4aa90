#pragma once

#include <functional>
#include <string>

#include "engine/anim/Tween.h"
#include "engine/canvas/EventInterfaces.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {
class CanvasGroup;
class GameObject;
class Slider;
class Text;
}  // namespace engine

// The seek bar of the workout overlay: a slider that stops following the
// video while the finger is on it and reports its value when the finger is
// lifted (the overlay seeks then, never while dragging).
class ProgressBar : public engine::Component, public engine::IPointerDownHandler, public engine::IPointerUpHandler {
public:
    engine::Weak<engine::Slider> slider;  // the slider on this object unless set
    bool isDrop = false;                  // the finger is on the bar
    std::function<void(float)> OnValueChange;

    // Ignored while the finger is on the bar.
    void SetVal(float value);
    float value() const;

    void Awake() override;
    void OnPointerDown(engine::PointerEventData& eventData) override;
    void OnPointerUp(engine::PointerEventData& eventData) override;
};

// The control overlay of the workout pages: seek bar, remaining time and a
// stall sign. It fades out after 5 s of playback and comes back with a tap;
// a tap on the shown overlay hides it. It also keeps the training progress
// the pages report when they close. The object carries a catch area that
// stays hit-testable while the fading group lets touches through, so a tap
// on the hidden overlay still reaches it.
class FitnessVideo : public engine::Component, public engine::IPointerDownHandler, public engine::IPointerClickHandler {
public:
    static constexpr float FadeSeconds = 0.4f;

    ProgressBar* Process = nullptr;
    engine::Text* VideoTime = nullptr;
    engine::CanvasGroup* Group = nullptr;  // the fading part
    engine::GameObject* Stalled = nullptr;  // optional

    bool isPlay = false;  // set every frame by the page: its play state
    float trainTime = 0;
    std::string trainProgress;
    bool ifFinish = false;
    float hideTime = 5;
    float currentHideTime = 0;

    void ShowMenu();
    void HideMenu();
    bool shown() const { return shown_; }

    // "mm:ss" of whole seconds (minutes may pass 59).
    static std::string MinutesSeconds(double seconds);

    void Start() override;
    void OnEnable() override;
    void Update() override;
    void OnDestroy() override;
    void OnPointerDown(engine::PointerEventData& eventData) override;
    void OnPointerClick(engine::PointerEventData& eventData) override;

private:
    void Fade(float alpha);

    bool shown_ = false;
    // Whether the overlay was shown when the current press began: the press
    // itself shows it, so the click must judge by the state before it.
    bool shownAtPress_ = false;
    engine::TweenPtr fade_;
};

// Builds the overlay stretched over `parent` (a bar along the bottom with
// the seek bar, the remaining time and the stall sign) with the theme's
// looks; the page places it above its video and below its own buttons.
FitnessVideo* AddFitnessVideo(engine::GameObject& parent, const std::string& name = "FitnessVideo");
