#pragma once

#include <memory>
#include <string>
#include <vector>

namespace engine {

class GameObject;

// A value over time: keys sorted by time, straight lines between them, the
// first value before the first key and the last after the last.
struct Keyframe {
    float time = 0;
    float value = 0;
};

class AnimationCurve {
public:
    AnimationCurve() = default;
    AnimationCurve(std::initializer_list<Keyframe> keys);
    void AddKey(float time, float value);
    float Evaluate(float time) const;
    float length() const { return keys_.empty() ? 0 : keys_.back().time; }
    const std::vector<Keyframe>& keys() const { return keys_; }

private:
    std::vector<Keyframe> keys_;
};

// What a curve drives on its object. Positions are the anchored position
// on UI objects (a RectTransform) and the local position elsewhere;
// rotations are local euler degrees; alpha is the object's CanvasGroup
// (added on first use), which fades the object and everything below it.
enum class AnimatedProperty {
    PositionX,
    PositionY,
    PositionZ,
    ScaleX,
    ScaleY,
    ScaleZ,
    RotationX,
    RotationY,
    RotationZ,
    Alpha,
};

// A notification at a time of a clip: the clip's player hands `function`
// to every AnimationEventReceiver on the animated object when playback
// passes `time`.
struct AnimationEvent {
    float time = 0;
    std::string function;
};

// Implemented by behaviours that take a clip's notifications.
class AnimationEventReceiver {
public:
    virtual ~AnimationEventReceiver() = default;
    virtual void OnAnimationEvent(const std::string& function) = 0;
};

enum class WrapMode {
    Once,          // stops at the end (the player's isPlaying turns false)
    Loop,          // starts again from 0
    ClampForever,  // keeps playing, holding the last pose
};

// Keyframed values of an object and of its children, named by path from
// the animated object ("" for itself, "Flame/Glow" for a grandchild).
class AnimationClip {
public:
    std::string name;
    WrapMode wrapMode = WrapMode::Once;

    AnimationClip() = default;
    explicit AnimationClip(std::string clipName, WrapMode mode = WrapMode::Once)
        : name(std::move(clipName)), wrapMode(mode) {}

    void SetCurve(const std::string& path, AnimatedProperty property, AnimationCurve curve);
    void AddEvent(float time, std::string function);

    // The time of the last key of any curve or event; can be set longer.
    float length() const;
    void set_length(float value) { length_ = value; }

    // Puts every curve's value at `time` on `root` and its children (paths
    // that name no child are skipped).
    void SampleAnimation(GameObject& root, float time) const;
    // Sends the events whose time lies in (from, to] to the receivers on
    // `root`; with `includeFrom`, also the events at exactly `from` (the
    // first frame of a play).
    void FireEvents(GameObject& root, float from, float to, bool includeFrom) const;

    const std::vector<AnimationEvent>& events() const { return events_; }

private:
    struct Binding {
        std::string path;
        AnimatedProperty property;
        AnimationCurve curve;
    };
    std::vector<Binding> bindings_;
    std::vector<AnimationEvent> events_;
    float length_ = -1;  // < 0: from the keys
};

using AnimationClipPtr = std::shared_ptr<const AnimationClip>;

}  // namespace engine
