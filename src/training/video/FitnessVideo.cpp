/*
 * Runs the control overlay above a workout video: the seek bar, the remaining time, the fading
 * menu and the stall sign. Each frame Update copies the video's position into the bar and the
 * training progress, while a released bar sends its value back as a seek. Presses and clicks share
 * one idle counter with Update, which hides the menu once the counter passes its limit. The
 * builder at the end creates the object tree and wires its parts into the overlay.
 */
#include "training/video/FitnessVideo.h"

#include <cmath>
#include <cstdio>

#include "engine/anim/ui/UiTweens.h"
#include "engine/canvas/CanvasGroup.h"
#include "engine/canvas/Image.h"
#include "engine/canvas/RectTransform.h"
#include "engine/canvas/Slider.h"
#include "engine/canvas/Text.h"
#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "shell/GameEntry.h"
#include "training/video/VideoManager.h"
#include "ui/theme/PageKit.h"

namespace {
// Zero without a running app, so the idle counter simply stands still.
float FrameSeconds() {
    auto* app = engine::App::Current();
    return app ? static_cast<float>(app->time().deltaTime) : 0.0f;
}
}  // namespace

// ---- ProgressBar ----

void ProgressBar::Awake() {
    if (!slider.Get()) slider = GetComponent<engine::Slider>();
}

void ProgressBar::SetVal(float value) {
    if (isDrop) return;
    // Set without notifying, so following the video does not look like user input to the slider's
    // listeners.
    if (auto* s = slider.Get()) s->SetValueWithoutNotify(value);
}

float ProgressBar::value() const {
    auto* s = slider.Get();
    return s ? s->value() : 0.0f;
}

void ProgressBar::OnPointerDown(engine::PointerEventData&) { isDrop = true; }

void ProgressBar::OnPointerUp(engine::PointerEventData&) {
    // The value is reported before the flag is cleared: until the seek has been asked for, SetVal
    // must not overwrite the position the finger chose.
    if (OnValueChange) OnValueChange(value());
    isDrop = false;
}

// ---- FitnessVideo ----

std::string FitnessVideo::MinutesSeconds(double seconds) {
    const long whole = seconds > 0 && std::isfinite(seconds) ? static_cast<long>(seconds) : 0;
    char text[32];
    std::snprintf(text, sizeof text, "%02ld:%02ld", whole / 60, whole % 60);
    return text;
}

void FitnessVideo::Start() {
    if (!Process) return;
    // The bar holds a fraction of the length, as Update writes it: 0.25 on a 1200 s video seeks to
    // 300 s.
    Process->OnValueChange = [](float value) {
        if (auto* video = GameEntry::Video.Get()) video->set_time(video->length() * value);
    };
}

void FitnessVideo::OnEnable() { ShowMenu(); }

void FitnessVideo::OnDestroy() {
    if (fade_) fade_->Kill();
}

void FitnessVideo::Fade(float alpha) {
    // The running fade is ended first, otherwise two tweens would drive the same alpha in opposite
    // directions.
    if (fade_) fade_->Kill();
    fade_ = Group ? engine::DOFade(Group, alpha, FadeSeconds) : nullptr;
}

void FitnessVideo::ShowMenu() {
    currentHideTime = 0;
    shown_ = true;
    if (Group) {
        // Touches are let in at once, without waiting for the fade to end; HideMenu shuts them out
        // just as early.
        Group->interactable = true;
        Group->blocksRaycasts = true;
    }
    Fade(1);
}

void FitnessVideo::HideMenu() {
    shown_ = false;
    if (Group) {
        Group->interactable = false;
        Group->blocksRaycasts = false;
    }
    Fade(0);
}

void FitnessVideo::OnPointerDown(engine::PointerEventData&) {
    // Must come before ShowMenu, which sets shown_ to true and would make every click look like
    // one on a visible menu.
    shownAtPress_ = shown_;
    ShowMenu();
}

void FitnessVideo::OnPointerClick(engine::PointerEventData&) {
    if (!shownAtPress_) {
        currentHideTime = 0;
        ShowMenu();
    } else {
        // Hidden on the next frame while the workout plays.
        currentHideTime = hideTime;
    }
}

void FitnessVideo::Update() {
    auto* video = GameEntry::Video.Get();
    const bool playing = video && video->isPlaying();
    if (playing) {
        const double length = video->length();
        const double time = video->time();
        // The length can be 0 while the media has no duration yet; the check avoids dividing by
        // it.
        if (Process) Process->SetVal(length > 0 ? static_cast<float>(time / length) : 0.0f);
        const std::string left = MinutesSeconds(length - time);
        if (VideoTime) VideoTime->set_text(left);
        trainTime = static_cast<float>(time);
        char progress[32];
        std::snprintf(progress, sizeof progress, "%.2f%%", (Process ? Process->value() : 0.0f) * 100.0);
        trainProgress = progress;
        // The text drops fractions, so the workout counts as finished once less than a second is
        // left: 0.9 s already reads "00:00".
        ifFinish = left == "00:00";
        if (ifFinish) trainProgress = "100%";
    } else {
        // Only the display is reset. trainTime, trainProgress and ifFinish keep their last values,
        // so a page can still read them after playback has stopped.
        if (Process) Process->SetVal(0);
        if (VideoTime) VideoTime->set_text("0");
    }
    // Both the page's play state and the player must agree; while either is paused the counter
    // holds and the menu stays up.
    if (isPlay && playing) {
        currentHideTime += FrameSeconds();
        if (currentHideTime > hideTime && shown_) HideMenu();
    }
    if (Stalled) {
        const bool stalled = video && video->isBuffering();
        // Switched on a change only, not on every frame.
        if (Stalled->activeSelf() != stalled) Stalled->SetActive(stalled);
    }
}

