#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

namespace engine {

// Encodes RGBA pictures, and optionally sound, into a video file (the
// container follows the file extension, ".mp4" by default). H.264 when the
// encoder is present, else MPEG-4 part 2, so a file can always be written;
// sound is AAC. Used by the clip recorder (through VideoEncoderWorker), the
// tools that make sample material and tests that need a real clip.
class VideoFileWriter {
public:
    struct Options {
        int width = 640;
        int height = 480;
        int frameRate = 30;
        // Constant quality for H.264 (lower is better, 18..35 sensible);
        // used when bitRate is 0.
        int quality = 28;
        // Target video bit rate in bit/s; 0: constant quality.
        std::int64_t bitRate = 0;
        // Seconds between key frames.
        double keyFrameInterval = 2;
        std::string codec;  // empty: "libx264", falling back to "mpeg4"
        // x264 speed preset ("medium" for sample material, faster for live).
        std::string preset = "medium";
        // x264 tuning; "zerolatency" keeps no pictures back for look-ahead,
        // so finishing a live recording does not wait for them.
        std::string tune;
        // Sound: 0 channels writes none.
        int audioChannels = 0;
        int audioSampleRate = 48000;
        std::int64_t audioBitRate = 64000;
    };

    VideoFileWriter();
    ~VideoFileWriter();
    VideoFileWriter(const VideoFileWriter&) = delete;
    VideoFileWriter& operator=(const VideoFileWriter&) = delete;

    bool Open(const std::filesystem::path& file, const Options& options, std::string* error = nullptr);
    // One picture of width x height RGBA8, tightly packed; shown for 1/frameRate s.
    bool Write(std::span<const std::uint8_t> rgba, std::string* error = nullptr);
    // A picture at `seconds` from the start. Time stamps are rounded to the
    // frame rate; a picture that falls on the same frame as the previous one
    // is dropped (true, nothing written), so pictures may come at any pace.
    bool WriteAt(std::span<const std::uint8_t> rgba, double seconds, std::string* error = nullptr);
    // Interleaved float samples (-1..1) of audioChannels channels at
    // audioSampleRate, following the sound written before.
    bool WriteAudio(std::span<const float> samples, std::string* error = nullptr);
    // Flushes the encoders and finishes the file. Called by the destructor
    // when still open.
    bool Close(std::string* error = nullptr);
    bool IsOpen() const { return state_ != nullptr; }

    const std::string& CodecName() const { return codecName_; }
    std::int64_t FramesWritten() const { return frames_; }
    std::int64_t AudioFramesWritten() const { return audioFrames_; }

private:
    struct State;
    bool Drain(std::string* error);
    bool EncodeAudio(bool flush, std::string* error);

    std::unique_ptr<State> state_;
    std::string codecName_;
    std::int64_t frames_ = 0;
    std::int64_t audioFrames_ = 0;
};

}  // namespace engine
