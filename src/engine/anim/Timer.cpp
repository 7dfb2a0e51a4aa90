/*
 * Counts frame time toward a duration and runs callbacks on the way and at the end. Register hands
 * the timer to the manager, and Step then does the work each frame: add the time, report it, and
 * fire when the duration is reached. Being done is worked out from the completed and cancelled
 * flags and the owner's token.
 */
#include "engine/anim/Timer.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/AnimManager.h"
#include "engine/core/Log.h"

namespace engine {

Timer::Timer(float duration, std::function<void()> onComplete, bool looped, bool useRealTime, const Object* owner,
             std::function<void(float)> onUpdate)
    : duration_(std::isfinite(duration) && duration > 0 ? duration : 0),
      onComplete_(std::move(onComplete)),
      onUpdate_(std::move(onUpdate)),
      looped_(looped),
      realTime_(useRealTime) {
    if (owner) {
        hasOwner_ = true;
        ownerToken_ = owner->Token();
    }
}

TimerPtr Timer::Register(float duration, std::function<void()> onComplete, bool looped, bool useRealTime,
                         const Object* owner, std::function<void(float)> onUpdate) {
    auto timer = std::make_shared<Timer>(duration, std::move(onComplete), looped, useRealTime, owner,
                                         std::move(onUpdate));
    if (AnimManager* manager = AnimManager::Get()) {
        manager->Add(timer);
        timer->registered_ = true;
    } else {
        Log::Warning("Timer::Register without a running App: the timer never fires", "anim");
    }
    return timer;
}

// An empty weak pointer also reads as expired, so hasOwner_ tells a timer without an owner from
// one whose owner is gone.
bool Timer::OwnerGone() const { return hasOwner_ && ownerToken_.expired(); }

bool Timer::isDone() const { return completed_ || cancelled_ || OwnerGone(); }

void Timer::Cancel() {
    cancelled_ = true;
    onComplete_ = nullptr;
    onUpdate_ = nullptr;
}

void Timer::Pause() { paused_ = true; }
void Timer::Resume() { paused_ = false; }

void Timer::Restart() {
    if (cancelled_ || OwnerGone()) return;
    elapsed_ = 0;
    completed_ = false;
    // Registers a timer made while no manager existed, and keeps one already handed over from
    // being added twice.
    if (!registered_) {
        if (AnimManager* manager = AnimManager::Get()) {
            manager->Add(shared_from_this());
            registered_ = true;
        }
    }
}

float Timer::GetTimeRemaining() const { return std::max(0.0f, duration_ - elapsed_); }

float Timer::GetRatioComplete() const {
    // A zero duration has no share to divide, so the ratio jumps from 0 to 1 on completion.
    if (duration_ <= 0) return completed_ ? 1.0f : 0.0f;
    return std::clamp(elapsed_ / duration_, 0.0f, 1.0f);
}

void Timer::CancelAllRegisteredTimers() {
    AnimManager* manager = AnimManager::Find();
    if (!manager) return;
    for (const auto& t : manager->timers())
        if (t) t->Cancel();
}

void Timer::Step(float dt) {
    if (isDone()) return;
    if (OwnerGone()) {
        Cancel();
        return;
    }
    if (paused_) return;
    elapsed_ += std::max(0.0f, dt);
    if (onUpdate_) {
        auto update = onUpdate_;  // the callback may cancel this timer
        update(std::min(elapsed_, duration_));
        if (isDone()) return;
    }
    if (elapsed_ < duration_) return;
    // With a duration of 1, a count of 2.3 fires once and carries on from 0.3.
    if (looped_) {
        // Keep the overshoot so a repeating timer does not drift, but fire
        // once per frame even after a long frame.
        elapsed_ = duration_ > 0 ? std::fmod(elapsed_ - duration_, duration_) : 0;
    } else {
        // Set before the callback runs, so a Restart made inside it clears the flag and the new
        // count stands.
        completed_ = true;
    }
    if (auto complete = onComplete_) complete();
}

}  // namespace engine
