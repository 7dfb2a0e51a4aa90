#pragma once

#include <string>
#include <vector>

#include "engine/animator/AnimationClip.h"
#include "engine/core/Component.h"

namespace engine {

// Plays clips by name on its object, one at a time, advanced by the scaled
// frame time in Update. `clip` is the default one (Play() with no name).
// Playing a clip stops the others; playing the clip that already plays
// goes on where it is (Rewind restarts it). A clip of WrapMode::Once ends
// on its last pose and isPlaying turns false.
class Animation : public Component {
public:
    AnimationClipPtr clip;
    // Plays `clip` when the object first updates.
    bool playAutomatically = false;

    // Adds (or replaces) a clip under its own name; the first one added
    // becomes the default when none is set.
    void AddClip(AnimationClipPtr added);
    AnimationClipPtr GetClip(const std::string& name) const;
    int GetClipCount() const { return static_cast<int>(clips_.size()); }

    bool Play();
    bool Play(const std::string& name);
    void Stop();
    void Stop(const std::string& name);
    // Back to the start of the playing clip (of the default one when none
    // plays; of the named one, which need not be playing); nothing is drawn
    // until the next Sample or update.
    void Rewind();
    void Rewind(const std::string& name);
    // Puts the current time's pose of the current clip on the object now.
    void Sample();

    bool isPlaying() const { return playing_ != nullptr; }
    bool IsPlaying(const std::string& name) const;
    // Seconds into the current clip.
    float time() const { return time_; }

    void Start() override;
    void Update() override;
    std::unique_ptr<Component> Clone() const override;

private:
    bool StartClip(AnimationClipPtr c);

    std::vector<AnimationClipPtr> clips_;
    AnimationClipPtr playing_;
    AnimationClipPtr current_;  // the last clip played or rewound (what Sample draws)
    float time_ = 0;
    bool firstFrame_ = false;  // events at time 0 still to go
};

}  // namespace engine
