#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/Ease.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {

class Tween;
class Sequence;
using TweenPtr = std::shared_ptr<Tween>;

// What a tween does after each pass when it loops.
enum class LoopType {
    Restart,      // every pass starts over from the start value
    Yoyo,         // every second pass runs backwards (ping-pong)
    Incremental,  // every pass continues from where the last one ended
};

// A value driven from a start to an end over a duration, stepped once per
// frame by the AnimManager. Make one with Tweens::To or a shortcut (DOMove,
// DOFade, ...), then chain its settings in the same frame:
//   DOLocalMoveY(t, 269, 0.7f)->SetEase(Ease::OutQuart)->OnComplete([...] {...});
// The start value is read when the tween starts (after its delay), so a
// delayed tween continues from wherever the value is by then.
//
// A tween with a target (any Object: a transform, a graphic, a game
// object) can be killed by that target, and dies silently with it: once
// the target is destroyed its setter is never called again. Handles are
// shared pointers; a handle kept after the tween finished stays valid and
// reads as inactive.
class Tween : public std::enable_shared_from_this<Tween> {
public:
    virtual ~Tween();
    Tween(const Tween&) = delete;
    Tween& operator=(const Tween&) = delete;

    // Settings. They take effect when set before the tween starts.
    TweenPtr SetEase(Ease ease, float parameter = -1, float period = -1);
    TweenPtr SetDelay(float seconds);
    // `loops` passes in all (1: no repeat; -1 or 0 below: for ever).
    TweenPtr SetLoops(int loops, LoopType type = LoopType::Restart);
    // The end value is an offset from the start value.
    TweenPtr SetRelative(bool relative = true);
    // Driven by the unscaled frame time, so it runs while the game time is
    // slowed or stopped.
    TweenPtr SetUpdate(bool useUnscaledTime);
    // Kill key. An Object target also ends the tween when it is destroyed;
    // any other pointer is a key only.
    TweenPtr SetTarget(const Object* target);
    TweenPtr SetTarget(const void* key);
    // After the last pass (and by Complete / Kill(true)).
    TweenPtr OnComplete(std::function<void()> callback);
    // After every step that changed the value.
    TweenPtr OnUpdate(std::function<void()> callback);

    // Stops the tween. With `complete`, it first jumps to its end value and
    // runs OnComplete (an endless tween ends at the end of its current pass).
    void Kill(bool complete = false);
    void Complete() { Kill(true); }

    // Not finished and not killed.
    bool IsActive() const { return !done_; }
    // Reached its end (by time or by Complete).
    bool IsComplete() const { return completed_; }
    // Past its delay and stepping.
    bool IsStarted() const { return started_; }

    float Duration() const { return duration_; }
    float Delay() const { return delay_; }
    int Loops() const { return loops_; }
    LoopType loopType() const { return loopType_; }
    Ease ease() const { return ease_; }
    bool usesUnscaledTime() const { return unscaled_; }
    const void* target() const { return targetKey_; }
    // Seconds played since the delay ended, loops included.
    double Elapsed() const { return elapsed_; }
    int CompletedLoops() const;

protected:
    explicit Tween(float duration);

    // Reads the start values; runs once, when the delay is over.
    virtual void Startup() = 0;
    // Writes the value for one moment: `linear` is the progress through the
    // current pass, 0..1, already reversed for a backward yoyo pass; `eased`
    // the eased progress; `loop` the index of the pass (for incremental
    // loops).
    virtual void Apply(float linear, float eased, int loop) = 0;

    bool relative() const { return relative_; }
    void set_duration(float d) { duration_ = d < 0 ? 0 : d; }
    // Total length of all passes; negative for endless tweens.
    double TotalDuration() const;
    // Renders the state `elapsed` seconds after the delay.
    void RenderAt(double elapsed);
    bool TargetGone() const;
    void EnsureStarted();

private:
    friend class AnimManager;
    friend class Sequence;
    friend class Tweens;

