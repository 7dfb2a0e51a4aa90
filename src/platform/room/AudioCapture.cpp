/*
 * Opens SDL's default recording device and passes its sample blocks to the caller's sink. A
 * successful Open holds one reference on SDL's audio subsystem, which the destructor gives back
 * after closing the device.
 */
#include "platform/room/AudioCapture.h"

#include <SDL.h>

#include <atomic>

#include "platform/room/MediaCodecs.h"

namespace platform {

namespace {
std::atomic<int> gOpened{0};
}

int AudioCapture::OpenedCount() {
    return gOpened.load();
}

std::unique_ptr<AudioCapture> AudioCapture::Open(Sink sink, std::string* error) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        if (error) *error = std::string("no audio: ") + SDL_GetError();
        return nullptr;
    }
    auto capture = std::unique_ptr<AudioCapture>(new AudioCapture());
    capture->sink_ = std::move(sink);
    SDL_AudioSpec want{};
    want.freq = kVoiceRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = kVoiceFrame;
    want.callback = &AudioCapture::Callback;
    // SDL keeps this raw pointer, so the destructor closes the device before the object goes away.
    want.userdata = capture.get();
    SDL_AudioSpec have{};
    capture->device_ = SDL_OpenAudioDevice(nullptr, 1, &want, &have, 0);
    if (capture->device_ == 0) {
        if (error) *error = std::string("no capture device: ") + SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    ++gOpened;
    // SDL opens devices paused; unpausing last means the sink is in place before the first
    // callback.
    SDL_PauseAudioDevice(capture->device_, 0);
    return capture;
}

AudioCapture::~AudioCapture() {
    if (device_ == 0) return;
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void AudioCapture::Callback(void* self, uint8_t* stream, int len) {
    auto* capture = static_cast<AudioCapture*>(self);
    // SDL counts bytes, the sink counts samples: 1920 bytes are 960 samples.
    if (capture->sink_ && len > 0)
        capture->sink_(reinterpret_cast<const int16_t*>(stream), static_cast<size_t>(len) / sizeof(int16_t));
}

}  // namespace platform
