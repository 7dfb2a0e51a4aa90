#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/audio/AudioMixer.h"

namespace engine {

class App;

// Where the mixed sound goes. The output pulls blocks from the mixer at its
// own pace; its position (seconds of sound pulled so far) is the app's
// audio clock.
class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    virtual std::string_view name() const = 0;
    virtual double position() const = 0;
};

// An output without a device: it pulls from the mixer exactly as much sound
// as the unscaled clock has moved on, and drops it (taps still see it). For
// headless runs, tests on the virtual clock, and machines without sound.
class NullAudioOutput : public AudioOutput {
public:
    explicit NullAudioOutput(AudioMixer& mixer) : mixer_(mixer) {}

    std::string_view name() const override { return "null"; }
    double position() const override;
    // Pulls the sound of the time since the first call (the clock's start).
    void Advance(double unscaledTime);

private:
    AudioMixer& mixer_;
    double start_ = -1;
    std::int64_t pulled_ = 0;
    std::atomic<double> position_{0};
};

// The sound device through SDL2 (any of SDL's drivers: PulseAudio, PipeWire,
// ALSA, or "disk"/"dummy" when SDL_AUDIODRIVER says so). SDL converts from
// the mixer's format when the device wants another.
class SdlAudioOutput : public AudioOutput {
public:
    // Null with `error` set when no device opens.
    static std::unique_ptr<SdlAudioOutput> Open(AudioMixer& mixer, std::string* error = nullptr);
    ~SdlAudioOutput() override;
    SdlAudioOutput(const SdlAudioOutput&) = delete;
    SdlAudioOutput& operator=(const SdlAudioOutput&) = delete;

    std::string_view name() const override { return driver_; }
    double position() const override;

private:
    SdlAudioOutput(AudioMixer& mixer) : mixer_(mixer) {}
    static void Callback(void* self, std::uint8_t* stream, int bytes);

    AudioMixer& mixer_;
    std::uint32_t device_ = 0;
    int rate_ = 0;
    int channels_ = 0;
    std::atomic<std::int64_t> frames_{0};
    std::string driver_;
};

// The engine's sound: the main mixer and the one output it plays through.
// Start picks the SDL output unless asked for none or no device opens; then
// the null output takes over, with one log line saying why.
class Audio {
public:
    struct Options {
        bool nullOutput = false;  // headless runs and tests
        AudioFormat format;       // the engine's output rate and speaker mode
    };

    static void Start(App& app, const Options& options);
    static void Start(App& app) { Start(app, Options{}); }
    // Also done when the app goes away.
    static void Stop();
    static bool running();
    static AudioOutput* output();
    static AudioMixer& mixer() { return AudioMixer::Main(); }
    static int outputSampleRate() { return mixer().format().sampleRate; }
    static SpeakerMode speakerMode() { return mixer().format().speakerMode; }
};

}  // namespace engine