    // One frame: false once the tween is over and should be dropped.
    bool Advance(float unscaledDt, float scaledDt);
    void FireComplete();
    void FireUpdate();

    float duration_ = 0;
    float delay_ = 0;
    float delayLeft_ = 0;
    int loops_ = 1;
    LoopType loopType_ = LoopType::Restart;
    Ease ease_ = Ease::Unset;
    float easeParameter_ = -1;
    float easePeriod_ = -1;
    bool relative_ = false;
    bool unscaled_ = false;
    const void* targetKey_ = nullptr;
    std::weak_ptr<AliveToken> targetToken_;
    bool watchesTarget_ = false;
    std::function<void()> onComplete_;
    std::function<void()> onUpdate_;
    double elapsed_ = 0;
    int zeroLengthPasses_ = 0;  // passes run by an endless tween of duration 0
    bool started_ = false;
    bool done_ = false;
    bool completed_ = false;
    bool inSequence_ = false;
};

namespace tween_detail {
inline float Add(float a, float b) { return a + b; }
inline Vec2 Add(Vec2 a, Vec2 b) { return a + b; }
inline Vec3 Add(Vec3 a, Vec3 b) { return a + b; }
inline Color Add(Color a, Color b) { return {a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a}; }
inline float Sub(float a, float b) { return a - b; }
inline Vec2 Sub(Vec2 a, Vec2 b) { return a - b; }
inline Vec3 Sub(Vec3 a, Vec3 b) { return a - b; }
inline Color Sub(Color a, Color b) { return {a.r - b.r, a.g - b.g, a.b - b.b, a.a - b.a}; }
inline float Scale(float a, float s) { return a * s; }
inline Vec2 Scale(Vec2 a, float s) { return a * s; }
inline Vec3 Scale(Vec3 a, float s) { return a * s; }
inline Color Scale(Color a, float s) { return {a.r * s, a.g * s, a.b * s, a.a * s}; }
}  // namespace tween_detail

// A tween of a float, Vec2, Vec3 or Color through a getter and a setter.
template <class T>
class ValueTween : public Tween {
public:
    using Getter = std::function<T()>;
    using Setter = std::function<void(T)>;

    ValueTween(Getter getter, Setter setter, T end, float duration)
        : Tween(duration), getter_(std::move(getter)), setter_(std::move(setter)), end_(end) {}

    T startValue() const { return start_; }
    T endValue() const { return end_; }

protected:
    void Startup() override {
        start_ = getter_ ? getter_() : T{};
        change_ = relative() ? end_ : tween_detail::Sub(end_, start_);
    }
    void Apply(float /*linear*/, float eased, int loop) override {
        float f = eased + (loopType() == LoopType::Incremental ? static_cast<float>(loop) : 0.0f);
        if (setter_) setter_(tween_detail::Add(start_, tween_detail::Scale(change_, f)));
    }

    Getter getter_;
    Setter setter_;
    T end_{};
    T start_{};
    T change_{};
};

// Adds `by` to the value over the duration by writing only the change of
// each step, so several of them (and other writers) can drive the same
// value at once. A restarted pass takes back what the previous one added.
template <class T>
class BlendableTween : public Tween {
public:
    BlendableTween(std::function<T()> getter, std::function<void(T)> setter, T by, float duration)
        : Tween(duration), getter_(std::move(getter)), setter_(std::move(setter)), by_(by) {}

protected:
    void Startup() override { applied_ = T{}; }
    void Apply(float /*linear*/, float eased, int loop) override {
        float f = eased + (loopType() == LoopType::Incremental ? static_cast<float>(loop) : 0.0f);
        T wanted = tween_detail::Scale(by_, f);
        T step = tween_detail::Sub(wanted, applied_);
        applied_ = wanted;
        if (getter_ && setter_) setter_(tween_detail::Add(getter_(), step));
    }

private:
    std::function<T()> getter_;
    std::function<void(T)> setter_;
    T by_{};
    T applied_{};
};

// How rotation tweens turn.
enum class RotateMode {
    Fast,           // each angle the short way round (at most 180 degrees)
    FastBeyond360,  // the plain difference: 0 -> 360 turns once
};

