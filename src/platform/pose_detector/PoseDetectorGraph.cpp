/*
 * Runs a pose detector on a worker thread fed by a bounded queue of pictures. Initialize must
 * succeed before StartRun, which launches Loop; AddFrame then queues pictures, and Loop takes them
 * one at a time and either calls the listener or stores the result for TryGetNext. The mutex
 * guards both queues and the busy and stopping flags, but is not held while the detector or
 * listener runs, so a listener may call AddFrame or Stop.
 */
#include "platform/pose_detector/PoseDetectorGraph.h"

#include "engine/core/Log.h"

namespace platform {

// A limit of 0 is raised to 1, since AddFrame would otherwise take the front of an empty queue.
PoseDetectorGraph::PoseDetectorGraph(std::shared_ptr<PoseDetector> detector, size_t maxQueued)
    : detector_(std::move(detector)), maxQueued_(maxQueued == 0 ? 1 : maxQueued) {}

PoseDetectorGraph::~PoseDetectorGraph() {
    Stop();
    // Destroyed from its own listener: nothing can join the thread any more.
    if (thread_.joinable()) thread_.detach();
}

bool PoseDetectorGraph::Initialize(const PoseDetectorOptions& options, std::string* error) {
    if (running_) {
        if (error) *error = "the detector is running";
        return false;
    }
    if (!detector_) {
        if (error) *error = "no pose detector";
        return false;
    }
    options_ = options;
    std::string why;
    initialized_ = detector_->Initialize(options_, &why);
    if (!initialized_ && error) *error = why.empty() ? "the pose detector did not start" : why;
    return initialized_;
}

bool PoseDetectorGraph::StartRun(Delivery delivery, Listener listener) {
    if (!initialized_ || running_) return false;
    // This must come before stopping_ is cleared, or the old Loop could miss its stop and carry
    // on. Assigning to a std::thread that is still joinable would also terminate the program.
    if (thread_.joinable()) thread_.join();  // a thread that stopped itself
    delivery_ = delivery;
    listener_ = std::move(listener);
    {
        std::lock_guard lock(mutex_);
        stopping_ = false;
        input_.clear();
        results_.clear();
    }
    running_ = true;
    thread_ = std::thread([this] { Loop(); });
    return true;
}

bool PoseDetectorGraph::AddFrame(ImageFrame frame) {
    if (!running_) return false;
    ImageFrame droppedFrame;
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return false;
        // With a limit of 2 and A and B waiting, adding C drops A and leaves B and C; the call
        // still returns true.
        if (input_.size() >= maxQueued_) {
            droppedFrame = std::move(input_.front());  // released outside the lock
            input_.pop_front();
            ++dropped_;
        }
        input_.push_back(std::move(frame));
    }
    wake_.notify_one();
    return true;
}

void PoseDetectorGraph::Loop() {
    while (true) {
        ImageFrame frame;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || !input_.empty(); });
            if (stopping_) break;
            frame = std::move(input_.front());
            input_.pop_front();
            // Set under the same lock as the pop, so InFlight counts the picture without a gap.
            busy_ = true;
        }
        PoseGraphResult result;
        result.frameId = frame.id;
        result.timestamp = frame.timestamp;
        try {
            result.output = detector_->Detect(frame);
        } catch (const std::exception& e) {
            // A detector fault costs this picture only; the caller still gets
            // its (empty) answer.
            engine::Log::Error(std::string("pose detector failed: ") + e.what(), "pose");
        }
        frame = {};  // the picture goes back to its pool before the answer
        ++detected_;
        if (delivery_ == Delivery::Listener) {
            try {
                if (listener_) listener_(result);
            } catch (const std::exception& e) {
                engine::Log::Error(std::string("pose listener failed: ") + e.what(), "pose");
            } catch (...) {
                engine::Log::Error("pose listener failed", "pose");
            }
            std::lock_guard lock(mutex_);
            busy_ = false;
        } else {
            // Clearing busy_ and storing the result under one lock means the picture shows up in
            // either InFlight or PendingResults throughout.
            std::lock_guard lock(mutex_);
            busy_ = false;
            results_.push_back(std::move(result));
            resultReady_.notify_all();
        }
    }
    std::lock_guard lock(mutex_);
    busy_ = false;
}

bool PoseDetectorGraph::TryGetNext(PoseGraphResult& out, bool allowBlock, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    // A stop also ends the wait, so the queue itself decides the return value, not the outcome of
    // the wait.
    if (allowBlock)
        resultReady_.wait_for(lock, timeout, [&] { return !results_.empty() || stopping_ || !running_; });
    if (results_.empty()) return false;
    out = std::move(results_.front());
    results_.pop_front();
    return true;
}

size_t PoseDetectorGraph::InFlight() const {
    std::lock_guard lock(mutex_);
    return input_.size() + (busy_ ? 1 : 0);
}

size_t PoseDetectorGraph::PendingResults() const {
    std::lock_guard lock(mutex_);
    return results_.size();
}

void PoseDetectorGraph::Stop() {
    std::deque<ImageFrame> droppedFrames;
    {
        std::lock_guard lock(mutex_);
        // Set under the mutex so that a thread between testing its condition and going to sleep
        // cannot miss the notification.
        stopping_ = true;
        droppedFrames.swap(input_);
        results_.clear();
    }
    wake_.notify_all();
    resultReady_.notify_all();
    running_ = false;
    // The join waits for the current Detect and listener call to finish. A thread cannot join
    // itself, so a stop from the listener leaves the thread joinable for a later StartRun or Stop.
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

}  // namespace platform
