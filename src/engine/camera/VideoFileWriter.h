#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

namespace engine {

// Encodes RGBA pictures into a video file (the container follows the file
// extension, ".mp4" by default). H.264 when the encoder is present, else
// MPEG-4 part 2, so a file can always be written. Used by the tools that
// make sample material and by tests that need a real clip.
class VideoFileWriter {
public:
    struct Options {
        int width = 640;
        int height = 480;
        int frameRate = 30;
        // Constant quality for H.264 (lower is better, 18..35 sensible).
        int quality = 28;
        std::string codec;  // empty: "libx264", falling back to "mpeg4"
    };

    VideoFileWriter();
    ~VideoFileWriter();
    VideoFileWriter(const VideoFileWriter&) = delete;
    VideoFileWriter& operator=(const VideoFileWriter&) = delete;

    bool Open(const std::filesystem::path& file, const Options& options, std::string* error = nullptr);
    // One picture of width x height RGBA8, tightly packed; shown for 1/frameRate s.
    bool Write(std::span<const std::uint8_t> rgba, std::string* error = nullptr);
    // Flushes the encoder and finishes the file. Called by the destructor
    // when still open.
    bool Close(std::string* error = nullptr);

    const std::string& CodecName() const { return codecName_; }
    std::int64_t FramesWritten() const { return frames_; }

private:
    struct State;
    bool Drain(std::string* error);

    std::unique_ptr<State> state_;
    std::string codecName_;
    std::int64_t frames_ = 0;
};

}  // namespace engine
