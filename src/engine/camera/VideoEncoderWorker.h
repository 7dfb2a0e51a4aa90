#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/camera/VideoFileWriter.h"

namespace engine {

// A video file written on a worker thread: pictures and sound are queued
// from any thread and encoded in order while the clip goes on, so finishing
// only waits for the last few. Pictures beyond `maxQueuedFrames` waiting
// are dropped (the encoder is behind; the clip shows the earlier picture
// longer) rather than letting memory grow.
class VideoEncoderWorker {
public:
    static constexpr std::size_t kMaxQueuedFrames = 30;

    VideoEncoderWorker() = default;
    // Finishes the file when still open (see Abort to throw it away).
    ~VideoEncoderWorker();
    VideoEncoderWorker(const VideoEncoderWorker&) = delete;
    VideoEncoderWorker& operator=(const VideoEncoderWorker&) = delete;

    // Opens the file (on the calling thread, so an error is known at once)
    // and starts the worker.
    bool Open(const std::filesystem::path& file, const VideoFileWriter::Options& options, std::string* error = nullptr);
    bool IsOpen() const { return worker_.joinable(); }

    // Width x height RGBA8 at `seconds` on the clip's clock.
    void PushFrame(std::vector<std::uint8_t> rgba, double seconds);
    // A picture buffer of `size` bytes to fill and push, reused from
    // pictures already encoded when there is one (contents undefined).
    std::vector<std::uint8_t> SpareBuffer(std::size_t size);
    // Interleaved float samples in the options' channels and rate.
    void PushAudio(const float* samples, std::size_t count);

    // Waits until everything queued is encoded and the file is complete.
    // False (with the first error) when any write failed.
    bool Finish(std::string* error = nullptr);
    // Stops without finishing: queued work is dropped, the file is closed
    // as it is (the caller removes it).
    void Abort();

    std::int64_t FramesWritten() const;
    std::int64_t FramesDropped() const;
    // Pictures waiting for the encoder.
    std::size_t QueuedFrames() const;

private:
    struct Item {
        bool audio = false;
        std::vector<std::uint8_t> rgba;
        std::vector<float> samples;
        double seconds = 0;
    };
    void Run();
    void Stop(bool drain);

    VideoFileWriter writer_;
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<Item> queue_;
    std::vector<std::vector<std::uint8_t>> spare_;
    std::size_t queuedFrames_ = 0;
    bool closing_ = false;
    bool drain_ = true;
    bool failed_ = false;
    std::string error_;
    std::int64_t written_ = 0;
    std::int64_t dropped_ = 0;
    std::thread worker_;
};

}  // namespace engine
