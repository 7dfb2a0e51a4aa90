#pragma once

// The codecs of the video/voice client: pictures prepared from pushed RGBA
// frames, H.264 through libx264 (zero latency) and Opus through libavcodec,
// and a raw form of each for the in-process fake.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct RgbaPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;  // width * height * 4
};

// Crops `crop*` pixels off the edges of a `stride` x `height` RGBA buffer,
// turns it by `rotation` degrees clockwise (0, 90, 180 or 270) and shrinks
// it, keeping its shape, to fit maxWidth x maxHeight; sides come out even
// (the encoder needs that). None for a buffer too small for the sizes.
std::optional<RgbaPicture> PreparePicture(const uint8_t* rgba, size_t bytes, int stride, int height, int cropLeft,
                                          int cropTop, int cropRight, int cropBottom, int rotation, int maxWidth = 640,
                                          int maxHeight = 480);

struct EncodedVideo {
    std::string bytes;
    bool keyFrame = false;
};

class VideoEncoder {
public:
    virtual ~VideoEncoder() = default;
    // One picture in; zero or one packet out. `forceKey` asks for a key frame.
    virtual std::optional<EncodedVideo> Encode(const RgbaPicture& picture, bool forceKey) = 0;
};

class VideoDecoder {
public:
    virtual ~VideoDecoder() = default;
    virtual std::optional<RgbaPicture> Decode(const std::string& bytes, int width, int height) = 0;
};

// H.264 at 15 frames a second with a key frame every 2 s (and on request);
// the encoder opens again when the picture size changes.
std::unique_ptr<VideoEncoder> MakeH264Encoder(int fps = 15);
std::unique_ptr<VideoDecoder> MakeH264Decoder();
// The picture's bytes as they are (the fake hub's clients).
std::unique_ptr<VideoEncoder> MakeRawVideoEncoder();
std::unique_ptr<VideoDecoder> MakeRawVideoDecoder();

// Voice: 48 kHz mono, 20 ms frames of 960 samples.
inline constexpr int kVoiceRate = 48000;
inline constexpr int kVoiceFrame = 960;

class VoiceEncoder {
public:
    virtual ~VoiceEncoder() = default;
    virtual std::optional<std::string> Encode(const int16_t* samples) = 0;  // kVoiceFrame samples
};

class VoiceDecoder {
public:
    virtual ~VoiceDecoder() = default;
    virtual std::vector<int16_t> Decode(const std::string& bytes) = 0;
};

std::unique_ptr<VoiceEncoder> MakeOpusEncoder();
std::unique_ptr<VoiceDecoder> MakeOpusDecoder();
std::unique_ptr<VoiceEncoder> MakeRawVoiceEncoder();
std::unique_ptr<VoiceDecoder> MakeRawVoiceDecoder();

}  // namespace platform
