/*
 * Runs the life of a tween: wait out the delay, start, render by elapsed time, then complete or be
 * killed. Advance is the per-frame path; it moves the clock and calls RenderAt, which turns
 * elapsed time into a pass number and eased progress for the subclass's Apply. A Sequence calls
 * the same start and render steps on its children without Advance. done_ is set before completion
 * callbacks run, so a callback that kills its own tween has no effect. Rotation and shake tweens
 * and the calls that act on the manager's whole list follow.
 */
#include "engine/anim/Tween.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

#include "engine/anim/AnimManager.h"
#include "engine/core/Log.h"

namespace engine {

// Looked up at each render, so a change also reaches running tweens whose ease is Unset.
Ease Tweens::defaultEase = Ease::OutQuad;

Tween::Tween(float duration) { set_duration(std::isfinite(duration) ? duration : 0); }

Tween::~Tween() = default;

TweenPtr Tween::SetEase(Ease ease, float parameter, float period) {
    // A number outside the enumeration falls back to Unset and so to the default curve.
    ease_ = IsKnownEase(static_cast<int>(ease)) ? ease : Ease::Unset;
    easeParameter_ = parameter;
    easePeriod_ = period;
    return shared_from_this();
}

TweenPtr Tween::SetDelay(float seconds) {
    if (!started_) {
        // delay_ keeps the full value, which a Sequence needs to place the child, while delayLeft_
        // is counted down.
        delay_ = std::isfinite(seconds) && seconds > 0 ? seconds : 0;
        delayLeft_ = delay_;
    }
    return shared_from_this();
}

TweenPtr Tween::SetLoops(int loops, LoopType type) {
    // Leaves loops_ at -1 for endless or at 1 and above, so 0 never reaches the pass arithmetic.
    loops_ = loops < 0 ? -1 : (loops == 0 ? 1 : loops);
    loopType_ = type;
    return shared_from_this();
}

TweenPtr Tween::SetRelative(bool relative) {
    if (!started_) relative_ = relative;
    return shared_from_this();
}

TweenPtr Tween::SetUpdate(bool useUnscaledTime) {
    unscaled_ = useUnscaledTime;
    return shared_from_this();
}

TweenPtr Tween::SetTarget(const Object* target) {
    targetKey_ = target;
    watchesTarget_ = target != nullptr;
    targetToken_ = target ? target->Token() : std::weak_ptr<AliveToken>{};
    return shared_from_this();
}

TweenPtr Tween::SetTarget(const void* key) {
    targetKey_ = key;
    // A bare key has no lifetime to watch; it only serves to match in Tweens::Kill and IsTweening.
    watchesTarget_ = false;
    targetToken_.reset();
    return shared_from_this();
}

TweenPtr Tween::OnComplete(std::function<void()> callback) {
    onComplete_ = std::move(callback);
    return shared_from_this();
}

TweenPtr Tween::OnUpdate(std::function<void()> callback) {
    onUpdate_ = std::move(callback);
    return shared_from_this();
}

int Tween::CompletedLoops() const {
    if (duration_ <= 0) return completed_ ? std::max(loops_, 1) : zeroLengthPasses_;
    int passes = static_cast<int>(elapsed_ / duration_);
    return loops_ > 0 ? std::min(passes, loops_) : passes;
}

double Tween::TotalDuration() const {
    // -1 stands for endless, so callers test for total >= 0 before comparing. The delay is not
    // included.
    if (loops_ < 0) return -1;
    return static_cast<double>(duration_) * loops_;
}

bool Tween::TargetGone() const { return watchesTarget_ && targetToken_.expired(); }

void Tween::EnsureStarted() {
    if (started_) return;
    started_ = true;
    // A completing Kill or a Sequence can start the tween before its delay has run down.
    delayLeft_ = 0;
    Startup();
}

void Tween::RenderAt(double elapsed) {
    int loop = 0;
    double position = 0;  // seconds into the pass
    if (duration_ <= 0) {
        loop = loops_ > 0 ? loops_ - 1 : zeroLengthPasses_;
        position = 0;
    } else {
        double total = TotalDuration();
        // With duration 2 and 3 loops, elapsed 5 gives loop 2 at position 1, or half way. At 6 the
        // division would give loop 3 at position 0, the start of a pass that does not exist, so
        // the end is pinned to loop 2 at position 2.
        if (total >= 0 && elapsed >= total) {
            loop = loops_ - 1;
            position = duration_;
        } else {
            loop = static_cast<int>(std::floor(elapsed / duration_));
            position = elapsed - static_cast<double>(loop) * duration_;
        }
    }
    float linear = duration_ <= 0 ? 1.0f : static_cast<float>(std::clamp(position / duration_, 0.0, 1.0));
    // Mirrored before easing, so the way back retraces the same curve.
    if (loopType_ == LoopType::Yoyo && loop % 2 == 1) linear = 1 - linear;
    Ease curve = ease_ == Ease::Unset ? Tweens::defaultEase : ease_;
    Apply(linear, Evaluate(curve, linear, easeParameter_, easePeriod_), loop);
}

void Tween::FireComplete() {
    // Runs a copy, so the callback may replace or clear onComplete_ while it is running.
    if (auto cb = onComplete_) cb();
}

void Tween::FireUpdate() {
    if (auto cb = onUpdate_) cb();
}

bool Tween::Advance(float unscaledDt, float scaledDt) {
    if (done_) return false;
    if (TargetGone()) {
        done_ = true;
        return false;
    }
    double dt = std::max(0.0f, unscaled_ ? unscaledDt : scaledDt);
    if (!started_) {
        if (delayLeft_ > 0) {
            delayLeft_ -= static_cast<float>(dt);
            if (delayLeft_ > 0) return true;
            // With 0.1 of delay left and a frame of 0.25, delayLeft_ becomes -0.15 and the tween
            // starts 0.15 in.
            dt = -delayLeft_;  // the part of the frame after the delay
        }
        EnsureStarted();
    }
    double total = TotalDuration();
    if (duration_ <= 0) {
        // Without a duration no time can be counted, so an endless tween gets one pass per frame.
        // With finite loops it finishes in its first frame.
        if (loops_ < 0) ++zeroLengthPasses_;
    } else {
        elapsed_ += dt;
    }
    bool finished = duration_ <= 0 ? loops_ > 0 : (total >= 0 && elapsed_ >= total);
    if (finished) elapsed_ = std::max(total, 0.0);
    RenderAt(elapsed_);
    FireUpdate();
    // The update callback may have killed the tween, and then completion must not fire.
    if (finished && !done_) {
        done_ = true;
        completed_ = true;
        FireComplete();
    }
    return !done_;
}

void Tween::Kill(bool complete) {
    if (done_) return;
    done_ = true;
    // A plain kill leaves the value where it is and runs no callbacks.
    if (!complete || TargetGone()) return;
    EnsureStarted();
    if (loops_ > 0) {
        elapsed_ = TotalDuration();
        RenderAt(elapsed_);
    } else if (duration_ <= 0) {
        RenderAt(elapsed_);
    } else {
        // Endless: the very end of the pass it is in (not the start of the next).
        int loop = static_cast<int>(std::floor(elapsed_ / duration_));
        // A Yoyo tween of duration 1 killed at 3.4 is in loop 3, a way back, so it ends at
        // progress 0.
        float linear = (loopType_ == LoopType::Yoyo && loop % 2 == 1) ? 0.0f : 1.0f;
        Ease curve = ease_ == Ease::Unset ? Tweens::defaultEase : ease_;
        Apply(linear, Evaluate(curve, linear, easeParameter_, easePeriod_), loop);
    }
    completed_ = true;
    FireUpdate();
    FireComplete();
}

// --- RotationTween -----------------------------------------------------------

namespace {
// Brings an angle into -180..180: 350 becomes -10 and -340 becomes 20. fmod keeps the sign, hence
// a check on both sides.
float ShortAngle(float degrees) {
    float d = std::fmod(degrees, 360.0f);
    if (d > 180) d -= 360;
    if (d < -180) d += 360;
    return d;
}
}  // namespace

void RotationTween::Startup() {
    ValueTween<Vec3>::Startup();
    // Must follow the base Startup, as it shortens the change held there.
    if (mode_ == RotateMode::Fast) change_ = {ShortAngle(change_.x), ShortAngle(change_.y), ShortAngle(change_.z)};
}

// --- ShakeTween --------------------------------------------------------------

namespace {
// All shakes draw from this one generator, so a shake's path depends on which ones started before
// it.
std::mt19937& ShakeRandom() {
    // Fixed seed: shakes look random but runs repeat exactly.
    static std::mt19937 rng(20240601u);
    return rng;
}
}  // namespace

ShakeTween::ShakeTween(std::function<Vec3()> getter, std::function<void(Vec3)> setter, float duration,
                       Vec3 strength, int vibrato, float randomness, bool fadeOut)
    : Tween(duration),
      getter_(std::move(getter)),
      setter_(std::move(setter)),
      strength_(strength),
      vibrato_(std::max(1, vibrato)),
      randomness_(std::clamp(randomness, 0.0f, 180.0f)),
      fadeOut_(fadeOut) {}

void ShakeTween::Startup() {
    origin_ = getter_ ? getter_() : Vec3{};
    // At least 2 swings, so there is an inner key that moves. Vibrato 10 over 0.5 seconds gives 5
    // swings and 6 keys; the first and last stay zero, which makes the shake begin and end on its
    // origin.
    int swings = std::max(2, static_cast<int>(std::lround(static_cast<float>(vibrato_) * Duration())));
    keys_.assign(static_cast<size_t>(swings) + 1, Vec3{});
    std::uniform_real_distribution<float> spread(-randomness_, randomness_);
    std::uniform_real_distribution<float> start(0.0f, 360.0f);
    float angle = start(ShakeRandom());
    constexpr float kDegToRad = std::numbers::pi_v<float> / 180.0f;
    for (int k = 1; k < swings; ++k) {
        // With 5 swings the inner keys fade through 0.8, 0.6, 0.4 and 0.2 of the strength.
        float share = fadeOut_ ? 1.0f - static_cast<float>(k) / static_cast<float>(swings) : 1.0f;
        float a = angle * kDegToRad;
        float elevation = strength_.z != 0 ? spread(ShakeRandom()) * 0.5f * kDegToRad : 0.0f;
        keys_[static_cast<size_t>(k)] = {strength_.x * share * std::cos(a) * std::cos(elevation),
                                         strength_.y * share * std::sin(a) * std::cos(elevation),
                                         strength_.z * share * std::sin(elevation)};
        // Half a turn throws the next key to the other side, off by at most the randomness.
        angle += 180.0f + spread(ShakeRandom());
    }
}

void ShakeTween::Apply(float /*linear*/, float eased, int /*loop*/) {
    if (!setter_ || keys_.size() < 2) return;
    float x = std::clamp(eased, 0.0f, 1.0f) * static_cast<float>(keys_.size() - 1);
    // The cap keeps k + 1 in range: with 6 keys, progress 1 gives x = 5, k = 4 and f = 1, which
    // lands on the last key.
    size_t k = std::min(static_cast<size_t>(x), keys_.size() - 2);
    float f = x - static_cast<float>(k);
    setter_(origin_ + Vec3::Lerp(keys_[k], keys_[k + 1], f));
}

// --- Tweens ------------------------------------------------------------------

TweenPtr Tweens::Add(TweenPtr tween) {
    if (!tween) return tween;
    if (AnimManager* manager = AnimManager::Get()) {
        manager->Add(tween);
    } else {
        Log::Warning("tween made without a running App: it never runs", "anim");
        // Marked done but still returned, so the caller's chained setters work.
        tween->done_ = true;
    }
    return tween;
}

int Tweens::Kill(const void* target, bool complete) {
    AnimManager* manager = AnimManager::Find();
    // A null target would otherwise match tweens whose key is null.
    if (!manager || !target) return 0;
    // Copy: completing a tween runs callbacks that may add or kill others.
    auto list = manager->tweens();
    int n = 0;
    for (auto& t : list) {
        // Children are left to their sequence. done_ is read at each turn, so a tween already
        // ended by an earlier callback is not counted.
        if (!t || t->done_ || t->inSequence_ || t->targetKey_ != target) continue;
        t->Kill(complete);
        ++n;
    }
    return n;
}

int Tweens::KillAll(bool complete) {
    AnimManager* manager = AnimManager::Find();
    if (!manager) return 0;
    auto list = manager->tweens();
    int n = 0;
    for (auto& t : list) {
        if (!t || t->done_ || t->inSequence_) continue;
        t->Kill(complete);
        ++n;
    }
    return n;
}

bool Tweens::IsTweening(const void* target) {
    AnimManager* manager = AnimManager::Find();
    if (!manager || !target) return false;
    // A tween still in its delay counts, while one whose target is gone does not, even before
    // Advance marks it done.
    for (auto& t : manager->tweens())
        if (t && !t->done_ && !t->inSequence_ && t->targetKey_ == target && !t->TargetGone()) return true;
    return false;
}

int Tweens::ActiveCount() {
    AnimManager* manager = AnimManager::Find();
    if (!manager) return 0;
    int n = 0;
    // A sequence counts as one, whatever it holds.
    for (auto& t : manager->tweens())
        if (t && !t->done_ && !t->inSequence_ && !t->TargetGone()) ++n;
    return n;
}

}  // namespace engine
