/*
 * Runs coroutines step by step on the frame loop. Start, or a co_await on a Routine, hands the
 * coroutine frame to the scheduler, which runs it at once up to its first wait. Awaiters write
 * what they wait for into the RoutineState reached through the promise, and Tick later resumes the
 * states whose condition holds. A finished child resumes its waiting parent directly. Ended states
 * lose their frame first and leave the list at the end of a Tick.
 */
#include "engine/core/Routine.h"

#include <string>

#include "engine/core/App.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace engine {

RoutineScheduler* CurrentScheduler() {
    App* app = App::Current();
    return app ? &app->Routines() : nullptr;
}

// After the log line the coroutine ends as if it had returned, so a parent waiting on it continues
// without learning of the failure.
void Routine::promise_type::unhandled_exception() noexcept {
    try {
        std::rethrow_exception(std::current_exception());
    } catch (const std::exception& e) {
        Log::Error(std::string("routine ended by an exception: ") + e.what());
    } catch (...) {
        Log::Error("routine ended by an unknown exception");
    }
}

Routine& Routine::operator=(Routine&& o) noexcept {
    if (this != &o) {
        if (handle_) handle_.destroy();
        handle_ = o.handle_;
        o.handle_ = {};
    }
    return *this;
}

Routine::~Routine() {
    if (handle_) handle_.destroy();
}

// Returning false lets the parent continue without suspending, as when the child ends in its first
// step. The Child wait is recorded only after StartChild returns, so a child that ends during that
// call finds no waiting parent in Finish and cannot resume a coroutine that is still running.
bool Routine::await_suspend(Handle parent) {
    RoutineScheduler* sched = CurrentScheduler();
    RoutineState* ps = parent.promise().state;
    if (!sched || !ps) return false;
    auto child = sched->StartChild(Release(), *ps);
    if (!child || child->done || child->stopped) return false;
    ps->wait = WaitKind::Child;
    ps->child = child;
    return true;
}

bool RoutineHandle::IsRunning() const {
    auto s = state_.lock();
    return s && !s->done && !s->stopped;
}

namespace {
RoutineState* StateOf(Routine::Handle h) { return h.promise().state; }
}  // namespace

void WaitFrame::await_suspend(Routine::Handle h) const {
    auto* s = StateOf(h);
    auto* sched = CurrentScheduler();
    if (!s || !sched) return;
    s->wait = WaitKind::Frame;
    s->notBeforeFrame = sched->frame() + 1;
}

void WaitEndOfFrame::await_suspend(Routine::Handle h) const {
    auto* s = StateOf(h);
    auto* sched = CurrentScheduler();
    if (!s || !sched) return;
    s->wait = WaitKind::EndOfFrame;
    // The current frame qualifies, unlike in the other waits: awaited in a normal pass of frame 7,
    // this resumes in frame 7's end-of-frame pass.
    s->notBeforeFrame = sched->frame();
}

void WaitSeconds::await_suspend(Routine::Handle h) const {
    auto* s = StateOf(h);
    auto* sched = CurrentScheduler();
    if (!s || !sched) return;
    s->wait = WaitKind::Seconds;
    s->until = sched->scaledTime() + seconds;
    // Keeps a wait of zero seconds from ending in the same frame. With scaled time 2.0 and seconds
    // 0.5, `until` is 2.5, and the first normal pass at or past that time resumes.
    s->notBeforeFrame = sched->frame() + 1;
}

void WaitSecondsRealtime::await_suspend(Routine::Handle h) const {
    auto* s = StateOf(h);
    auto* sched = CurrentScheduler();
    if (!s || !sched) return;
    s->wait = WaitKind::Realtime;
    s->until = sched->realTime() + seconds;
    s->notBeforeFrame = sched->frame() + 1;
}

void WaitUntil::await_suspend(Routine::Handle h) {
    auto* s = StateOf(h);
    auto* sched = CurrentScheduler();
    if (!s || !sched) return;
    s->wait = WaitKind::Until;
    s->predicate = std::move(predicate);
    s->notBeforeFrame = sched->frame() + 1;
}

RoutineScheduler::~RoutineScheduler() {
    for (auto& s : states_) DestroyFrame(*s);
    states_.clear();
}

RoutineHandle RoutineScheduler::Start(Routine routine, Component* owner) {
    if (!routine.Valid()) return {};
    auto state = std::make_shared<RoutineState>();
    state->handle = routine.Release();
    // The promise must know its state before Resume, since the first step may already reach an
    // awaiter that reads it.
    state->handle.promise().state = state.get();
    state->owner = owner;
    state->hasOwner = owner != nullptr;
    if (owner) state->ownerToken = owner->Token();
    state->id = nextId_++;
    states_.push_back(state);
    RoutineHandle handle(state);
    Resume(state);
    return handle;
}

