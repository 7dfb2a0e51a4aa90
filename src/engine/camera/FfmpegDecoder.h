#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct AVFormatContext;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

namespace engine {

// Owning handles for the FFmpeg objects the camera and video code use.
struct AvFormatCloser { void operator()(AVFormatContext* p) const; };
struct AvCodecFreer { void operator()(AVCodecContext* p) const; };
struct AvFrameFreer { void operator()(AVFrame* p) const; };
struct AvPacketFreer { void operator()(AVPacket* p) const; };
struct SwsFreer { void operator()(SwsContext* p) const; };
using AvFramePtr = std::unique_ptr<AVFrame, AvFrameFreer>;
using AvPacketPtr = std::unique_ptr<AVPacket, AvPacketFreer>;

std::string AvErrorText(int code);
// Sends FFmpeg's own error lines to the engine log (channel "ffmpeg") and
// keeps its chatter off the console. Idempotent.
void RouteFfmpegLog();
AvFramePtr MakeAvFrame();

// Converts decoded pictures of any pixel format and size to RGBA8 of a
// chosen size (bilinear when the size changes).
class RgbaScaler {
public:
    RgbaScaler() = default;
    ~RgbaScaler();
    RgbaScaler(const RgbaScaler&) = delete;
    RgbaScaler& operator=(const RgbaScaler&) = delete;

    // Writes `height` rows of `width` RGBA pixels, `stride` bytes apart, and
    // nothing beyond them.
    bool Scale(const AVFrame& source, int width, int height, std::uint8_t* rgba, int stride);

private:
    SwsContext* context_ = nullptr;
    // swscale's vector code writes whole blocks of pixels, past the end of a
    // row whose width is not a multiple of the block: it scales into this
    // padded picture, and the rows are copied out.
    std::vector<std::uint8_t> staging_;
};

// Demuxes and decodes the best video stream of one input: a file, or a
// capture device when `formatName` names an input device ("video4linux2").
class FfmpegDecoder {
public:
    struct Options {
        std::string formatName;                    // empty: probe the input
        std::map<std::string, std::string> input;  // demuxer/device options
        std::function<bool()> interrupt;           // true aborts a blocking read
    };

    FfmpegDecoder();
    ~FfmpegDecoder();
    FfmpegDecoder(const FfmpegDecoder&) = delete;
    FfmpegDecoder& operator=(const FfmpegDecoder&) = delete;

    // False with `error` set when the input cannot be opened or has no
    // decodable video stream.
    bool Open(const std::string& url, const Options& options, std::string* error);
    void Close();
    bool IsOpen() const { return codec_ != nullptr; }

    // Decodes the next picture into `frame`. Returns 0, AVERROR_EOF at the
    // end of the input, or another negative FFmpeg error.
    int Next(AVFrame& frame);
    // Back to the first picture (files only); false when the input cannot seek.
    bool Rewind();

    // Time of a decoded picture in seconds from the stream's start.
    double FrameTime(const AVFrame& frame) const;

    int Width() const;
    int Height() const;
    double FrameRate() const { return frameRate_; }
    // Length of the stream in seconds, 0 when unknown.
    double Duration() const { return duration_; }

private:
    static int InterruptThunk(void* opaque);

    std::unique_ptr<AVFormatContext, AvFormatCloser> format_;
    std::unique_ptr<AVCodecContext, AvCodecFreer> codec_;
    AvPacketPtr packet_;
    std::function<bool()> interrupt_;
    int stream_ = -1;
    double timeBase_ = 0;
    std::int64_t startPts_ = 0;
    double frameRate_ = 0;
    double duration_ = 0;
    std::int64_t decoded_ = 0;
    bool draining_ = false;
};

}  // namespace engine
