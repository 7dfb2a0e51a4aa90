#pragma once

#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {

// Closures posted from any thread, run on the main thread when the loop
// drains the queue (first thing in every frame). Worker threads never touch
// game objects themselves; they post here.
class MainThreadQueue {
public:
    MainThreadQueue();

    // Thread-safe.
    void Post(std::function<void()> fn);

    // Runs everything posted before the call, in posting order. Closures
    // posted while draining run at the next drain. Returns how many ran.
    size_t Drain();

    size_t Pending() const;

    // The thread that created the queue is the main thread.
    bool IsMainThread() const { return std::this_thread::get_id() == mainThread_; }

private:
    mutable std::mutex mutex_;
    std::vector<std::function<void()>> pending_;
    std::thread::id mainThread_;
};

}  // namespace engine
