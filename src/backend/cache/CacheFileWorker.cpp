/*
 * Runs posted jobs one at a time on its own thread. Post and the destructor change the shared
 * state under mutex_ and then signal wake_; Run takes the front job, runs it without the lock and
 * signals idle_ for WaitIdle.
 */
#include "backend/cache/CacheFileWorker.h"

#include <exception>

#include "engine/core/Log.h"

CacheFileWorker::CacheFileWorker() : thread_([this] { Run(); }) {}

CacheFileWorker::~CacheFileWorker() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void CacheFileWorker::Post(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void CacheFileWorker::WaitIdle() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return jobs_.empty() && !busy_; });
}

void CacheFileWorker::Run() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
            if (jobs_.empty()) return;  // stopping, and nothing left
            job = std::move(jobs_.front());
            jobs_.pop_front();
            busy_ = true;
        }
        // The lock is free here, so a job may post another. It must not call WaitIdle, which would
        // wait for busy_ to clear.
        try {
            job();
        } catch (const std::exception& e) {
            engine::Log::Error(std::string("image cache file job failed: ") + e.what(), "image-cache");
        }
        {
            std::lock_guard lock(mutex_);
            busy_ = false;
        }
        idle_.notify_all();
    }
}
