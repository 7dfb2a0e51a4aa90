/*
 * Plays a file against a clock by decoding one picture ahead. DecodePending fills pending_,
 * Advance or DecodeNext swaps it into current_ once it is due or asked for, and ReadFrame scales
 * current_. Play opens the file only when the decoder is closed, so it resumes after Pause and
 * starts afresh after Stop. When looping, loopOffset_ maps file time, which restarts with each
 * pass, to the play clock, which keeps growing.
 */
#include "engine/camera/VideoFileImageSource.h"

#include <cmath>

extern "C" {
#include <libavutil/error.h>
#include <libavutil/frame.h>
}

#include "engine/core/Log.h"

namespace engine {

VideoFileImageSource::VideoFileImageSource(std::filesystem::path file, bool loop)
    : file_(std::move(file)), loop_(loop), current_(MakeAvFrame()), pending_(MakeAvFrame()) {}

VideoFileImageSource::~VideoFileImageSource() = default;

bool VideoFileImageSource::OpenFile() {
    std::string error;
    if (!decoder_.Open(file_.string(), {}, &error)) {
        SetError(error);
        return false;
    }
    return true;
}

std::optional<CameraResolution> VideoFileImageSource::Probe(const std::filesystem::path& file, std::string* error) {
    FfmpegDecoder decoder;
    if (!decoder.Open(file.string(), {}, error)) return std::nullopt;
    return CameraResolution{decoder.Width(), decoder.Height(), decoder.FrameRate()};
}

CameraResolution VideoFileImageSource::NativeResolution() const {
    return {decoder_.Width(), decoder_.Height(), decoder_.FrameRate()};
}

bool VideoFileImageSource::Play(const CameraResolution& requested) {
    if (!decoder_.IsOpen()) {
        if (!OpenFile()) return false;
        clock_ = loopOffset_ = lastTime_ = 0;
        hasPending_ = hasCurrent_ = finished_ = false;
        delivered_ = 0;
        passFrames_ = 0;
        info_ = {};
    }
    CameraResolution next = requested;
    if (next.width <= 0 || next.height <= 0) {
        next.width = decoder_.Width();
        next.height = decoder_.Height();
    }
    if (next.frameRate <= 0) next.frameRate = decoder_.FrameRate();
    // Odd sizes are fine for RGBA; only refuse what cannot be a picture.
    if (next.width <= 0 || next.height <= 0 || next.width > 8192 || next.height > 8192) {
        SetError("unusable picture size " + next.ToString());
        return false;
    }
    requested_ = requested;
    // Pictures are scaled only in ReadFrame, so the size can change between pictures without
    // reopening the file.
    resolution_ = next;
    ClearError();
    playing_ = true;
    return true;
}

void VideoFileImageSource::Stop() {
    playing_ = false;
    decoder_.Close();
    hasPending_ = hasCurrent_ = finished_ = false;
    resolution_ = {};
    info_ = {};
}

bool VideoFileImageSource::DecodePending() {
    while (true) {
        const int rc = decoder_.Next(*pending_);
        if (rc == 0) {
            ++passFrames_;
            pendingTime_ = decoder_.FrameTime(*pending_);
            hasPending_ = true;
            return true;
        }
        if (rc != AVERROR_EOF) {
            SetError("decoding \"" + file_.string() + "\" failed: " + AvErrorText(rc));
            Log::Error(Error(), "camera");
            return false;
        }
        // A pass without a single picture ends here; rewinding it would loop forever.
        if (!loop_ || passFrames_ == 0) return false;
        // Start the next pass right after the last picture of this one.
        const double period = resolution_.frameRate > 0 ? 1.0 / resolution_.frameRate : 0.0;
        // The last picture also needs its period: at 30 Hz, with the last one at 9.9667 s and a
        // reported duration of 9.5 s, the next pass begins 10 s after this one began. Callers use
        // up pending_ first, so lastTime_ belongs to the final picture of the pass.
        const double length = std::max(decoder_.Duration(), lastTime_ + period);
        if (!decoder_.Rewind()) return false;
        loopOffset_ += length;
        passFrames_ = 0;
    }
}

std::optional<FrameInfo> VideoFileImageSource::Advance(double dt) {
    if (!playing_ || !decoder_.IsOpen()) return std::nullopt;
    if (dt > 0 && std::isfinite(dt)) clock_ += dt;
    bool fresh = false;
    while (true) {
        if (!hasPending_ && !DecodePending()) {
            if (!Failed()) finished_ = true;
            break;
        }
        // At 30 Hz, a clock of 0.1 s takes the pictures at 0, 0.0333, 0.0667 and 0.1 in turn and
        // leaves 0.1333 pending; a microsecond of slack absorbs rounding.
        if (loopOffset_ + pendingTime_ > clock_ + 1e-6) break;
        // Due: it becomes the current picture.
        std::swap(current_, pending_);
        // After the swap this holds the previous picture; its buffers are let go before the next
        // decode.
        av_frame_unref(pending_.get());
        hasPending_ = false;
        hasCurrent_ = true;
        lastTime_ = pendingTime_;
        info_.timestamp = pendingTime_;
        fresh = true;
    }
    if (!fresh) return std::nullopt;
    // Counts pictures handed out, so those passed over within one call leave no gap in the index.
    // It runs on across passes, while the time stamp restarts.
    info_.index = delivered_++;
    return info_;
}

// Works while paused as well, since it does not look at playing_.
std::optional<FrameInfo> VideoFileImageSource::DecodeNext() {
    if (!decoder_.IsOpen()) return std::nullopt;
    if (!hasPending_ && !DecodePending()) {
        if (!Failed()) finished_ = true;
        return std::nullopt;
    }
    std::swap(current_, pending_);
    av_frame_unref(pending_.get());
    hasPending_ = false;
    hasCurrent_ = true;
    lastTime_ = pendingTime_;
    // Keep the play clock with the decoded picture, so Advance goes on from here.
    clock_ = std::max(clock_, loopOffset_ + pendingTime_);
    info_.timestamp = pendingTime_;
    info_.index = delivered_++;
    return info_;
}

bool VideoFileImageSource::ReadFrame(std::span<std::uint8_t> rgba) {
    if (!hasCurrent_) return false;
    const size_t need = static_cast<size_t>(resolution_.width) * static_cast<size_t>(resolution_.height) * 4;
    if (rgba.size() != need) return false;
    return scaler_.Scale(*current_, resolution_.width, resolution_.height, rgba.data(), resolution_.width * 4);
}

}  // namespace engine
