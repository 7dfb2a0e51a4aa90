#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "engine/canvas/RawImage.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/video/VideoPlayer.h"

// The platform's video player as the picture controls see it: the player
// component whose current picture a display shows.
using IMediaPlayer = engine::VideoPlayer;

// What the picture controls use of the course video component (the video
// manager published by the app root): its player, and the event raised once
// the current video's first frame can be shown.
class IVideoManager {
public:
    using SubscriptionId = std::uint64_t;
    virtual ~IVideoManager() = default;
    virtual IMediaPlayer* GetMediaPlayer() = 0;
    virtual SubscriptionId SubscribeFirstFrameReady(std::function<void()> handler) = 0;
    // Unknown ids are ignored.
    virtual void UnsubscribeFirstFrameReady(SubscriptionId id) = 0;
};

// The video player's canvas display: a raw image that shows the current
// picture of the player it is connected to (after the frame's updates, so
// the picture the player just presented). Without a player, or before the
// player's first picture, it keeps the texture it has.
class DisplayUGUI : public engine::RawImage {
public:
    IMediaPlayer* CurrentMediaPlayer() const { return player_.Get(); }
    void set_CurrentMediaPlayer(IMediaPlayer* player) { player_ = player; }
    std::unique_ptr<engine::Component> Clone() const override;
    void LateUpdate() override;

private:
    engine::Weak<IMediaPlayer> player_;
};

// Where the glue finds the video manager. The app's scenes point this at
// the published video component; null (nothing to connect) while unset.
struct VideoDisplayGlue {
    static inline std::function<IVideoManager*()> Manager;
    static IVideoManager* CurrentManager() { return Manager ? Manager() : nullptr; }
};

namespace video_glue_detail {
// Subscribes `show` to the first-frame event, holding only a weak handle to
// its owner so a late event after the owner is gone does nothing.
class FirstFrameSubscription {
public:
    void Subscribe(std::function<void()> show);
    void Unsubscribe();
    bool subscribed() const { return id_ != 0; }

private:
    IVideoManager::SubscriptionId id_ = 0;
};
}  // namespace video_glue_detail

// Connects the display on its object to the video player and keeps it
// hidden from each enabling until the next first frame.
class AutoAddMediaPlayerToUGUI : public engine::Component {
public:
    engine::Weak<DisplayUGUI> displayUGUI;

    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDestroy() override;
    void OnFirstFrameReady();

private:
    video_glue_detail::FirstFrameSubscription sub_;
};

// Keeps the raw image on its object hidden from each enabling until the
// next first frame; the page that owns it sets its picture.
class MediaPlayerToUGUI : public engine::Component {
public:
    engine::Weak<engine::RawImage> displayUGUI;

    void Awake() override;
    void OnEnable() override;
    void OnDestroy() override;
    void OnFirstFrameReady();

private:
    video_glue_detail::FirstFrameSubscription sub_;
};

// Connects the display on its object to the video player; nothing else.
class ShowDisaplayUGUI : public engine::Component {
public:
    engine::Weak<DisplayUGUI> displayUGUI;

    void Awake() override;
    void Start() override;
};
