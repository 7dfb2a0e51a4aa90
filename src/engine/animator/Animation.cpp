/*
 * Keeps a set of named clips and plays one at a time, posing the object and firing the events that
 * each frame's time step passes over. StartClip sets the playing clip and resets the clock, and
 * Update moves it on. Stopping clears playing_ but leaves current_, so Sample still has a clip to
 * draw.
 */
#include "engine/animator/Animation.h"

#include <cmath>

#include "engine/core/App.h"
#include "engine/core/GameObject.h"

namespace engine {

void Animation::AddClip(AnimationClipPtr added) {
    if (!added) return;
    for (auto& c : clips_)
        if (c->name == added->name) {
            // Compared before the slot is overwritten, so the default follows the replacement. A
            // clip already playing is not swapped and runs on in its old form.
            if (clip == c) clip = added;
            c = std::move(added);
            return;
        }
    if (!clip) clip = added;
    clips_.push_back(std::move(added));
}

AnimationClipPtr Animation::GetClip(const std::string& name) const {
    for (const auto& c : clips_)
        if (c->name == name) return c;
    return nullptr;
}

bool Animation::Play() {
    return StartClip(clip);
}

bool Animation::Play(const std::string& name) {
    return StartClip(GetClip(name));
}

// A null clip, such as an unknown name, returns false and leaves the current playback alone.
bool Animation::StartClip(AnimationClipPtr c) {
    if (!c) return false;
    if (playing_ == c) return true;
    playing_ = current_ = std::move(c);
    time_ = 0;
    firstFrame_ = true;
    return true;
}

void Animation::Stop() {
    playing_ = nullptr;
    time_ = 0;
}

void Animation::Stop(const std::string& name) {
    if (playing_ && playing_->name == name) Stop();
}

void Animation::Rewind() {
    time_ = 0;
    firstFrame_ = playing_ != nullptr;
    if (!playing_) current_ = clip;
}

void Animation::Rewind(const std::string& name) {
    auto named = GetClip(name);
    if (!named) return;
    if (playing_ == named) {
        Rewind();
    } else if (!playing_) {
        // There is one clock for all clips, so a named rewind does nothing while a different clip
        // plays.
        current_ = named;
        time_ = 0;
    }
}

void Animation::Sample() {
    if (current_) current_->SampleAnimation(*gameObject(), time_);
}

bool Animation::IsPlaying(const std::string& name) const {
    return playing_ && playing_->name == name;
}

void Animation::Start() {
    if (playAutomatically) Play();
}

void Animation::Update() {
    if (!playing_) return;
    // Held so that a receiver stopping or switching clips mid-event leaves
    // this frame's clip alive.
    AnimationClipPtr now = playing_;
    const float dt = App::Current() ? App::Current()->time().deltaTime : 0;
    const float length = now->length();
    const float from = time_;
    float to = time_ + dt;
    const bool first = firstFrame_;
    // Cleared before any event fires, so a receiver that starts another clip can set it again for
    // that clip.
    firstFrame_ = false;
    // With length 1, from 0.9 and a step of 0.3, events fire over 0.9 to 1, the pose is taken at
    // 0.2, then events fire over 0 to 0.2.
    if (now->wrapMode == WrapMode::Loop && length > 0 && to > length) {
        // Events up to the end, then from the start of the next turn.
        now->FireEvents(*gameObject(), from, length, first);
        // The receiver stopped or switched clips, so time_ now belongs to that change and must not
        // be overwritten.
        if (playing_ != now) return;
        to = std::fmod(to, length);
        now->SampleAnimation(*gameObject(), to);
        time_ = to;
        now->FireEvents(*gameObject(), 0, to, true);
        return;
    }
    if (now->wrapMode == WrapMode::Once && to >= length) to = length;
    time_ = to;
    // Outside Once and Loop, time_ may run past the length while the pose holds at the end.
    now->SampleAnimation(*gameObject(), std::min(to, length));
    now->FireEvents(*gameObject(), from, to, first);
    // A clip started by the last event is kept, because playing_ then differs from now.
    if (playing_ == now && now->wrapMode == WrapMode::Once && to >= length) playing_ = nullptr;
}

// Playback state is left out, so the copy begins stopped.
std::unique_ptr<Component> Animation::Clone() const {
    auto copy = std::make_unique<Animation>();
    copy->clip = clip;
    copy->clips_ = clips_;
    copy->playAutomatically = playAutomatically;
    return copy;
}

}  // namespace engine
