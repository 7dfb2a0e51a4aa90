#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/pose_detector/PoseDetector.h"

namespace platform {

// The result of one picture, with the picture's time stamp and tag.
struct PoseGraphResult {
    std::int64_t frameId = 0;
    double timestamp = 0;
    PoseDetectorOutput output;
};

// Runs a detector on its own thread: pictures go in with AddFrame, and every
// picture taken in gives exactly one result (an empty one when nobody is
// seen), either handed to a listener on the detector thread or kept for
// TryGetNext. Pictures queue up to `maxQueued`; past that the oldest waiting
// one is dropped (and gives no result), so a slow detector works on recent
// pictures instead of an ever longer backlog.
class PoseDetectorGraph {
public:
    enum class Delivery { Listener, Poll };
    using Listener = std::function<void(const PoseGraphResult&)>;

    explicit PoseDetectorGraph(std::shared_ptr<PoseDetector> detector, size_t maxQueued = 2);
    ~PoseDetectorGraph();
    PoseDetectorGraph(const PoseDetectorGraph&) = delete;
    PoseDetectorGraph& operator=(const PoseDetectorGraph&) = delete;

    // Hands the options to the detector. False with a reason when it refuses
    // or there is no detector.
    bool Initialize(const PoseDetectorOptions& options, std::string* error);
    bool IsInitialized() const { return initialized_; }

    // Starts the detector thread. With Delivery::Listener every result goes
    // to `listener` on that thread; with Poll it waits for TryGetNext.
    bool StartRun(Delivery delivery, Listener listener = {});
    bool IsRunning() const { return running_; }

    // Takes a picture in; false when the graph is not running.
    bool AddFrame(ImageFrame frame);

    // The next kept result. With `allowBlock` it waits up to `timeout` for
    // one; without, it returns at once. False when there is none.
    bool TryGetNext(PoseGraphResult& out, bool allowBlock, std::chrono::milliseconds timeout = std::chrono::seconds(1));

    // Pictures waiting or being detected, and results not yet taken.
    size_t InFlight() const;
    size_t PendingResults() const;
    std::int64_t FramesDetected() const { return detected_; }
    std::int64_t FramesDropped() const { return dropped_; }

    // Ends the thread, dropping waiting pictures and untaken results. Safe to
    // call more than once, and from the listener (the thread then ends by
    // itself after the current result).
    void Stop();

    const PoseDetectorOptions& Options() const { return options_; }

private:
    void Loop();

    std::shared_ptr<PoseDetector> detector_;
    size_t maxQueued_;
    PoseDetectorOptions options_;
    bool initialized_ = false;
    std::atomic<bool> running_{false};
    Delivery delivery_ = Delivery::Listener;
    Listener listener_;
    std::thread thread_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable resultReady_;
    std::deque<ImageFrame> input_;
    std::deque<PoseGraphResult> results_;
    bool busy_ = false;
    bool stopping_ = false;
    std::atomic<std::int64_t> detected_{0};
    std::atomic<std::int64_t> dropped_{0};
};

}  // namespace platform
