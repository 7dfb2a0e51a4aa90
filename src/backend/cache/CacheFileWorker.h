#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// One background thread for the image cache's file reads and writes, so
// the main thread never waits on the disk. Jobs run in posting order, so a
// read posted after a write of the same file sees it. Jobs touch only what
// they were handed. The destructor runs the jobs still queued, then joins.
class CacheFileWorker {
public:
    CacheFileWorker();
    ~CacheFileWorker();
    CacheFileWorker(const CacheFileWorker&) = delete;
    CacheFileWorker& operator=(const CacheFileWorker&) = delete;

    void Post(std::function<void()> job);
    // Blocks until every job posted so far has run.
    void WaitIdle();

private:
    void Run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<std::function<void()>> jobs_;
    bool busy_ = false;
    bool stop_ = false;
    std::thread thread_;
};