// Euler angles; in Fast mode each angle takes the shorter way.
class RotationTween : public ValueTween<Vec3> {
public:
    RotationTween(Getter getter, Setter setter, Vec3 end, float duration, RotateMode mode)
        : ValueTween<Vec3>(std::move(getter), std::move(setter), end, duration), mode_(mode) {}

protected:
    void Startup() override;

private:
    RotateMode mode_;
};

// Shakes a Vec3 around its start value and ends on it: `vibrato` swings
// per second, each up to `strength` (per axis, the z axis included only
// when strength.z is not 0) and turning by 180 degrees give or take
// `randomness` degrees from the last; with `fadeOut` the swings shrink to
// nothing by the end.
class ShakeTween : public Tween {
public:
    ShakeTween(std::function<Vec3()> getter, std::function<void(Vec3)> setter, float duration, Vec3 strength,
               int vibrato, float randomness, bool fadeOut);

protected:
    void Startup() override;
    void Apply(float linear, float eased, int loop) override;

private:
    std::function<Vec3()> getter_;
    std::function<void(Vec3)> setter_;
    Vec3 strength_;
    int vibrato_;
    float randomness_;
    bool fadeOut_;
    Vec3 origin_;
    std::vector<Vec3> keys_;  // offsets at evenly spaced moments, first and last 0
};

// Moves a Vec3 (or the x, y of a Vec2) to `end` while hopping `jumps` times
// up to `power` above the straight path (the y axis). Each hop is a
// parabola in the eased progress; the end value is reached exactly.
template <class T>
class JumpTween : public ValueTween<T> {
public:
    JumpTween(typename ValueTween<T>::Getter getter, typename ValueTween<T>::Setter setter, T end, float power,
              int jumps, float duration)
        : ValueTween<T>(std::move(getter), std::move(setter), end, duration),
          power_(power),
          jumps_(jumps < 1 ? 1 : jumps) {}

protected:
    void Apply(float /*linear*/, float eased, int loop) override {
        float f = eased + (this->loopType() == LoopType::Incremental ? static_cast<float>(loop) : 0.0f);
        T v = tween_detail::Add(this->start_, tween_detail::Scale(this->change_, f));
        float hop = eased * static_cast<float>(jumps_);
        hop -= static_cast<float>(static_cast<int>(hop));
        if (eased >= 1) hop = 0;
        v.y += power_ * 4 * hop * (1 - hop);
        if (this->setter_) this->setter_(v);
    }

private:
    float power_;
    int jumps_;
};

// The tween registry of the running App and the generic entry points.
class Tweens {
public:
    // The curve of tweens that set none (a tween's "default easing").
    static Ease defaultEase;

    // A tween of any value through a getter/setter pair.
    template <class T>
    static TweenPtr To(std::function<T()> getter, std::function<void(T)> setter, T end, float duration) {
        return Add(std::make_shared<ValueTween<T>>(std::move(getter), std::move(setter), end, duration));
    }
    // Registers a tween made by hand (a subclass) with the running App's
    // manager and returns it. Without an App the tween never runs.
    static TweenPtr Add(TweenPtr tween);

    // Kills the tweens whose target (or key) is `target`; with `complete`
    // they jump to their end and run OnComplete. Returns how many.
    static int Kill(const void* target, bool complete = false);
    static int Complete(const void* target) { return Kill(target, true); }
    static bool IsTweening(const void* target);
    // The same for Object targets, found by their Object address whatever
    // the pointer type they are handed over as.
    static int Kill(const Object* target, bool complete = false) {
        return Kill(static_cast<const void*>(target), complete);
    }
    static int Complete(const Object* target) { return Kill(target, true); }
    static bool IsTweening(const Object* target) { return IsTweening(static_cast<const void*>(target)); }
    static int KillAll(bool complete = false);
    // Live tweens of the running App (sequences count once).
    static int ActiveCount();
};

}  // namespace engine
