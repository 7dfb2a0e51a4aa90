#pragma once

#include "engine/canvas/Button.h"
#include "engine/canvas/Slider.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"

// Shows the course video's progress on the slider of its object: time /
// length every frame, 0 without a length. Moving it does not seek.
class VideoTimeSlider : public engine::Component {
public:
    engine::Weak<engine::Slider> _slider;

    void Awake() override;
    void Update() override;
};

// A play (PlayButton true) or pause button of the course video: its
// pictures (the graphics on its object and below) show only while the
// video's playing state differs from PlayButton, and a click plays or
// pauses (the waiting pause).
class VideoControlButton : public engine::Component {
public:
    engine::Weak<engine::Button> _button;
    bool PlayButton = true;

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    void OnClick();
    engine::ListenerId listener_ = 0;
};
