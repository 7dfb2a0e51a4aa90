#pragma once

#include <memory>
#include <vector>

#include "engine/core/Component.h"

namespace engine {

class Tween;
class Timer;

// Steps every tween and timer of the App once per frame, in its Update,
// with the frame's scaled or unscaled time. It lives on a hidden object
// kept across scene loads ("[AnimManager]"), made on first use; its lists
// die with the App.
//
// Tweens and timers made during a step (by a callback) are stepped from the
// next frame on; ones that end or are killed during a step are dropped at
// its end.
class AnimManager final : public Component {
public:
    // The manager of the running App, made when missing; null without an App.
    static AnimManager* Get();
    // The manager if one exists.
    static AnimManager* Find();

    void Add(std::shared_ptr<Tween> tween);
    void Add(std::shared_ptr<Timer> timer);

    const std::vector<std::shared_ptr<Tween>>& tweens() const { return tweens_; }
    const std::vector<std::shared_ptr<Timer>>& timers() const { return timers_; }

    void Update() override;
    void OnDestroy() override;

private:
    void StepTweens(size_t count, float unscaledDt, float scaledDt);
    void StepTimers(size_t count, float unscaledDt, float scaledDt);

    std::vector<std::shared_ptr<Tween>> tweens_;
    std::vector<std::shared_ptr<Timer>> timers_;
    bool stepping_ = false;
};

}  // namespace engine