std::shared_ptr<RoutineState> RoutineScheduler::StartChild(Routine::Handle child, RoutineState& parent) {
    if (!child) return nullptr;
    auto state = std::make_shared<RoutineState>();
    state->handle = child;
    child.promise().state = state.get();
    state->owner = parent.owner;
    state->hasOwner = parent.hasOwner;
    state->ownerToken = parent.ownerToken;
    state->id = nextId_++;
    // The parent's shared state is found among ours.
    for (auto& s : states_)
        if (s.get() == &parent) state->parent = s;
    states_.push_back(state);
    Resume(state);
    return state;
}

void RoutineScheduler::Resume(const std::shared_ptr<RoutineState>& state) {
    if (!state->handle || state->done || state->stopped) return;
    state->wait = WaitKind::None;
    state->predicate = nullptr;
    // While this is set, StopState only marks the state: a frame must not be destroyed while it
    // executes, so that happens below once resume has returned.
    state->running = true;
    state->handle.resume();
    state->running = false;
    if (state->stopped) {
        DestroyFrame(*state);
        return;
    }
    if (state->handle.done()) Finish(state);
}

void RoutineScheduler::Finish(const std::shared_ptr<RoutineState>& state) {
    state->done = true;
    DestroyFrame(*state);
    auto parent = state->parent.lock();
    // Only a parent recorded as waiting on this very child is resumed, and right away, so the end
    // of a child costs no extra frame.
    if (parent && parent->wait == WaitKind::Child && parent->child == state) {
        parent->child.reset();
        Resume(parent);
    }
}

void RoutineScheduler::DestroyFrame(RoutineState& s) {
    if (s.handle) {
        auto h = s.handle;
        // Cleared before destroy, as destructors in the frame may lead back here for the same
        // state; a second call then finds no handle.
        s.handle = {};
        h.destroy();
    }
}

void RoutineScheduler::StopState(const std::shared_ptr<RoutineState>& state) {
    if (state->done || state->stopped) return;
    state->stopped = true;
    if (state->child) StopState(state->child);
    state->child.reset();
    if (!state->running) DestroyFrame(*state);
}

void RoutineScheduler::Stop(const RoutineHandle& handle) {
    if (auto s = handle.Lock()) StopState(s);
}

void RoutineScheduler::StopAllOwnedBy(const Component* owner) {
    for (size_t i = 0; i < states_.size(); ++i) {
        auto s = states_[i];
        if (s->hasOwner && s->owner == owner) StopState(s);
    }
}

bool RoutineScheduler::OwnerGone(const RoutineState& s) const {
    if (!s.hasOwner) return false;
    // Tested before `owner` is used, since the raw pointer may dangle once the token has expired.
    if (s.ownerToken.expired()) return true;
    GameObject* go = s.owner->gameObject();
    // An inactive object counts as gone: Tick stops the routine for good rather than pausing it.
    return go == nullptr || !go->activeInHierarchy();
}

bool RoutineScheduler::Ready(const RoutineState& s, bool endOfFrame) const {
    if (s.notBeforeFrame > frame_) return false;
    switch (s.wait) {
        case WaitKind::None: return false;
        case WaitKind::Frame: return !endOfFrame;
        case WaitKind::EndOfFrame: return endOfFrame;
        case WaitKind::Seconds: return !endOfFrame && scaledTime_ >= s.until;
        case WaitKind::Realtime: return !endOfFrame && realTime_ >= s.until;
        case WaitKind::Until: return !endOfFrame && (!s.predicate || s.predicate());
        case WaitKind::Child: return false;
    }
    return false;
}

void RoutineScheduler::Tick(bool endOfFrame) {
    // Routines started during the pass have already run their first step:
    // only those that existed when the pass began are stepped, so one that
    // starts at the end of a frame and waits for the end of the frame runs
    // again at the end of the next frame, not twice in this one.
    const size_t count = states_.size();
    for (size_t i = 0; i < count; ++i) {
        // The copy keeps the state valid when Resume starts routines and the list reallocates.
        auto s = states_[i];
        if (s->done || s->stopped || s->running) continue;
        if (OwnerGone(*s)) {
            StopState(s);
            continue;
        }
        if (!Ready(*s, endOfFrame)) continue;
        if (endOfFrame) s->notBeforeFrame = frame_ + 1;
        try {
            Resume(s);
        } catch (...) {
            Log::Error("routine step failed");
        }
    }
    // Erased only after the loop, so the indices above stay true while routines end during the
    // pass.
    std::erase_if(states_, [](const std::shared_ptr<RoutineState>& s) { return s->done || s->stopped; });
}

// Ended entries stay listed until a Tick sweeps them, so they are skipped here.
size_t RoutineScheduler::Count() const {
    size_t n = 0;
    for (auto& s : states_)
        if (!s->done && !s->stopped) ++n;
    return n;
}

}  // namespace engine
