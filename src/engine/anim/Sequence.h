#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/anim/Tween.h"

namespace engine {

// A tween made of other tweens placed on one time line: appended one after
// another, joined to run beside the last one, or inserted at a time; with
// intervals and callbacks. The sequence is stepped by the manager and
// drives its children itself (each child is taken out of the manager), so
// delays, loops, ease and Kill of the sequence apply to the whole. A
// child's own delay and passes count toward its length; an endless child
// counts one pass. Build it in the frame it is made, before it starts.
// Its own ease defaults to Linear.
class Sequence final : public Tween {
public:
    static std::shared_ptr<Sequence> Create();

    std::shared_ptr<Sequence> Append(const TweenPtr& tween);
    std::shared_ptr<Sequence> Join(const TweenPtr& tween);
    std::shared_ptr<Sequence> Insert(float atSeconds, const TweenPtr& tween);
    std::shared_ptr<Sequence> AppendInterval(float seconds);
    std::shared_ptr<Sequence> AppendCallback(std::function<void()> callback);
    std::shared_ptr<Sequence> InsertCallback(float atSeconds, std::function<void()> callback);

    size_t childCount() const { return children_.size(); }

    Sequence();

protected:
    void Startup() override {}
    void Apply(float linear, float eased, int loop) override;

private:
    struct Child {
        TweenPtr tween;
        double start = 0;   // where its delay begins on the sequence's time line
        double length = 0;  // its delay plus its passes
        double rendered = -1;  // last time rendered, relative to its start; -1: never
        bool completeFired = false;
    };
    struct Callback {
        double at = 0;
        std::function<void()> fn;
    };

    bool Accepts(const TweenPtr& tween) const;
    // Returns where the placed child ends.
    double Place(double start, const TweenPtr& tween);
    void Render(double time, bool forwardPass);
    void Rewind();

    std::vector<Child> children_;
    std::vector<Callback> callbacks_;
    double appendAt_ = 0;      // end of the appended chain
    double lastStart_ = 0;     // start of the last appended/inserted child (for Join)
    int lastLoop_ = -1;
    double lastTime_ = -1;     // -1: nothing rendered in this pass yet
};

}  // namespace engine
