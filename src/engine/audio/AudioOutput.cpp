/*
 * Moves sound out of the mixer in one of two ways: SDL's audio thread asks for blocks through
 * Callback, or a begin-frame hook moves the null output on by the app's unscaled clock. Both count
 * the frames they took from Mix, and position() is that count divided by the rate. Audio::Start
 * puts one output into a function-local static state, which Stop empties. frames_ is atomic
 * because Callback adds to it on a different thread from the one that asks for the position.
 */
#include "engine/audio/AudioOutput.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace engine {

double NullAudioOutput::position() const { return position_.load(); }

// Frames are counted from the start time, not added up call by call, so rounding does not build
// up. A repeated or earlier time pulls nothing.
void NullAudioOutput::Advance(double unscaledTime) {
    if (start_ < 0) start_ = unscaledTime;
    const AudioFormat format = mixer_.format();
    // The small addend keeps a product just below a whole number from losing a frame. At 48000 Hz,
    // 0.1 s gives a target of 4800 frames, pulled below as 4096 and then 704.
    const auto target = static_cast<std::int64_t>(std::floor((unscaledTime - start_) * format.sampleRate + 1e-6));
    std::vector<float> block;
    while (pulled_ < target) {
        const int frames = static_cast<int>(std::min<std::int64_t>(target - pulled_, 4096));
        block.resize(static_cast<std::size_t>(frames) * static_cast<std::size_t>(format.channels()));
        mixer_.Mix(block.data(), frames);
        pulled_ += frames;
    }
    position_.store(static_cast<double>(pulled_) / format.sampleRate);
}

std::unique_ptr<SdlAudioOutput> SdlAudioOutput::Open(AudioMixer& mixer, std::string* error) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        if (error) *error = SDL_GetError();
        return nullptr;
    }
    std::unique_ptr<SdlAudioOutput> out(new SdlAudioOutput(mixer));
    const AudioFormat format = mixer.format();
    SDL_AudioSpec want{};
    want.freq = format.sampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = static_cast<Uint8>(format.channels());
    // About 20 ms per block: short enough for the video clock, long enough
    // not to underrun on a busy desktop.
    want.samples = 1024;
    want.callback = &SdlAudioOutput::Callback;
    // SDL keeps this raw pointer, so the object must stay at one address until the device is
    // closed.
    want.userdata = out.get();
    SDL_AudioSpec have{};
    out->device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (out->device_ == 0) {
        if (error) *error = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    // The device opens paused, so rate_ and channels_ are in place before the first Callback
    // divides by them.
    out->rate_ = have.freq;
    out->channels_ = have.channels;
    const char* driver = SDL_GetCurrentAudioDriver();
    out->driver_ = std::string("sdl:") + (driver ? driver : "?");
    SDL_PauseAudioDevice(out->device_, 0);
    return out;
}

SdlAudioOutput::~SdlAudioOutput() {
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudioOutput::Callback(void* self, std::uint8_t* stream, int bytes) {
    auto* out = static_cast<SdlAudioOutput*>(self);
    // A block of 1024 stereo frames arrives as 8192 bytes: 8192 / 4 / 2 = 1024.
    const int frames = bytes / static_cast<int>(sizeof(float)) / out->channels_;
    out->mixer_.Mix(reinterpret_cast<float*>(stream), frames);
    out->frames_ += frames;
}

double SdlAudioOutput::position() const { return static_cast<double>(frames_.load()) / std::max(1, rate_); }

namespace {
struct AudioState {
    std::unique_ptr<AudioOutput> output;
    NullAudioOutput* null = nullptr;
    std::uint64_t appGeneration = 0;
    bool hooked = false;
};
AudioState& State() {
    static AudioState state;
    return state;
}
}  // namespace

void Audio::Start(App& app, const Options& options) {
    // The old output goes first, so its device is not pulling while the mixer's format changes.
    Stop();
    AudioState& s = State();
    mixer().SetFormat(options.format);
    std::string why = "asked for";
    if (!options.nullOutput) {
        std::string error;
        if (auto sdl = SdlAudioOutput::Open(mixer(), &error)) {
            s.output = std::move(sdl);
        } else {
            why = "no sound device: " + error;
        }
    }
    if (!s.output) {
        auto null = std::make_unique<NullAudioOutput>(mixer());
        s.null = null.get();
        s.output = std::move(null);
        Log::Info("sound goes to the null output (" + why + ")", "audio");
    }
    s.appGeneration = app.Generation();
    // The hook outlives a Stop (hooks cannot be taken back); it checks that
    // the null output it was made for is still the current one.
    const std::uint64_t generation = app.Generation();
    app.beginFrameHooks.push_back([generation] {
        AudioState& st = State();
        auto* current = App::Current();
        // A second Start on the same app adds another hook, which sees the same frame time and so
        // pulls nothing more.
        if (st.null && current && st.appGeneration == generation) st.null->Advance(current->time().unscaledTime);
    });
    app.destroyHooks.push_back([generation] {
        // An app that a later Start has replaced must not stop its successor's output.
        if (State().appGeneration == generation) Stop();
    });
}

void Audio::Stop() {
    AudioState& s = State();
    s.output.reset();
    s.null = nullptr;
    s.appGeneration = 0;
}

bool Audio::running() { return State().output != nullptr; }

AudioOutput* Audio::output() { return State().output.get(); }

}  // namespace engine
