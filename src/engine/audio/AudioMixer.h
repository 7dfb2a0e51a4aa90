#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace engine {

// Speaker modes the engine can output; the number is the channel count.
enum class SpeakerMode { Mono = 1, Stereo = 2 };

// The format every sound is mixed in: 32-bit float samples, interleaved.
struct AudioFormat {
    int sampleRate = 48000;
    SpeakerMode speakerMode = SpeakerMode::Stereo;
    int channels() const { return static_cast<int>(speakerMode); }
    bool operator==(const AudioFormat&) const = default;
};

// One sound fed into the mixer: a queue of samples in the mixer's format
// that a producer (the video player's decoder, a clip voice) fills from any
// thread and the mixer drains from the output's thread. An empty queue
// plays silence and its play position stands still, so a player that uses
// the position as its clock waits for its decoder.
class AudioStream {
public:
    explicit AudioStream(AudioFormat format) : format_(format) {}

    const AudioFormat& format() const { return format_; }
    // Interleaved samples; a partial last frame is dropped.
    void Push(std::span<const float> samples);
    // Drops what is queued and sets the play position back to 0.
    void Clear();
    // Frames queued and not yet mixed.
    std::int64_t QueuedFrames() const;
    // Frames mixed since the last Clear.
    std::int64_t PlayedFrames() const;

    // A paused stream is skipped: nothing is taken from it.
    void SetPaused(bool paused);
    bool paused() const;
    void SetVolume(float volume);
    float volume() const;

    // Mixer side: adds up to `frames` frames into `out`, returns how many.
    int MixInto(float* out, int frames);

private:
    AudioFormat format_;
    mutable std::mutex mutex_;
    std::vector<float> queue_;  // consumed from head_
    std::size_t head_ = 0;
    std::int64_t played_ = 0;
    bool paused_ = false;
    float volume_ = 1;
};

// Sums the streams into the output's buffer, clamps to -1..1 and hands a
// copy of every mixed block to the taps (the listener's: recordings). The
// output calls Mix from its own thread; everything else may be called from
// any thread. One mixer serves the whole app (AudioMixer::Main()).
class AudioMixer {
public:
    using Tap = std::function<void(std::span<const float> samples, const AudioFormat& format)>;
    using TapId = std::uint64_t;

    explicit AudioMixer(AudioFormat format = {}) : format_(format) {}

    // The engine's mixer, at the engine's output rate and speaker mode.
    static AudioMixer& Main();

    AudioFormat format() const;
    // Changes the format; existing streams are dropped from the mix (their
    // owners make new ones for the new format).
    void SetFormat(AudioFormat format);

    std::shared_ptr<AudioStream> CreateStream();
    void RemoveStream(const std::shared_ptr<AudioStream>& stream);
    std::size_t StreamCount() const;

    // Taps run on the output's thread: keep them short (copy and return).
    TapId AddTap(Tap tap);
    void RemoveTap(TapId id);

    // Fills `frames` frames of `out` (interleaved, format().channels()).
    void Mix(float* out, int frames);
    // Frames mixed since the mixer was made.
    std::int64_t MixedFrames() const;

private:
    mutable std::mutex mutex_;
    AudioFormat format_;
    std::vector<std::weak_ptr<AudioStream>> streams_;
    std::vector<std::pair<TapId, std::shared_ptr<Tap>>> taps_;
    TapId nextTap_ = 1;
    std::int64_t mixed_ = 0;
};

}  // namespace engine
