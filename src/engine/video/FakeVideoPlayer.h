#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/video/VideoPlayer.h"

namespace engine {

// A scripted player for tests: opening takes `openFrames` updates, a media
// lasts `defaultDuration` seconds (or its entry in `durations`), and time
// moves with the unscaled clock while playing. URLs in `failing` raise an
// Error instead of opening. It notes every call.
class FakeVideoPlayer : public VideoPlayer {
public:
    int openFrames = 1;
    double defaultDuration = 10;
    std::map<std::string, double> durations;
    std::map<std::string, std::string> failing;  // url -> error text

    void OpenMedia(const std::string& url, bool autoPlay) override;
    void CloseMedia() override;
    void Play() override;
    void Pause() override;
    void Stop() override;
    void Seek(double seconds) override;

    bool hasMedia() const override { return state_ != State::None; }
    const std::string& url() const override { return url_; }
    double time() const override { return time_; }
    double duration() const override { return ready() ? duration_ : 0; }
    bool isPlaying() const override { return playing_; }
    bool isBuffering() const override { return state_ == State::Opening; }
    bool isFinished() const override { return state_ == State::Finished; }
    TimeRange seekableRange() const override { return ready() ? TimeRange{0, duration_} : TimeRange{}; }
    TexturePtr texture() const override { return texture_; }
    const std::string& lastError() const override { return error_; }

    // "open <url> <autoplay 0|1>", "close", "play", "pause", "stop", "seek <s>".
    const std::vector<std::string>& calls() const { return calls_; }

    void Update() override;

private:
    enum class State { None, Opening, Open, Finished };
    bool ready() const { return state_ == State::Open || state_ == State::Finished; }

    State state_ = State::None;
    std::string url_;
    std::string error_;
    bool autoPlay_ = false;
    bool playing_ = false;
    int framesLeft_ = 0;
    double time_ = 0;
    double duration_ = 0;
    double pendingSeek_ = -1;
    TexturePtr texture_;
    std::vector<std::string> calls_;
};

}  // namespace engine
