#pragma once

#include <functional>
#include <memory>

#include "engine/core/Object.h"

namespace engine {

class Timer;
using TimerPtr = std::shared_ptr<Timer>;

// A countdown stepped once per frame by the AnimManager: runs `onComplete`
// once `duration` seconds of game time (or real time) have passed; a looped
// timer then starts over, keeping the overshoot, and fires at most once per
// frame. An owner ties the timer to an object: once the owner is destroyed
// the timer is cancelled without firing. Handles are shared pointers; the
// manager drops a timer when it is done.
class Timer : public std::enable_shared_from_this<Timer> {
public:
    // Starts counting from now. `looped`: starts over after each firing.
    // `useRealTime`: counts unscaled frame time, so it runs while the game
    // time is slowed or stopped. `owner`: cancelled (silently) when that
    // object is destroyed. `onUpdate`: every frame the timer counts, with
    // the seconds counted so far. Without a running App it never fires.
    static TimerPtr Register(float duration, std::function<void()> onComplete, bool looped = false,
                             bool useRealTime = false, const Object* owner = nullptr,
                             std::function<void(float elapsed)> onUpdate = nullptr);

    // Stops for good: onComplete will not run. Restart cannot revive it.
    void Cancel();
    // Holds the count; Resume carries on from the same point.
    void Pause();
    void Resume();
    // Counts again from 0 (keeping a pause); revives a one-shot timer that
    // has already fired.
    void Restart();

    bool isCompleted() const { return completed_; }
    bool isCancelled() const { return cancelled_; }
    bool isPaused() const { return paused_; }
    bool isLooped() const { return looped_; }
    bool usesRealTime() const { return realTime_; }
    // Completed, cancelled, or its owner is gone.
    bool isDone() const;
    float duration() const { return duration_; }

    float GetTimeElapsed() const { return elapsed_; }
    float GetTimeRemaining() const;
    // 0..1 share of the duration counted so far.
    float GetRatioComplete() const;

    // Cancels every timer of the running App.
    static void CancelAllRegisteredTimers();

    Timer(float duration, std::function<void()> onComplete, bool looped, bool useRealTime, const Object* owner,
          std::function<void(float)> onUpdate);

private:
    friend class AnimManager;
    void Step(float dt);
    bool OwnerGone() const;

    float duration_;
    std::function<void()> onComplete_;
    std::function<void(float)> onUpdate_;
    bool looped_;
    bool realTime_;
    bool hasOwner_ = false;
    std::weak_ptr<AliveToken> ownerToken_;
    float elapsed_ = 0;
    bool completed_ = false;
    bool cancelled_ = false;
    bool paused_ = false;
    bool registered_ = false;
};

}  // namespace engine
