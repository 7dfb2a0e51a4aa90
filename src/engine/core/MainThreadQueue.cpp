/*
 * Collects closures under a mutex and runs them in batches on the draining thread. Each closure
 * has its own try block, so one that throws is logged, still counted, and the rest run.
 */
#include "engine/core/MainThreadQueue.h"

#include <exception>
#include <string>

#include "engine/core/Log.h"

namespace engine {

MainThreadQueue::MainThreadQueue() : mainThread_(std::this_thread::get_id()) {}

void MainThreadQueue::Post(std::function<void()> fn) {
    if (!fn) return;
    std::lock_guard lock(mutex_);
    pending_.push_back(std::move(fn));
}

size_t MainThreadQueue::Drain() {
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard lock(mutex_);
        // Swapping the batch out frees the mutex while closures run, so they can call Post without
        // deadlock.
        batch.swap(pending_);
    }
    for (auto& fn : batch) {
        try {
            fn();
        } catch (const std::exception& e) {
            Log::Error(std::string("main-thread task threw: ") + e.what());
        } catch (...) {
            Log::Error("main-thread task threw an unknown exception");
        }
    }
    return batch.size();
}

size_t MainThreadQueue::Pending() const {
    std::lock_guard lock(mutex_);
    return pending_.size();
}

}  // namespace engine
