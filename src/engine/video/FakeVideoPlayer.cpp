/*
 * Plays media without decoding anything: a small state machine that goes from opening to open to
 * finished as Update is called. The control methods note themselves in calls_ and change the
 * state; apart from the Started that Play may raise, events come from Update. While opening, Play,
 * Pause and Seek only record a wish, which the Update that completes the opening applies.
 */
#include "engine/video/FakeVideoPlayer.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "engine/core/App.h"

namespace engine {

// Cuts at the first '?' or '#', whichever comes first: "a.mp4?x=1#t" gives "a.mp4". A URL with
// neither comes back whole.
std::string UrlWithoutQuery(const std::string& url) {
    const auto cut = url.find_first_of("?#");
    return cut == std::string::npos ? url : url.substr(0, cut);
}

void FakeVideoPlayer::OpenMedia(const std::string& url, bool autoPlay) {
    calls_.push_back("open " + url + " " + (autoPlay ? "1" : "0"));
    url_ = url;
    autoPlay_ = autoPlay;
    state_ = State::Opening;
    framesLeft_ = std::max(0, openFrames);
    playing_ = false;
    time_ = 0;
    pendingSeek_ = -1;
    error_.clear();
    texture_.reset();
    auto it = durations.find(url);
    duration_ = it != durations.end() ? it->second : defaultDuration;
}

void FakeVideoPlayer::CloseMedia() {
    calls_.push_back("close");
    state_ = State::None;
    url_.clear();
    playing_ = false;
    time_ = 0;
    texture_.reset();
}

void FakeVideoPlayer::Play() {
    calls_.push_back("play");
    if (state_ == State::Opening) {
        autoPlay_ = true;
        return;
    }
    if (!ready()) return;
    if (state_ == State::Finished) {
        state_ = State::Open;
        time_ = 0;
    }
    if (!playing_) {
        playing_ = true;
        Raise(VideoPlayerEvent::Started);
    }
}

void FakeVideoPlayer::Pause() {
    calls_.push_back("pause");
    if (state_ == State::Opening) autoPlay_ = false;
    playing_ = false;
}

void FakeVideoPlayer::Stop() {
    calls_.push_back("stop");
    playing_ = false;
    if (ready()) {
        state_ = State::Open;
        time_ = 0;
    }
}

void FakeVideoPlayer::Seek(double seconds) {
    std::ostringstream text;
    text << "seek " << seconds;
    calls_.push_back(text.str());
    if (state_ == State::Opening) {
        pendingSeek_ = seconds;
        return;
    }
    if (!ready()) return;
    time_ = std::clamp(seconds, 0.0, duration_);
    // Seeking back from the end makes the media playable again; seeking to the very end leaves it
    // finished.
    if (state_ == State::Finished && time_ < duration_) state_ = State::Open;
}

void FakeVideoPlayer::Update() {
    if (state_ == State::Opening) {
        // With openFrames at 1 the first Update only counts down and the second opens; at 0 the
        // first one opens.
        if (framesLeft_-- > 0) return;
        if (auto it = failing.find(url_); it != failing.end()) {
            state_ = State::None;
            error_ = it->second;
            Raise(VideoPlayerEvent::Error, error_);
            return;
        }
        state_ = State::Open;
        texture_ = std::make_shared<Texture>(16, 9, "fake video");
        if (pendingSeek_ >= 0) time_ = std::clamp(pendingSeek_, 0.0, duration_);
        if (autoPlay_) {
            playing_ = true;
            Raise(VideoPlayerEvent::Started);
        }
        Raise(VideoPlayerEvent::FirstFrameReady);
        return;
    }
    if (!playing_ || state_ != State::Open) return;
    auto* app = App::Current();
    time_ += app ? app->time().unscaledDeltaTime : 0;
    if (time_ < duration_) return;
    // The overshoot is kept: 10.25 s into a 10 s media goes on at 0.25. A media of length 0
    // finishes instead, as fmod by zero gives no number.
    if (loop && duration_ > 0) {
        time_ = std::fmod(time_, duration_);
        return;
    }
    time_ = duration_;
    playing_ = false;
    state_ = State::Finished;
    Raise(VideoPlayerEvent::FinishedPlaying);
}

}  // namespace engine
