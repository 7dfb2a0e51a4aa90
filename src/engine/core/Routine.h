#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Object.h"

namespace engine {

class Component;
class RoutineScheduler;
struct RoutineState;

// A routine: a C++20 coroutine stepped by the main loop. Write one as a
// function returning Routine and co_await WaitFrame(), WaitSeconds(s),
// WaitSecondsRealtime(s), WaitUntil(pred), WaitEndOfFrame() or another
// Routine. Start it with Component::StartCoroutine (or
// RoutineScheduler::Start); it runs synchronously to its first suspension.
class Routine {
public:
    struct promise_type {
        RoutineState* state = nullptr;
        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept;
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(o.handle_) { o.handle_ = {}; }
    Routine& operator=(Routine&& o) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine();

    bool Valid() const { return static_cast<bool>(handle_); }
    // Hands the coroutine frame over (to the scheduler).
    Handle Release() { auto h = handle_; handle_ = {}; return h; }

    // Awaiting a routine runs it as a child of the awaiting one; the parent
    // continues once the child ends (also when it ends by an exception).
    bool await_ready() const noexcept { return !handle_; }
    bool await_suspend(Handle parent);
    void await_resume() const noexcept {}

private:
    Handle handle_{};
};

enum class WaitKind { None, Frame, Seconds, Realtime, Until, EndOfFrame, Child };

// Scheduler record of one running routine.
struct RoutineState {
    Routine::Handle handle{};
    Component* owner = nullptr;              // null: runs until it ends or is stopped
    std::weak_ptr<AliveToken> ownerToken;
    bool hasOwner = false;
    WaitKind wait = WaitKind::None;
    double until = 0;
    int64_t notBeforeFrame = 0;
    std::function<bool()> predicate;
    std::shared_ptr<RoutineState> child;
    std::weak_ptr<RoutineState> parent;
    bool done = false;
    bool stopped = false;
    bool running = false;
    uint64_t id = 0;
};

// Handle to a started routine, for StopCoroutine. Reads as not running once
// the routine ended or was stopped.
class RoutineHandle {
public:
    RoutineHandle() = default;
    explicit RoutineHandle(std::weak_ptr<RoutineState> s) : state_(std::move(s)) {}
    bool IsRunning() const;
    explicit operator bool() const { return IsRunning(); }
    std::shared_ptr<RoutineState> Lock() const { return state_.lock(); }

private:
    std::weak_ptr<RoutineState> state_;
};

// Awaitables.
struct WaitFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};
struct WaitEndOfFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};
struct WaitSeconds {
    double seconds = 0;
    explicit WaitSeconds(double s) : seconds(s) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};
struct WaitSecondsRealtime {
    double seconds = 0;
    explicit WaitSecondsRealtime(double s) : seconds(s) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};
struct WaitUntil {
    std::function<bool()> predicate;
    explicit WaitUntil(std::function<bool()> p) : predicate(std::move(p)) {}
    bool await_ready() const { return !predicate || predicate(); }
    void await_suspend(Routine::Handle h);
    void await_resume() const noexcept {}
};

// Steps every running routine; owned by the App.
class RoutineScheduler {
public:
    RoutineScheduler() = default;
    ~RoutineScheduler();
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    // Starts `routine` owned by `owner` (may be null) and runs it to its
    // first suspension.
    RoutineHandle Start(Routine routine, Component* owner);
    void Stop(const RoutineHandle& handle);
    void StopAllOwnedBy(const Component* owner);

    // Resumes the routines whose waits are over. Called by the loop after
    // Update (normal) and at the end of the frame (end-of-frame waits).
    void Tick(bool endOfFrame);

    size_t Count() const;

    // Set by the App before each frame.
    void SetClock(int64_t frame, double scaledTime, double realTime) {
        frame_ = frame;
        scaledTime_ = scaledTime;
        realTime_ = realTime;
    }
    int64_t frame() const { return frame_; }
    double scaledTime() const { return scaledTime_; }
    double realTime() const { return realTime_; }

    // Internal: used by awaiters.
    std::shared_ptr<RoutineState> StartChild(Routine::Handle child, RoutineState& parent);
    void Resume(const std::shared_ptr<RoutineState>& state);

private:
    bool Ready(const RoutineState& s, bool endOfFrame) const;
    void Finish(const std::shared_ptr<RoutineState>& state);
    void StopState(const std::shared_ptr<RoutineState>& state);
    void DestroyFrame(RoutineState& s);
    bool OwnerGone(const RoutineState& s) const;

    std::vector<std::shared_ptr<RoutineState>> states_;
    int64_t frame_ = 0;
    double scaledTime_ = 0;
    double realTime_ = 0;
    uint64_t nextId_ = 1;
};

// The scheduler of the current App (null when none runs).
RoutineScheduler* CurrentScheduler();

}  // namespace engine
