#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace platform {

// The microphone through SDL2's capture: 48 kHz mono 16-bit, handed on in
// 20 ms blocks on SDL's audio thread. Open fails (and the engine stays
// silent) where no capture device exists.
class AudioCapture {
public:
    using Sink = std::function<void(const int16_t* samples, size_t count)>;

    ~AudioCapture();
    // None, with the reason in `error`, when no device opens.
    static std::unique_ptr<AudioCapture> Open(Sink sink, std::string* error = nullptr);
    // How many devices SDL opened in this process (tests).
    static int OpenedCount();

private:
    AudioCapture() = default;
    static void Callback(void* self, uint8_t* stream, int len);

    uint32_t device_ = 0;
    Sink sink_;
};

}  // namespace platform
