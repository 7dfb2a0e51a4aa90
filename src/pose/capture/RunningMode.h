#pragma once

namespace Morvexa {

// How the detector's results reach the frame loop: on the detector's own
// thread (Async), by polling once a frame (NonBlockingSync), or by waiting
// for each result (Sync).
enum class RunningMode { Async = 0, NonBlockingSync = 1, Sync = 2 };

constexpr bool IsSynchronous(RunningMode mode) { return mode != RunningMode::Async; }

}  // namespace Morvexa
