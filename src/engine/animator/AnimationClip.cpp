/*
 * Keeps keyframed curves and timed events sorted by time, and turns a moment of playback into
 * values on an object tree and calls on its receivers. Sampling finds each binding's target by
 * path, evaluates the curve and writes the result through Apply. Events go out separately over a
 * time window whose two ends the caller supplies, because the clip itself keeps no play position.
 */
#include "engine/animator/AnimationClip.h"

#include <algorithm>

#include "engine/canvas/CanvasGroup.h"
#include "engine/canvas/RectTransform.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

namespace engine {

AnimationCurve::AnimationCurve(std::initializer_list<Keyframe> keys) {
    for (const auto& k : keys) AddKey(k.time, k.value);
}

void AnimationCurve::AddKey(float time, float value) {
    // A key at a time already present goes after the earlier one, which makes a step. With keys
    // (0,0), (1,0), (1,5), (2,5) the value is 0 just before time 1 and 5 from time 1 on.
    auto at = std::upper_bound(keys_.begin(), keys_.end(), time,
                               [](float t, const Keyframe& k) { return t < k.time; });
    keys_.insert(at, Keyframe{time, value});
}

float AnimationCurve::Evaluate(float time) const {
    if (keys_.empty()) return 0;
    if (time <= keys_.front().time) return keys_.front().value;
    if (time >= keys_.back().time) return keys_.back().value;
    // The returns above leave only times strictly between the first and last key, so `next` is
    // neither begin nor end and has a key before it. Keys (0,10) and (2,20) at time 0.5 give 10 +
    // 10 * 0.25 = 12.5.
    auto next = std::upper_bound(keys_.begin(), keys_.end(), time,
                                 [](float t, const Keyframe& k) { return t < k.time; });
    const Keyframe& b = *next;
    const Keyframe& a = *(next - 1);
    const float span = b.time - a.time;
    if (span <= 0) return b.value;
    return a.value + (b.value - a.value) * ((time - a.time) / span);
}

void AnimationClip::SetCurve(const std::string& path, AnimatedProperty property, AnimationCurve curve) {
    // One binding per path and property: a second would write the same value again on every
    // sample, and the later one would win.
    for (auto& b : bindings_)
        if (b.path == path && b.property == property) {
            b.curve = std::move(curve);
            return;
        }
    bindings_.push_back({path, property, std::move(curve)});
}

void AnimationClip::AddEvent(float time, std::string function) {
    auto at = std::upper_bound(events_.begin(), events_.end(), time,
                               [](float t, const AnimationEvent& e) { return t < e.time; });
    events_.insert(at, AnimationEvent{time, std::move(function)});
}

float AnimationClip::length() const {
    // A length of 0 or more that was set wins, even if shorter than the keys. Otherwise a last key
    // at 1.0 and an event at 1.5 give 1.5.
    if (length_ >= 0) return length_;
    float out = 0;
    for (const auto& b : bindings_) out = std::max(out, b.curve.length());
    for (const auto& e : events_) out = std::max(out, e.time);
    return out;
}

namespace {

void Apply(GameObject& target, AnimatedProperty property, float v) {
    Transform* t = target.transform();
    auto* rect = dynamic_cast<RectTransform*>(t);
    auto setPosition = [&](int axis) {
        if (rect) {
            // Only one axis is animated, so the other two are read first and written back
            // unchanged.
            Vec3 p = rect->anchoredPosition3D();
            (axis == 0 ? p.x : axis == 1 ? p.y : p.z) = v;
            rect->set_anchoredPosition3D(p);
        } else {
            (axis == 0 ? t->localPosition.x : axis == 1 ? t->localPosition.y : t->localPosition.z) = v;
        }
    };
    switch (property) {
        case AnimatedProperty::PositionX: setPosition(0); break;
        case AnimatedProperty::PositionY: setPosition(1); break;
        case AnimatedProperty::PositionZ: setPosition(2); break;
        case AnimatedProperty::ScaleX: t->localScale.x = v; break;
        case AnimatedProperty::ScaleY: t->localScale.y = v; break;
        case AnimatedProperty::ScaleZ: t->localScale.z = v; break;
        case AnimatedProperty::RotationX: t->localEulerAngles.x = v; break;
        case AnimatedProperty::RotationY: t->localEulerAngles.y = v; break;
        case AnimatedProperty::RotationZ: t->localEulerAngles.z = v; break;
        case AnimatedProperty::Alpha: {
            auto* group = target.GetComponent<CanvasGroup>();
            if (!group) group = target.AddComponent<CanvasGroup>();
            group->set_alpha(v);
            break;
        }
    }
}

}  // namespace

void AnimationClip::SampleAnimation(GameObject& root, float time) const {
    for (const auto& b : bindings_) {
        GameObject* target = b.path.empty() ? &root : root.FindChild(b.path);
        if (target && target->transform()) Apply(*target, b.property, b.curve.Evaluate(time));
    }
}

void AnimationClip::FireEvents(GameObject& root, float from, float to, bool includeFrom) const {
    for (const auto& e : events_) {
        // Leaving out `from` lets windows be chained: (0, 0.4] and then (0.4, 0.8] send an event
        // at 0.4 once.
        const bool inside = (e.time > from || (includeFrom && e.time == from)) && e.time <= to;
        if (!inside) continue;
        for (auto* receiver : root.GetComponents<AnimationEventReceiver>()) receiver->OnAnimationEvent(e.function);
    }
}

}  // namespace engine
