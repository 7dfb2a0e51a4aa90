/*
 * Runs a state machine in which each state plays a clip: a frame's update advances the time, poses
 * the object, fires the events passed and then takes at most one transition. The current state is
 * a raw pointer into a controller's vector, so `entered_` holds the controller that owns it. When
 * that differs from the public `controller`, the state is out of date and playback begins again at
 * the new entry.
 */
#include "engine/animator/Animator.h"

#include <algorithm>
#include <cmath>

#include "engine/core/App.h"
#include "engine/core/GameObject.h"

namespace engine {

AnimatorController& AnimatorController::AddState(std::string name, AnimationClipPtr clip, float speed) {
    // Growing the vector can move the states, so a pointer from FindState holds only until the
    // next AddState.
    states.push_back({std::move(name), std::move(clip), speed});
    return *this;
}

AnimatorController& AnimatorController::AddTransition(std::string from, std::string to, std::string trigger) {
    transitions.push_back({std::move(from), std::move(to), std::move(trigger)});
    return *this;
}

const AnimatorController::State* AnimatorController::FindState(const std::string& name) const {
    for (const auto& s : states)
        if (s.name == name) return &s;
    return nullptr;
}

void Animator::SetTrigger(const std::string& name) {
    triggers_.insert(name);
}

void Animator::ResetTrigger(const std::string& name) {
    triggers_.erase(name);
}

void Animator::Play(const std::string& stateName) {
    if (!controller) return;
    if (const auto* s = controller->FindState(stateName)) {
        // Without this the next Update would see a swapped controller and go back to the entry
        // state. An unknown name changes nothing.
        entered_ = controller;
        Enter(*s);
    }
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int) const {
    AnimatorStateInfo info;
    // Between a controller swap and the next Update the old state no longer counts, so the info
    // stays blank.
    if (!state_ || entered_ != controller) return info;
    info.name = state_->name;
    info.time = time_;
    info.length = state_->clip ? state_->clip->length() : 0;
    return info;
}

void Animator::Enter(const AnimatorController::State& state) {
    state_ = &state;
    time_ = 0;
    // The pose is set at once, but the time-0 events wait for the next Update, which passes this
    // flag on as `includeFrom`.
    entering_ = true;
    if (state.clip) state.clip->SampleAnimation(*gameObject(), 0);
}

void Animator::Start() {
    // A state already chosen through Play is kept.
    if (!controller || controller->states.empty() || state_) return;
    const auto* entry = controller->entryState.empty() ? &controller->states.front()
                                                       : controller->FindState(controller->entryState);
    if (!entry) entry = &controller->states.front();
    entered_ = controller;
    Enter(*entry);
}

const AnimatorController::Transition* Animator::Due() const {
    // No clip means length 0, so a way without a trigger is due at the first check. The first
    // match in list order wins.
    const float length = state_->clip ? state_->clip->length() : 0;
    const bool looping = state_->clip && state_->clip->wrapMode == WrapMode::Loop;
    for (const auto& t : controller->transitions) {
        if (!t.from.empty() && t.from != state_->name) continue;
        // A way from any state never leads back into the state itself.
        if (t.from.empty() && t.to == state_->name) continue;
        if (!t.trigger.empty() ? triggers_.count(t.trigger) > 0 : (!looping && time_ >= length)) return &t;
    }
    return nullptr;
}

void Animator::Update() {
    // A controller swapped in (or set after start) begins at its entry.
    if (controller != entered_) {
        // Start returns early while a state is set, so it must be cleared first.
        state_ = nullptr;
        Start();
    }
    if (!state_) return;
    const float dt = App::Current() ? App::Current()->time().deltaTime : 0;
    // Keeps the controller (and the state pointers into it) alive while
    // receivers run.
    const auto held = entered_;
    const AnimatorController::State* s = state_;
    const float length = s->clip ? s->clip->length() : 0;
    const float from = time_;
    float to = time_ + dt * s->speed;
    const bool first = entering_;
    entering_ = false;
    if (s->clip) {
        // With length 1, a step from 0.9 to 1.15 fires (0.9, 1], wraps to 0.15, then fires 0 to
        // 0.15 with both ends included.
        if (s->clip->wrapMode == WrapMode::Loop && length > 0 && to > length) {
            s->clip->FireEvents(*gameObject(), from, length, first);
            // A receiver that switched states has already posed the object, and sampling the old
            // clip would overwrite that pose.
            if (state_ != s) return;
            to = std::fmod(to, length);
            s->clip->SampleAnimation(*gameObject(), to);
            s->clip->FireEvents(*gameObject(), 0, to, true);
        } else {
            // The time runs on past the end while the pose holds. At length 1, a step from 1.2 to
            // 1.3 gives the empty window (1.2, 1], so end events are not repeated.
            s->clip->SampleAnimation(*gameObject(), std::min(to, length));
            s->clip->FireEvents(*gameObject(), from, std::min(to, length), first);
        }
    }
    // A receiver may have switched states itself.
    if (state_ != s) return;
    time_ = to;
    // One transition per frame: a chain moves a state a frame.
    if (const auto* t = Due()) {
        // The trigger is spent even when `to` names no state.
        if (!t->trigger.empty()) triggers_.erase(t->trigger);
        if (const auto* next = controller->FindState(t->to)) Enter(*next);
    }
}

std::unique_ptr<Component> Animator::Clone() const {
    auto copy = std::make_unique<Animator>();
    // The state, time and triggers are not copied, so the copy begins at the entry state.
    copy->controller = controller;
    return copy;
}

}  // namespace engine
