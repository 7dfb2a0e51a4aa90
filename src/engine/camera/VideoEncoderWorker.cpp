/*
 * Moves encoding off the caller's thread through one queue that holds pictures and sound together,
 * so the writer gets them in push order. Open starts the thread, PushFrame and PushAudio feed it,
 * Run hands the items to the writer, and Finish or Abort joins it. The mutex guards the queue,
 * counters and error state. The writer is used without it: by Run while the thread lives, and by
 * Open, Finish or Abort when it does not.
 */
#include "engine/camera/VideoEncoderWorker.h"

namespace engine {

VideoEncoderWorker::~VideoEncoderWorker() {
    if (IsOpen()) Finish();
}

bool VideoEncoderWorker::Open(const std::filesystem::path& file, const VideoFileWriter::Options& options,
                              std::string* error) {
    if (IsOpen()) Finish();
    if (!writer_.Open(file, options, error)) return false;
    closing_ = false;
    drain_ = true;
    failed_ = false;
    error_.clear();
    written_ = dropped_ = 0;
    worker_ = std::thread([this] { Run(); });
    return true;
}

void VideoEncoderWorker::PushFrame(std::vector<std::uint8_t> rgba, double seconds) {
    {
        std::lock_guard lock(mutex_);
        if (!worker_.joinable() || closing_ || failed_) return;
        // Only waiting pictures count: the one being encoded has already left the queue, and sound
        // has no limit.
        if (queuedFrames_ >= kMaxQueuedFrames) {
            ++dropped_;
            return;
        }
        queue_.push_back(Item{false, std::move(rgba), {}, seconds});
        ++queuedFrames_;
    }
    cv_.notify_one();
}

std::vector<std::uint8_t> VideoEncoderWorker::SpareBuffer(std::size_t size) {
    std::vector<std::uint8_t> buffer;
    {
        std::lock_guard lock(mutex_);
        if (!spare_.empty()) {
            buffer = std::move(spare_.back());
            spare_.pop_back();
        }
    }
    buffer.resize(size);
    return buffer;
}

void VideoEncoderWorker::PushAudio(const float* samples, std::size_t count) {
    if (count == 0) return;
    {
        std::lock_guard lock(mutex_);
        if (!worker_.joinable() || closing_ || failed_) return;
        queue_.push_back(Item{true, {}, std::vector<float>(samples, samples + count), 0});
    }
    cv_.notify_one();
}

void VideoEncoderWorker::Run() {
    while (true) {
        Item item;
        {
            std::unique_lock lock(mutex_);
            cv_.wait(lock, [&] { return closing_ || !queue_.empty(); });
            // When draining, closing_ alone does not end the loop; the queue must be empty too.
            // Without draining, the worker leaves after the item in hand.
            if (queue_.empty() || (closing_ && !drain_)) return;
            item = std::move(queue_.front());
            queue_.pop_front();
            if (!item.audio) --queuedFrames_;
            // After a failure the rest of the queue is taken out unwritten, so a draining Stop
            // still ends.
            if (failed_) continue;
        }
        std::string error;
        const bool ok = item.audio ? writer_.WriteAudio(item.samples, &error) : writer_.WriteAt(item.rgba, item.seconds, &error);
        std::lock_guard lock(mutex_);
        if (!ok && !failed_) {
            failed_ = true;
            error_ = error;
        }
        // Also counts a picture that WriteAt skipped because its time slot was taken, as that
        // returns true.
        if (ok && !item.audio) ++written_;
        // A few buffers go round between the recorder and the encoder.
        if (!item.audio && spare_.size() < 4) spare_.push_back(std::move(item.rgba));
    }
}

// Joining makes IsOpen false, and only then is the writer free for Close on this thread.
void VideoEncoderWorker::Stop(bool drain) {
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
        drain_ = drain;
    }
    cv_.notify_all();
    if (worker_.joinable()) worker_.join();
    std::lock_guard lock(mutex_);
    queue_.clear();
    queuedFrames_ = 0;
}

bool VideoEncoderWorker::Finish(std::string* error) {
    if (!IsOpen()) {
        if (error) *error = "not open";
        return false;
    }
    Stop(true);
    std::string closeError;
    const bool closed = writer_.Close(&closeError);
    std::lock_guard lock(mutex_);
    // A write error came first and is kept; a close error is reported only without one.
    if (!failed_ && !closed) {
        failed_ = true;
        error_ = closeError;
    }
    if (failed_ && error) *error = error_;
    return !failed_;
}

void VideoEncoderWorker::Abort() {
    if (!IsOpen()) return;
    Stop(false);
    writer_.Close();
}

std::int64_t VideoEncoderWorker::FramesWritten() const {
    std::lock_guard lock(mutex_);
    return written_;
}

std::size_t VideoEncoderWorker::QueuedFrames() const {
    std::lock_guard lock(mutex_);
    return queuedFrames_;
}

std::int64_t VideoEncoderWorker::FramesDropped() const {
    std::lock_guard lock(mutex_);
    return dropped_;
}

}  // namespace engine
