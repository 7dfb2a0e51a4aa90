/*
 * Both widgets read the shared player behind GameEntry::Video on every update, so they follow it
 * no matter who starts or stops it. A click on the button is the one thing here that acts back on
 * the player.
 */
#include "training/video/VideoWidgets.h"

#include "engine/canvas/Graphic.h"
#include "engine/core/GameObject.h"
#include "shell/GameEntry.h"
#include "training/video/VideoManager.h"

void VideoTimeSlider::Awake() { _slider = GetComponent<engine::Slider>(); }

void VideoTimeSlider::Update() {
    auto* slider = _slider.Get();
    if (!slider) return;
    auto* video = GameEntry::Video.Get();
    // Without a player the length counts as 0, which skips the division; 30 s of 120 s gives 0.25.
    const double length = video ? video->length() : 0;
    slider->set_value(length > 0 ? static_cast<float>(video->time() / length) : 0.0f);
}

void VideoControlButton::Awake() {
    _button = GetComponent<engine::Button>();
    if (auto* button = _button.Get()) {
        // Weak, so a click after the component is gone does nothing.
        engine::Weak<VideoControlButton> self(this);
        listener_ = button->onClick.AddListener([self] {
            if (auto* s = self.Get()) s->OnClick();
        });
    }
}

void VideoControlButton::OnDestroy() {
    if (auto* button = _button.Get()) button->onClick.RemoveListener(listener_);
}

void VideoControlButton::Update() {
    auto* video = GameEntry::Video.Get();
    // A missing player counts as not playing: play buttons show and pause buttons hide.
    const bool show = (video && video->isPlaying()) != PlayButton;
    for (auto* graphic : gameObject()->GetComponentsInChildren<engine::Graphic>(true))
        if (graphic->enabled() != show) graphic->set_enabled(show);
}

void VideoControlButton::OnClick() {
    auto* video = GameEntry::Video.Get();
    if (!video) return;
    if (PlayButton) video->PlayVideo();
    else video->PauseVideo();
}
