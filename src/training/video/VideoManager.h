#pragma once

#include <array>
#include <optional>
#include <string>
#include <utility>

#include "backend/records/CourseRecords.h"
#include "engine/canvas/Dropdown.h"
#include "engine/core/MulticastEvent.h"
#include "engine/core/Routine.h"
#include "engine/video/VideoPlayer.h"
#include "framework/FrameworkComponent.h"
#include "ui/behaviours/VideoDisplayGlue.h"

// The one course video component (GameEntry::Video): it wraps the video
// player on its object, turns the player's events into callbacks, keeps the
// screen awake while a course plays, and maps the resolution labels to the
// URLs of a video's play-URL record, remembering the user's last choice.
// Main thread only.
class VideoManager : public fw::FrameworkComponent, public IVideoManager {
public:
    // The labels in their order of preference.
    static constexpr std::array<const char*, 4> UrlList{"4K", "1080p", "720p", "480p"};
    // The stored setting of the last chosen label (no group prefix).
    static constexpr const char* DefaultVideoResolutionKey = "DefaultVideoResolution";
    static constexpr const char* DefaultVideoResolutionValue = "720p";

    // False when the app starts; true once any video's first frame was ready.
    static inline bool isStartPlay = false;

    MulticastEvent<> OnPlayEvent;
    MulticastEvent<> OnPauseEvent;  // paused, stopped or finished
    MulticastEvent<> OnPlayCompleteEvent;
    MulticastEvent<> OnFirstFrameReady;
    // The media could not be opened or read (the text has no URL query).
    // The loading pop-up is hidden first.
    MulticastEvent<const std::string&> OnVideoError;

    // The player on this object (looked up again when the cached one is gone).
    engine::VideoPlayer* GetMediaPlayer() override;
    engine::TexturePtr GetVideoTexture();
    double time();
    // Seeks.
    void set_time(double seconds);
    double length();
    bool isPlaying();
    // At the end the media starts over instead of finishing (no
    // play-complete callback while set). Kept for every media opened.
    bool loop() const { return loop_; }
    void set_loop(bool loop);
    bool isBuffering();
    // (start, duration) of the seekable range; (0, 0) without media information.
    std::pair<double, double> GetTimelineRange();

    // Opens `url` (a file path or URL) in place of what was open. No URL
    // (none, or empty) opens nothing. The sleep setting is not touched.
    void PlayVideo(const std::optional<std::string>& url, bool autoPlay);
    // Plays the open media; the screen never sleeps.
    void PlayVideo();
    // Pause once loading is over (see WaitingPause); the screen never sleeps.
    void PauseVideo();
    // The same pause; the screen's sleep goes back to the system setting.
    void PauseVideoX();
    // Stops the player, closes the media, raises OnPauseEvent.
    void Stop();
    // Opens `url` without autoplay at the position of the current media.
    void SwitchVideoResolution(const std::optional<std::string>& url);

    // The URL for a label; none for an unknown label or an empty URL.
    static std::optional<std::string> GetVideoURL(const backend::VideoUrls& urls, const std::string& label);
    std::string GetDefaultVideoResolution();
    void SetDefaultVideoResolution(const std::string& label);
    // The label to use for a record: the asked one (or the stored default)
    // when it has a URL, else the first label that has one, else "".
    std::string GetExistsVideoResolution(const backend::VideoUrls& urls, const std::optional<std::string>& label);
    // The labels that have a URL, in preference order.
    void SetVideoDropdownUI(engine::Dropdown& dropdown, const backend::VideoUrls& urls);
    // Selects the resolved label's entry (listeners are told) and returns the
    // label; none, with the dropdown untouched, when the record has no URL.
    std::optional<std::string> SwitchDropdown(engine::Dropdown& dropdown, const backend::VideoUrls& urls,
                                              const std::optional<std::string>& label);

    // IVideoManager: the display glue's first-frame subscription.
    SubscriptionId SubscribeFirstFrameReady(std::function<void()> handler) override;
    void UnsubscribeFirstFrameReady(SubscriptionId id) override;

    // A pause is waiting for the loading to end.
    bool pauseWaiting() const { return pauseRoutine_.IsRunning(); }

    void Awake() override;
    void OnDestroy() override;

private:
    void OnPlayerEvent(engine::VideoPlayerEvent event, const std::string& text);
    void StartWaitingPause();
    void CancelWaitingPause();
    engine::Routine WaitingPause();

    engine::Weak<engine::VideoPlayer> _mediaPlayer;
    bool loop_ = false;
    engine::RoutineHandle pauseRoutine_;
};
