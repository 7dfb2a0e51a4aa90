#pragma once

// The swipe demo's pieces: a line that draws a hand path given in
// normalised keypoint coordinates, a cube that slides and snaps back, and
// the control that feeds poses to two speed swipe detectors (one per
// direction) and slides the cube the opposite way.

#include <span>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "pose/workout/SpeedMotionMatch.h"

namespace Morvexa {
class LineRenderer;
}

namespace devtests {

class MotionLine : public engine::Component, public Morvexa::IMotionLine {
public:
    // World units the 0..1 range of x and of y spans.
    engine::Vec2 XY{10, 10};

    void Awake() override;
    void SetPoints(const std::vector<Morvexa::KeyPoint>& points, bool flip) override;
    Morvexa::LineRenderer* line() const { return line_.Get(); }

private:
    engine::Weak<Morvexa::LineRenderer> line_;
};

class MoveCube : public engine::Component {
public:
    float dis = 100;
    float duration = 0.5f;
    engine::Vec3 startPos{};

    void Start() override;
    void MoveRight();
    void MoveLeft();
    void MoveUp();
    void MoveDown();
    void RestPosi();

private:
    void Slide(engine::Vec3 direction);
};

class MotionMatchControl : public engine::Component {
public:
    Morvexa::SpeedMotionMatch moveRight, moveLeft;
    engine::Weak<MoveCube> moveCube;

    MotionMatchControl();
    void Start() override;
    void OnPose(std::span<const Morvexa::KeyPoint> pose);
};

// Stands in for the camera: every 2 s the tracked hand sweeps across the
// picture (toward smaller x, then back the next time), else it holds still.
class SwipeFeeder : public engine::Component {
public:
    engine::Weak<MotionMatchControl> control;
    void Update() override;
};

}  // namespace devtests
