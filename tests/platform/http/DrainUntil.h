#pragma once

#include <chrono>
#include <functional>
#include <thread>

#include "engine/core/MainThreadQueue.h"

// Drains the queue until `done` holds, as the main loop would; gives up
// after `limit` so a broken client fails the test instead of hanging it.
inline bool DrainUntil(engine::MainThreadQueue& queue, const std::function<bool()>& done,
                       std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (true) {
        queue.Drain();
        if (done()) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::yield();
    }
}
