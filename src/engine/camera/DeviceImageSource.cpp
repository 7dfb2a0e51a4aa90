/*
 * Captures pictures on a worker thread and passes them to the main loop by swapping buffers.
 * CaptureLoop opens the decoder, scales each picture into its own buffer and swaps that into
 * latest_; Advance moves latest_ to current_, and ReadFrame copies current_ out. The pictures,
 * their counters and the end flag are guarded by mutex_, while the atomic stop_ tells the loop to
 * finish. A picture not collected in time is replaced by the next one.
 */
#include "engine/camera/DeviceImageSource.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavutil/error.h>
#include <libavutil/frame.h>
}

#include "engine/camera/FfmpegDecoder.h"
#include "engine/core/Log.h"

namespace engine {

DeviceImageSource::DeviceImageSource(std::string url, std::string formatName)
    : url_(std::move(url)), formatName_(std::move(formatName)) {}

DeviceImageSource::~DeviceImageSource() { Join(); }

// Must be called without mutex_ held, as the capture thread takes it on its way out. It also joins
// a thread that ended by itself, because assigning a new thread over an unjoined one terminates
// the program. stop_ is lowered again for the next capture.
void DeviceImageSource::Join() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    stop_ = false;
}

bool DeviceImageSource::Play(const CameraResolution& requested) {
    if (playing_) return true;
    Join();
    CameraResolution next = requested;
    if (next.width <= 0 || next.height <= 0) next = {640, 480, next.frameRate};
    if (next.frameRate <= 0) next.frameRate = 30;
    {
        std::lock_guard lock(mutex_);
        // A new size drops the kept pictures, which would no longer match Resolution(). Both
        // counters restart together: with handedOut_ left high, Advance would refuse the new
        // indices from 0.
        if (!next.SameSize(resolution_)) {
            current_.clear();
            latest_.clear();
            handedOut_ = -1;
            capturedCount_ = 0;
        }
        resolution_ = next;
        captureEnded_ = false;
    }
    ClearError();
    playing_ = true;
    thread_ = std::thread([this, next] { CaptureLoop(next); });
    return true;
}

void DeviceImageSource::Pause() {
    playing_ = false;
    Join();
}

void DeviceImageSource::Stop() {
    Pause();
    std::lock_guard lock(mutex_);
    current_.clear();
    latest_.clear();
    handedOut_ = -1;
    capturedCount_ = 0;
    resolution_ = {};
}

CameraResolution DeviceImageSource::Resolution() const {
    std::lock_guard lock(mutex_);
    return resolution_;
}

void DeviceImageSource::CaptureLoop(CameraResolution requested) {
    FfmpegDecoder decoder;
    FfmpegDecoder::Options options;
    options.formatName = formatName_;
    if (!formatName_.empty()) {
        // Ask the device for the wanted mode; it may pick the nearest it has,
        // and the scaler makes up the difference.
        options.input["video_size"] = std::to_string(requested.width) + "x" + std::to_string(requested.height);
        options.input["framerate"] = std::to_string(static_cast<int>(requested.frameRate));
    }
    // FFmpeg polls this during waits, so a blocked open or read can give up once Join raises
    // stop_.
    options.interrupt = [this] { return stop_.load(); };
    std::string error;
    auto finish = [&](const std::string& why) {
        if (!why.empty() && !stop_) {
            SetError(why);
            Log::Error("camera " + url_ + ": " + why, "camera");
        }
        std::lock_guard lock(mutex_);
        captureEnded_ = true;
        captured_.notify_all();
    };
    if (!decoder.Open(url_, options, &error)) return finish(error);

    RgbaScaler scaler;
    AvFramePtr frame = MakeAvFrame();
    std::vector<std::uint8_t> buffer(static_cast<size_t>(requested.width) * static_cast<size_t>(requested.height) * 4);
    const auto started = std::chrono::steady_clock::now();
    while (!stop_) {
        const int rc = decoder.Next(*frame);
        if (rc == AVERROR(EAGAIN)) {
            // A non-blocking device with nothing ready yet.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            continue;
        }
        if (rc < 0) return finish(stop_ ? std::string{} : (rc == AVERROR_EOF ? "the device stopped delivering" : AvErrorText(rc)));
        const bool ok = scaler.Scale(*frame, requested.width, requested.height, buffer.data(), requested.width * 4);
        av_frame_unref(frame.get());
        if (!ok) continue;
        const double at = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        std::lock_guard lock(mutex_);
        latest_.swap(buffer);
        // The swap may bring back the vector that Advance emptied, and the scaler needs the full
        // size to write into.
        if (buffer.size() != latest_.size()) buffer.resize(latest_.size());
        latestInfo_.timestamp = at;
        latestInfo_.index = capturedCount_++;
        captured_.notify_all();
    }
    finish({});
}

std::optional<FrameInfo> DeviceImageSource::Advance(double /*dt*/) {
    std::lock_guard lock(mutex_);
    if (latest_.empty() || latestInfo_.index <= handedOut_) return std::nullopt;
    current_.swap(latest_);
    // An empty latest_ stands for nothing new.
    latest_.clear();
    currentInfo_ = latestInfo_;
    handedOut_ = latestInfo_.index;
    return currentInfo_;
}

bool DeviceImageSource::ReadFrame(std::span<std::uint8_t> rgba) {
    std::lock_guard lock(mutex_);
    // The span must fit exactly: a 640 x 480 picture takes 1228800 bytes.
    if (current_.empty() || rgba.size() != current_.size()) return false;
    std::memcpy(rgba.data(), current_.data(), current_.size());
    return true;
}

bool DeviceImageSource::WaitForFrame(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    // The picture is checked for again after the wait, because the end of the capture also ends
    // it. A picture still uncollected at that point counts as success.
    return captured_.wait_for(lock, timeout, [&] {
        return (!latest_.empty() && latestInfo_.index > handedOut_) || captureEnded_;
    }) && !latest_.empty() && latestInfo_.index > handedOut_;
}

}  // namespace engine
