#pragma once

#include <memory>
#include <string>

#include "engine/video/VideoPlayer.h"

namespace engine {

// The desktop video player over FFmpeg. A worker demuxes and decodes the
// best video stream and its sound: pictures are converted to RGBA into a
// bounded queue, sound is resampled into a stream of the engine's mixer.
// The main thread shows each picture when the clock reaches it: the sound's
// play position when the media has sound and the engine plays sound, the
// unscaled clock otherwise. Either clock waits while the decoder is behind
// (the player reports buffering then), so on the virtual clock pictures and
// sound stay in step however slowly the worker runs. Files and http(s) URLs.
class FfmpegVideoPlayer : public VideoPlayer {
public:
    // Pictures decoded ahead of the clock, at most.
    static constexpr int kQueuedFrames = 6;

    FfmpegVideoPlayer();
    ~FfmpegVideoPlayer() override;

    void OpenMedia(const std::string& url, bool autoPlay) override;
    void CloseMedia() override;
    void Play() override;
    void Pause() override;
    void Stop() override;
    void Seek(double seconds) override;

    bool hasMedia() const override;
    const std::string& url() const override { return url_; }
    double time() const override;
    double duration() const override;
    bool isPlaying() const override { return playing_; }
    bool isBuffering() const override;
    bool isFinished() const override { return finished_; }
    TimeRange seekableRange() const override;
    TexturePtr texture() const override { return texture_; }
    const std::string& lastError() const override { return error_; }

    // The open media has a sound stream that plays through the mixer.
    bool hasAudio() const;
    // Time of the picture shown now (-1 before the first).
    double shownFrameTime() const { return shownTime_; }
    int videoWidth() const;
    int videoHeight() const;

    void Update() override;
    void OnDestroy() override;

private:
    struct Session;
    void StartSession(bool autoPlay);
    void EndSession();
    void Present(double clock);
    double Clock() const;

    std::shared_ptr<Session> session_;
    std::string url_;
    std::string error_;
    TexturePtr texture_;
    bool autoPlay_ = false;
    bool ready_ = false;
    bool playing_ = false;
    bool finished_ = false;
    bool shownSinceSeek_ = false;
    bool firstFrameRaised_ = false;
    bool soundClock_ = true;
    double clock_ = 0;       // media time when playing without sound
    double shownTime_ = -1;
};

}  // namespace engine
