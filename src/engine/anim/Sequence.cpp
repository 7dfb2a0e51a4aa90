/*
 * Plays a group of tweens and callbacks on one time line while being stepped as a single tween.
 * The building calls place children in start order and stretch the duration to cover them, which
 * is refused once the sequence has started. After that the base tween calls Apply, which settles a
 * change of loop and turns eased progress into seconds for Render. Children are set by absolute
 * time, not by frame steps, so a pass can also run backward.
 */
#include "engine/anim/Sequence.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"

namespace engine {

Sequence::Sequence() : Tween(0) { ease_ = Ease::Linear; }

std::shared_ptr<Sequence> Sequence::Create() {
    auto s = std::make_shared<Sequence>();
    Tweens::Add(s);
    return s;
}

bool Sequence::Accepts(const TweenPtr& tween) const {
    if (!tween || tween.get() == this) return false;
    if (IsStarted()) {
        Log::Warning("a sequence cannot grow once it has started", "anim");
        return false;
    }
    if (tween->inSequence_ || tween->IsStarted() || !tween->IsActive()) {
        Log::Warning("a tween that has started or sits in a sequence cannot be added to one", "anim");
        return false;
    }
    return true;
}

// The length is taken once, here: delay 0.5, duration 1 and 2 passes make 2.5 seconds, so a child
// placed at 1 ends at 3.5. Later changes to its delay or loops do not move that end.
double Sequence::Place(double start, const TweenPtr& tween) {
    tween->inSequence_ = true;  // the manager lets go of it
    if (tween->Loops() < 0) {
        Log::Warning("an endless tween in a sequence plays one pass", "anim");
        tween->loops_ = 1;
    }
    double passes = static_cast<double>(tween->Loops());
    Child c;
    c.tween = tween;
    c.start = start;
    c.length = tween->Delay() + tween->Duration() * passes;
    // Kept in order of start so later children win on a shared value.
    auto it = std::upper_bound(children_.begin(), children_.end(), start,
                               [](double s, const Child& ch) { return s < ch.start; });
    lastStart_ = start;
    double end = start + c.length;
    set_duration(static_cast<float>(std::max<double>(Duration(), end)));
    children_.insert(it, std::move(c));
    return end;
}

std::shared_ptr<Sequence> Sequence::Append(const TweenPtr& tween) {
    auto self = std::static_pointer_cast<Sequence>(shared_from_this());
    if (!Accepts(tween)) return self;
    appendAt_ = Place(appendAt_, tween);
    return self;
}

// Leaves appendAt_ alone, so a joined tween longer than its neighbour does not push back the next
// Append.
std::shared_ptr<Sequence> Sequence::Join(const TweenPtr& tween) {
    auto self = std::static_pointer_cast<Sequence>(shared_from_this());
    if (!Accepts(tween)) return self;
    double start = lastStart_;
    Place(start, tween);
    lastStart_ = start;
    return self;
}

std::shared_ptr<Sequence> Sequence::Insert(float atSeconds, const TweenPtr& tween) {
    auto self = std::static_pointer_cast<Sequence>(shared_from_this());
    if (!Accepts(tween)) return self;
    Place(std::max(0.0f, atSeconds), tween);
    return self;
}

std::shared_ptr<Sequence> Sequence::AppendInterval(float seconds) {
    auto self = std::static_pointer_cast<Sequence>(shared_from_this());
    // Written as a negated test so that NaN is turned away too.
    if (IsStarted() || !(seconds > 0)) return self;
    appendAt_ += seconds;
    set_duration(static_cast<float>(std::max<double>(Duration(), appendAt_)));
    return self;
}

std::shared_ptr<Sequence> Sequence::AppendCallback(std::function<void()> callback) {
    return InsertCallback(static_cast<float>(appendAt_), std::move(callback));
}

std::shared_ptr<Sequence> Sequence::InsertCallback(float atSeconds, std::function<void()> callback) {
    auto self = std::static_pointer_cast<Sequence>(shared_from_this());
    if (IsStarted() || !callback) return self;
    double at = std::max(0.0f, atSeconds);
    callbacks_.push_back({at, std::move(callback)});
    // Time must be able to reach the callback: one at 3 in a 2 second sequence makes it 3 seconds
    // long.
    set_duration(static_cast<float>(std::max<double>(Duration(), at)));
    return self;
}

void Sequence::Rewind() {
    // Back to the start values: later children first, so the earliest
    // child of a shared value has the last word.
    for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
        Tween& t = *it->tween;
        if (it->rendered > 0 && !t.done_ && !t.TargetGone()) t.RenderAt(0);
        // 0 marks a child back at its start values, which a second rewind skips; -1 stays for one
        // not reached yet.
        it->rendered = it->rendered >= 0 ? 0 : -1;
        it->completeFired = false;
    }
    lastTime_ = -1;
}

void Sequence::Render(double time, bool forwardPass) {
    // Children whose start is now ahead (a backward pass went past them)
    // return to their start values, latest first.
    for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
        Child& c = *it;
        double local = time - c.start - c.tween->Delay();
        if (local >= 0 || c.rendered <= 0) continue;
        if (!c.tween->done_ && !c.tween->TargetGone()) c.tween->RenderAt(0);
        c.rendered = 0;
    }
    for (Child& c : children_) {
        Tween& t = *c.tween;
        // A child placed at 1 with delay 0.5 stands at 0.5 when the sequence is at 2. Past its end
        // it is still rendered, held at its last moment, so later children keep the last word on a
        // shared value.
        double local = time - c.start - t.Delay();
        if (local < 0 || t.done_ || t.TargetGone()) continue;
        double own = c.length - t.Delay();
        local = std::min(local, own);
        t.EnsureStarted();
        t.elapsed_ = local;
        t.RenderAt(local);
        c.rendered = local;
        t.FireUpdate();
        // Fires once per forward pass. done_ stays unset, so the next loop can render the child
        // again.
        if (forwardPass && local >= own && !c.completeFired) {
            c.completeFired = true;
            t.FireComplete();
        }
    }
    if (forwardPass) {
        for (size_t i = 0; i < callbacks_.size(); ++i) {
            const Callback& cb = callbacks_[i];
            // Open at lastTime_ and closed at time: steps at 0.4 and then 0.6 fire a callback at
            // 0.5 once.
            if (cb.at > lastTime_ && cb.at <= time) {
                auto fn = cb.fn;
                fn();
            }
        }
    }
    lastTime_ = time;
}

void Sequence::Apply(float /*linear*/, float eased, int loop) {
    const bool yoyo = loopType() == LoopType::Yoyo;
    if (loop != lastLoop_) {
        if (lastLoop_ >= 0) {
            bool wasForward = !(yoyo && lastLoop_ % 2 == 1);
            // Finish the pass left behind, so nothing of its end is skipped.
            Render(wasForward ? Duration() : 0.0, wasForward);
            if (!yoyo) Rewind();
            else {
                // A turn keeps the current values and only re-arms completions and callbacks for
                // the next forward pass.
                for (auto& c : children_) c.completeFired = false;
                lastTime_ = -1;
            }
        }
        lastLoop_ = loop;
    }
    bool forwardPass = !(yoyo && loop % 2 == 1);
    // Back and Elastic curves leave 0..1, so the progress is clamped to stay on the time line.
    Render(std::clamp(static_cast<double>(eased), 0.0, 1.0) * Duration(), forwardPass);
}

}  // namespace engine
