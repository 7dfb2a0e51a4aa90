#pragma once

#include <chrono>
#include <functional>
#include <thread>

#include "engine/core/App.h"

namespace testing_support {

// For waits on real outside work (sockets, worker threads, file reads):
// steps the loop by `dt` and yields the thread until `done` is true or
// `wallSeconds` of real time passed. Stepping the virtual clock alone would
// race the worker (an optimised build steps hundreds of frames before a
// file is read). Header-only, for tests with or without the framework.
inline bool PumpUntil(engine::App& app, const std::function<bool()>& done, double wallSeconds = 10, float dt = 0) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(wallSeconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return done();
        app.Step(dt);
        if (!done()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace testing_support
