/*
 * Wraps the video player found on the same object and serves playback, pausing and the choice of
 * resolution. Calls reach the player through one lookup that also installs the event handler, and
 * player events come back through that handler as callbacks for the subscribers. A pause is a
 * coroutine that waits for loading to end, so opening, playing or stopping first cancels one that
 * is still waiting. The resolution functions map labels to the URLs of a record and fall back to a
 * label that has one.
 */
#include "training/video/VideoManager.h"

#include "engine/canvas/Screen.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "framework/SettingComponent.h"
#include "shell/GameEntry.h"
#include "shell/UIStack.h"

namespace {

// Points into `urls`, so the result is valid only as long as that record. An unknown label gives
// null, while a known one may still point to an empty string.
const std::string* UrlField(const backend::VideoUrls& urls, const std::string& label) {
    if (label == "4K") return &urls.url3840;
    if (label == "1080p") return &urls.url1920;
    if (label == "720p") return &urls.url1280;
    if (label == "480p") return &urls.url854;
    return nullptr;
}

}  // namespace

void VideoManager::Awake() {
    fw::FrameworkComponent::Awake();
    GetMediaPlayer();
}

void VideoManager::OnDestroy() {
    // Detaches the handler so that the player stops reporting to a component that is going away.
    if (auto* player = _mediaPlayer.Get()) player->onEvent = nullptr;
    fw::FrameworkComponent::OnDestroy();
}

engine::VideoPlayer* VideoManager::GetMediaPlayer() {
    if (!_mediaPlayer.Get()) {
        _mediaPlayer = GetComponent<engine::VideoPlayer>();
        if (auto* player = _mediaPlayer.Get()) {
            // A newly found player knows nothing of earlier settings, so the loop flag and the
            // handler are applied here; this also covers a player that was replaced.
            player->loop = loop_;
            // Held weakly because the player may outlive this component.
            engine::Weak<VideoManager> self(this);
            player->onEvent = [self](engine::VideoPlayerEvent e, const std::string& text) {
                if (auto* s = self.Get()) s->OnPlayerEvent(e, text);
            };
        }
    }
    return _mediaPlayer.Get();
}

engine::TexturePtr VideoManager::GetVideoTexture() {
    auto* player = GetMediaPlayer();
    return player ? player->texture() : nullptr;
}

double VideoManager::time() {
    auto* player = GetMediaPlayer();
    return player ? player->time() : 0;
}

void VideoManager::set_time(double seconds) {
    if (auto* player = GetMediaPlayer()) player->Seek(seconds);
}

double VideoManager::length() {
    auto* player = GetMediaPlayer();
    return player ? player->duration() : 0;
}

void VideoManager::set_loop(bool loop) {
    // Remembered even without a player; GetMediaPlayer applies it when one turns up.
    loop_ = loop;
    if (auto* player = GetMediaPlayer()) player->loop = loop;
}

bool VideoManager::isPlaying() {
    auto* player = GetMediaPlayer();
    return player && player->isPlaying();
}

bool VideoManager::isBuffering() {
    auto* player = GetMediaPlayer();
    return player && player->isBuffering();
}

std::pair<double, double> VideoManager::GetTimelineRange() {
    auto* player = GetMediaPlayer();
    if (!player) return {0, 0};
    auto range = player->seekableRange();
    return {range.start, range.duration};
}

void VideoManager::PlayVideo(const std::optional<std::string>& url, bool autoPlay) {
    // A pause asked for the media this one replaces must not land on it.
    CancelWaitingPause();
    // By now a waiting pause has been cancelled, even if there is nothing to open.
    if (!url || url->empty()) return;
    if (auto* player = GetMediaPlayer()) player->OpenMedia(*url, autoPlay);
}

void VideoManager::PlayVideo() {
    // Otherwise a pause still waiting for loading would stop the playback started here.
    CancelWaitingPause();
    if (auto* player = GetMediaPlayer()) player->Play();
    engine::Screen::set_sleepTimeout(engine::SleepTimeout::NeverSleep);
}

void VideoManager::PauseVideo() {
    StartWaitingPause();
    engine::Screen::set_sleepTimeout(engine::SleepTimeout::NeverSleep);
}

void VideoManager::PauseVideoX() {
    StartWaitingPause();
    engine::Screen::set_sleepTimeout(engine::SleepTimeout::SystemSetting);
}

void VideoManager::Stop() {
    // Without this a waiting pause would finish later and raise OnPauseEvent a second time.
    CancelWaitingPause();
    if (auto* player = GetMediaPlayer()) {
        player->Stop();
        player->CloseMedia();
    }
    OnPauseEvent.Invoke();
}

void VideoManager::SwitchVideoResolution(const std::optional<std::string>& url) {
    // Read before the new media is opened, since opening replaces the media the position belongs
    // to.
    const double at = time();
    if (!url || url->empty()) return;
    auto* player = GetMediaPlayer();
    if (!player) return;
    // Autoplay is off, so the picture stays at the old position until playback is asked for.
    player->OpenMedia(*url, false);
    player->Seek(at);
}

