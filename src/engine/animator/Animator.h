#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/animator/AnimationClip.h"
#include "engine/core/Component.h"

namespace engine {

// The states of one animated object and the ways between them. Shared
// (read-only) by every object made from one template.
struct AnimatorController {
    struct State {
        std::string name;
        AnimationClipPtr clip;  // none: an empty state of no length
        float speed = 1;
    };
    // A way from `from` (empty: from any state) to `to`, taken when
    // `trigger` is set (the trigger is used up), or, without a trigger, when
    // the state's clip has played to its end.
    struct Transition {
        std::string from;
        std::string to;
        std::string trigger;
    };

    std::vector<State> states;
    std::vector<Transition> transitions;
    std::string entryState;  // empty: the first state

    AnimatorController& AddState(std::string name, AnimationClipPtr clip, float speed = 1);
    AnimatorController& AddTransition(std::string from, std::string to, std::string trigger = {});
    const State* FindState(const std::string& name) const;
};

struct AnimatorStateInfo {
    std::string name;
    float time = 0;    // seconds in the state
    float length = 0;  // of its clip
    float normalizedTime() const { return length > 0 ? time / length : 0; }
    bool IsName(const std::string& stateName) const { return name == stateName; }
};

// Plays an AnimatorController on its object (one layer, layer 0): starts
// in the entry state, plays each state's clip (a looping clip loops, any
// other holds its last pose), and moves on by the controller's transitions,
// checked after each frame's step. A trigger stays set until a transition
// uses it. Clip events reach the object's AnimationEventReceivers as the
// clips pass them, including those at time 0 when a state is entered.
class Animator : public Component {
public:
    std::shared_ptr<const AnimatorController> controller;

    void SetTrigger(const std::string& name);
    void ResetTrigger(const std::string& name);
    bool IsTriggerSet(const std::string& name) const { return triggers_.count(name) > 0; }
    // Switches to a state at once (time 0).
    void Play(const std::string& stateName);
    AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;

    void Start() override;
    void Update() override;
    std::unique_ptr<Component> Clone() const override;

private:
    void Enter(const AnimatorController::State& state);
    // The transition to take now, if any.
    const AnimatorController::Transition* Due() const;

    const AnimatorController::State* state_ = nullptr;
    std::shared_ptr<const AnimatorController> entered_;  // the controller state_ belongs to
    float time_ = 0;
    bool entering_ = false;  // the entered state's time-0 events still to go
    std::set<std::string> triggers_;
};

}  // namespace engine
