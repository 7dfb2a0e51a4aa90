#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixer.h"
#include "engine/core/Component.h"

struct AVTXContext;

namespace engine {

// Windows applied before the spectrum's transform.
enum class FFTWindow { Rectangular, Hanning, Blackman };

// Plays one clip into the main mixer. Its clock is the mixer's: `time` is
// how far the device has taken the clip, smoothed between the device's
// blocks so that what moves by it moves evenly.
class AudioSource : public Component {
public:
    AudioSource() = default;
    ~AudioSource() override;
    AudioSource(const AudioSource&) = delete;
    AudioSource& operator=(const AudioSource&) = delete;

    const std::shared_ptr<AudioClip>& clip() const { return clip_; }
    // A new clip stops the old one; the next play starts at 0.
    void SetClip(std::shared_ptr<AudioClip> clip);
    bool loop() const { return loop_; }
    void SetLoop(bool loop);
    float volume() const { return volume_; }
    void SetVolume(float volume);  // clamped to 0..1

    // From a stop or the clip's end: from 0 (or the time set meanwhile).
    // From a pause: resumes. While playing: starts over.
    void Play();
    void Pause();
    void UnPause();
    void Stop();
    bool isPlaying() const;
    // Seconds into the clip; after the clip has played to its end (not
    // looping) it reads the clip's length until the next play or stop.
    double time() const;
    // Clamped to the clip; keeps playing or paused from there.
    void SetTime(double seconds);

    // Magnitudes of the last 2*size samples of `channel` before the play
    // position, times the volume, windowed and transformed: bin k is the
    // frequency k * rate / (2*size). Scaled so that a sine of amplitude A on
    // a bin reads A there (|X_k| * 2 / sum of the window). All zeros when
    // nothing plays; empty when size is not a power of two in 64..8192 or
    // the channel does not exist.
    std::vector<float> GetSpectrumData(int size, int channel, FFTWindow window) const;

    // Tops up a looping clip's queue.
    void Update() override;
    void OnDestroy() override;

    // The clock that smooths `time` between device blocks. By default a
    // steady clock, used only with a device output (the null output moves
    // with the frame clock already, so it needs none).
    using Clock = std::function<double()>;
    void SetSmoothingClock(Clock clock) { clock_ = std::move(clock); }

private:
    enum class State { Stopped, Playing, Paused, Ended };

    bool Usable() const;
    void StartAt(std::int64_t frame, bool paused);
    void Feed() const;
    void Release();
    void Refresh() const;  // notices the clip's end
    std::int64_t RawFrame() const;  // clip frames played, unwrapped
    double SmoothedSeconds() const;
    std::int64_t FramePosition() const;  // wrapped or clamped into the clip

    std::shared_ptr<AudioClip> clip_;
    bool loop_ = false;
    float volume_ = 1;
    std::shared_ptr<AudioStream> stream_;
    mutable State state_ = State::Stopped;
    std::int64_t startFrame_ = 0;          // clip frame at the stream's position 0
    mutable std::int64_t pushed_ = 0;      // frames pushed since the stream was cleared
    std::int64_t pendingFrame_ = 0;        // where the next play from a stop begins
    Clock clock_;
    mutable std::int64_t seenPlayed_ = -1;
    mutable double seenAt_ = 0;
    mutable double lastReported_ = -1;

    struct Transform;
    mutable std::shared_ptr<Transform> transform_;
};

}  // namespace engine