std::optional<std::string> VideoManager::GetVideoURL(const backend::VideoUrls& urls, const std::string& label) {
    const std::string* field = UrlField(urls, label);
    // An empty field counts as no URL, which lets the callers below pass over that resolution.
    if (!field || field->empty()) return std::nullopt;
    return *field;
}

std::string VideoManager::GetDefaultVideoResolution() {
    auto* setting = GameEntry::Setting.Get();
    return setting ? setting->GetString(DefaultVideoResolutionKey, DefaultVideoResolutionValue)
                   : DefaultVideoResolutionValue;
}

void VideoManager::SetDefaultVideoResolution(const std::string& label) {
    if (auto* setting = GameEntry::Setting.Get()) {
        setting->SetString(DefaultVideoResolutionKey, label);
        setting->Save();
    }
}

std::string VideoManager::GetExistsVideoResolution(const backend::VideoUrls& urls,
                                                   const std::optional<std::string>& label) {
    // An empty label counts as none. For example, if "1080p" is wanted and the record has only the
    // 720p and 480p URLs, the loop below settles on "720p".
    const std::string wanted = label && !label->empty() ? *label : GetDefaultVideoResolution();
    if (GetVideoURL(urls, wanted)) return wanted;
    for (const char* each : UrlList)
        if (GetVideoURL(urls, each)) return each;
    return {};
}

void VideoManager::SetVideoDropdownUI(engine::Dropdown& dropdown, const backend::VideoUrls& urls) {
    dropdown.ClearOptions();
    std::vector<std::string> labels;
    for (const char* each : UrlList)
        if (GetVideoURL(urls, each)) labels.emplace_back(each);
    dropdown.AddOptions(labels);
}

std::optional<std::string> VideoManager::SwitchDropdown(engine::Dropdown& dropdown, const backend::VideoUrls& urls,
                                                        const std::optional<std::string>& label) {
    std::string resolved = GetExistsVideoResolution(urls, label);
    if (resolved.empty()) return std::nullopt;
    // Matched by text, because the entries skip labels without a URL: with no 4K URL, "720p" sits
    // at index 1, not 2. The dropdown must have been filled by SetVideoDropdownUI from the same
    // record, or no entry may match although the label is still returned.
    for (std::size_t i = 0; i < dropdown.options.size(); ++i)
        if (dropdown.options[i].text == resolved) {
            dropdown.set_value(static_cast<int>(i));
            break;
        }
    return resolved;
}

IVideoManager::SubscriptionId VideoManager::SubscribeFirstFrameReady(std::function<void()> handler) {
    return static_cast<SubscriptionId>(OnFirstFrameReady.Subscribe(std::move(handler)));
}

void VideoManager::UnsubscribeFirstFrameReady(SubscriptionId id) { OnFirstFrameReady.Unsubscribe(static_cast<int>(id)); }

void VideoManager::OnPlayerEvent(engine::VideoPlayerEvent event, const std::string& text) {
    switch (event) {
        case engine::VideoPlayerEvent::Started:
            OnPlayEvent.Invoke();
            break;
        case engine::VideoPlayerEvent::FirstFrameReady:
            // The pop-up goes first, so subscribers run with the loading screen already dismissed.
            if (auto* stack = GameEntry::UIStack.Get()) stack->HideLoadingPop();
            OnFirstFrameReady.Invoke();
            isStartPlay = true;
            break;
        case engine::VideoPlayerEvent::FinishedPlaying:
            // The end of a video also counts as a pause: pause listeners are told first, then the
            // completion listeners.
            OnPauseEvent.Invoke();
            OnPlayCompleteEvent.Invoke();
            break;
        case engine::VideoPlayerEvent::Error:
            // Without this the course-loading pop-up, hidden only by a first
            // frame, would stay up for good.
            engine::Log::Warning("course video failed: " + text, "video");
            if (auto* stack = GameEntry::UIStack.Get()) stack->HideLoadingPop();
            OnVideoError.Invoke(text);
            break;
    }
}

void VideoManager::StartWaitingPause() {
    // One pause waits at a time: the newest request is the one that counts.
    CancelWaitingPause();
    pauseRoutine_ = StartCoroutine(WaitingPause());
}

void VideoManager::CancelWaitingPause() {
    if (pauseRoutine_.IsRunning()) StopCoroutine(pauseRoutine_);
    pauseRoutine_ = {};
}

// Waits frame by frame while the player is loading and not yet playing; in any other state it
// pauses on the first pass. A caller should therefore rely on OnPauseEvent, not on the return of
// PauseVideo, to know that the pause has happened.
engine::Routine VideoManager::WaitingPause() {
    while (true) {
        // Looked up on each pass, as the player may vanish between frames. The wait then ends and
        // OnPauseEvent is still raised, so listeners are not left waiting.
        auto* player = GetMediaPlayer();
        if (player && player->isBuffering() && !player->isPlaying()) {
            co_await engine::WaitFrame();
            continue;
        }
        if (player) player->Pause();
        OnPauseEvent.Invoke();
        co_return;
    }
}
