/*
 * Ties canvas pictures to the player of the published video manager and keeps some of them
 * disabled until a first frame is announced. The two subscribing components look up their picture
 * in Awake, disable it in OnEnable and enable it again from the manager's event; their OnDestroy
 * drops the subscription. DisplayUGUI then pulls the player's picture once per LateUpdate.
 */
#include "ui/behaviours/VideoDisplayGlue.h"

#include "engine/core/GameObject.h"

std::unique_ptr<engine::Component> DisplayUGUI::Clone() const {
    auto copy = std::make_unique<DisplayUGUI>();
    copy->set_color(color());
    copy->set_texture(texture());
    copy->set_uvRect(uvRect());
    copy->player_ = player_;
    return copy;
}

void DisplayUGUI::LateUpdate() {
    auto* player = player_.Get();
    if (!player) return;
    // A null picture leaves the old texture in place, and an unchanged one skips set_texture.
    if (auto picture = player->texture(); picture && picture != texture()) set_texture(picture);
}

namespace video_glue_detail {

void FirstFrameSubscription::Subscribe(std::function<void()> show) {
    // An id of 0 means not subscribed, so a second call adds no second handler, while a call made
    // without a manager can be repeated later.
    if (id_ != 0) return;
    if (auto* manager = VideoDisplayGlue::CurrentManager()) id_ = manager->SubscribeFirstFrameReady(std::move(show));
}

void FirstFrameSubscription::Unsubscribe() {
    if (id_ == 0) return;
    if (auto* manager = VideoDisplayGlue::CurrentManager()) manager->UnsubscribeFirstFrameReady(id_);
    // Cleared even when the manager is already gone, so a repeated Unsubscribe does nothing.
    id_ = 0;
}

}  // namespace video_glue_detail

namespace {
void Connect(DisplayUGUI* display) {
    if (!display) return;
    if (auto* manager = VideoDisplayGlue::CurrentManager()) display->set_CurrentMediaPlayer(manager->GetMediaPlayer());
}
}  // namespace

void AutoAddMediaPlayerToUGUI::Awake() { displayUGUI = GetComponent<DisplayUGUI>(); }

void AutoAddMediaPlayerToUGUI::Start() {
    Connect(displayUGUI.Get());
    engine::Weak<AutoAddMediaPlayerToUGUI> self(this);
    sub_.Subscribe([self] {
        if (auto* s = self.Get()) s->OnFirstFrameReady();
    });
}

void AutoAddMediaPlayerToUGUI::OnEnable() {
    if (auto* d = displayUGUI.Get()) d->set_enabled(false);
}

void AutoAddMediaPlayerToUGUI::OnFirstFrameReady() {
    if (auto* d = displayUGUI.Get()) d->set_enabled(true);
}

void AutoAddMediaPlayerToUGUI::OnDestroy() { sub_.Unsubscribe(); }

void MediaPlayerToUGUI::Awake() {
    displayUGUI = GetComponent<engine::RawImage>();
    // The handler may outlive this component, so it captures a weak handle instead of this.
    engine::Weak<MediaPlayerToUGUI> self(this);
    sub_.Subscribe([self] {
        if (auto* s = self.Get()) s->OnFirstFrameReady();
    });
}

void MediaPlayerToUGUI::OnEnable() {
    if (auto* d = displayUGUI.Get()) d->set_enabled(false);
}

void MediaPlayerToUGUI::OnFirstFrameReady() {
    if (auto* d = displayUGUI.Get()) d->set_enabled(true);
}

void MediaPlayerToUGUI::OnDestroy() { sub_.Unsubscribe(); }

void ShowDisaplayUGUI::Awake() { displayUGUI = GetComponent<DisplayUGUI>(); }

void ShowDisaplayUGUI::Start() { Connect(displayUGUI.Get()); }