// ---- the overlay's looks ----

FitnessVideo* AddFitnessVideo(engine::GameObject& parent, const std::string& name) {
    namespace color = theme::color;
    auto* root = engine::GameObject::Create(name, &parent);
    root->ReplaceTransform<engine::RectTransform>()->Stretch();
    auto* overlay = root->AddComponent<FitnessVideo>();

    // Clear, but hit-testable whatever the group lets through.
    auto* catchArea = engine::GameObject::Create("CatchArea", root);
    // Created before the menu, so the bar and its slider lie above it and get their touches first.
    catchArea->ReplaceTransform<engine::RectTransform>()->Stretch();
    catchArea->AddComponent<engine::Image>()->set_color(engine::Color(0, 0, 0, 0));

    auto* menu = engine::GameObject::Create("Menu", root);
    menu->ReplaceTransform<engine::RectTransform>()->Stretch();
    overlay->Group = menu->AddComponent<engine::CanvasGroup>();

    auto* bar = theme::AddPanel(*menu, "Bar", color::ToastBackground, theme::radius::Large);
    auto* barRect = bar->rectTransform();
    barRect->SetPlacement({0.5f, 0}, {0.5f, 0}, {1200, 112}, {0, 96});

    auto* track = engine::GameObject::Create("Process", bar->gameObject());
    auto* trackRect = track->ReplaceTransform<engine::RectTransform>();
    // Anchored to both ends of the bar, so the width is relative: 1200 minus 260 leaves a track
    // 940 wide, shifted left to make room for the time.
    trackRect->SetPlacement({0, 0.5f}, {1, 0.5f}, {-260, 48}, {-70, 0});
    auto* trackImage = theme::MakeRounded(*track, color::SurfaceHigh, 6);
    auto* slider = track->AddComponent<engine::Slider>();
    auto* fillArea = engine::GameObject::Create("Fill Area", track);
    // Insets of 18 on a track 48 high leave a strip of 12, which the corner radius of 6 rounds off
    // fully.
    fillArea->ReplaceTransform<engine::RectTransform>()->Stretch(0, 18, 0, 18);
    auto* fill = engine::GameObject::Create("Fill", fillArea);
    auto* fillRect = fill->ReplaceTransform<engine::RectTransform>();
    fillRect->Stretch();
    theme::MakeRounded(*fill, color::Primary, 6);
    auto* handleArea = engine::GameObject::Create("Handle Slide Area", track);
    // The inset of 20 is half the handle's width of 40, so the knob stays within the track at both
    // ends.
    handleArea->ReplaceTransform<engine::RectTransform>()->Stretch(20, 0, 20, 0);
    auto* handle = engine::GameObject::Create("Handle", handleArea);
    auto* handleRect = handle->ReplaceTransform<engine::RectTransform>();
    handleRect->set_sizeDelta({40, 40});
    auto* knob = theme::MakeRounded(*handle, color::TextPrimary, 20);
    slider->fillRect = fillRect;
    slider->handleRect = handleRect;
    slider->targetGraphic = knob;
    trackImage->raycastTarget = true;
    overlay->Process = track->AddComponent<ProgressBar>();
    overlay->Process->slider = slider;

    auto* timeBox = engine::GameObject::Create("VideoTime", bar->gameObject());
    timeBox->ReplaceTransform<engine::RectTransform>()->SetPlacement({1, 0.5f}, {1, 0.5f}, {180, 80}, {-130, 0});
    overlay->VideoTime = theme::AddLabel(*timeBox, "Text", "0", theme::TextRole::Body, color::TextPrimary,
                                         engine::TextAnchor::MiddleCenter);

    // Outside the fading group: a stall shows even while the bar is hidden.
    // It takes no taps, so they still reach the catch area below.
    auto* stalled = engine::GameObject::Create("Stalled", root);
    stalled->ReplaceTransform<engine::RectTransform>()->SetPlacement({0.5f, 0.5f}, {0.5f, 0.5f}, {160, 160}, {});
    theme::MakeRounded(*stalled, color::ToastBackground, 80)->raycastTarget = false;
    theme::AddIcon(*stalled, "Icon", "hourglass_empty", 88, color::TextPrimary)->raycastTarget = false;
    stalled->SetActive(false);
    overlay->Stalled = stalled;
    return overlay;
}
