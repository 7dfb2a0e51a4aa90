/*
 * Links swipe detection to a sliding cube and a drawn hand path. Each pose goes to both detectors;
 * when one reports a move, its handler slides the cube and asks that detector to draw its path.
 * The cube returns to its start position when the tween completes. A feeder can supply made-up
 * poses, so the chain runs without a camera.
 */
#include "devtests/Swipe.h"

#include "engine/anim/TransformTweens.h"
#include "engine/anim/Tween.h"
#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "pose/overlay/LineRenderer.h"

namespace devtests {

void MotionLine::Awake() { line_ = gameObject()->GetComponent<Morvexa::LineRenderer>(); }

void MotionLine::SetPoints(const std::vector<Morvexa::KeyPoint>& points, bool flip) {
    auto* line = line_.Get();
    if (!line) return;
    std::vector<engine::Vec3> positions;
    positions.reserve(points.size());
    for (const auto& p : points) {
        // Flip mirrors both axes, and 0.5 maps to the centre. With a span of 10, an x of 0.8 lands
        // at 3, or at -3 when flipped.
        const float x = flip ? 1 - p.Position.x : p.Position.x;
        const float y = flip ? 1 - p.Position.y : p.Position.y;
        positions.push_back({(x - 0.5f) * XY.x, (y - 0.5f) * XY.y, 0});
    }
    line->SetPositions(positions);
}

void MoveCube::Start() { startPos = transform()->position(); }

// The target is measured from startPos and not from the current position, so repeated slides do
// not add up. Start must have run first. The callback holds a weak reference because the cube may
// be gone when the tween completes.
void MoveCube::Slide(engine::Vec3 direction) {
    engine::Weak<MoveCube> self = this;
    engine::DOMove(transform(), startPos + direction * dis, duration)->OnComplete([self] {
        if (auto* cube = self.Get()) cube->RestPosi();
    });
}

void MoveCube::MoveRight() { Slide({1, 0, 0}); }
void MoveCube::MoveLeft() { Slide({-1, 0, 0}); }
void MoveCube::MoveUp() { Slide({0, 1, 0}); }
void MoveCube::MoveDown() { Slide({0, -1, 0}); }
void MoveCube::RestPosi() { transform()->set_position(startPos); }

MotionMatchControl::MotionMatchControl() {
    moveRight.MoveDirection = Morvexa::MotionDirection::Right;
    moveLeft.MoveDirection = Morvexa::MotionDirection::Left;
}

void MotionMatchControl::Start() {
    engine::Weak<MotionMatchControl> self = this;
    // A swipe to the left slides the cube right, and the other way round.
    moveLeft.OnMoved.Subscribe([self] {
        if (auto* c = self.Get()) {
            // The path is drawn even when no cube is set.
            if (auto* cube = c->moveCube.Get()) cube->MoveRight();
            c->moveLeft.DrawHandPath();
        }
    });
    moveRight.OnMoved.Subscribe([self] {
        if (auto* c = self.Get()) {
            if (auto* cube = c->moveCube.Get()) cube->MoveLeft();
            c->moveRight.DrawHandPath();
        }
    });
}

void MotionMatchControl::OnPose(std::span<const Morvexa::KeyPoint> pose) {
    moveRight.AddFrame(pose);
    moveLeft.AddFrame(pose);
}

void SwipeFeeder::Update() {
    auto* c = control.Get();
    if (!c) return;
    const double t = engine::App::Current() ? engine::App::Current()->time().time : 0;
    // Even cycles sweep from 0.8 to 0.2, odd ones back. At t = 2.25 the cycle is 1, the phase 0.25
    // and k 0.5, which puts the hand at 0.5; from phase 0.5 on it rests at the end point.
    const int cycle = static_cast<int>(t / 2);
    const double phase = t - cycle * 2.0;
    // Hand from 0.8 to 0.2 over half a second (or back), held before and after.
    const float from = cycle % 2 ? 0.2f : 0.8f, to = cycle % 2 ? 0.8f : 0.2f;
    const float k = phase < 0.5 ? static_cast<float>(phase / 0.5) : 1.0f;
    // All the other points stay at the centre, so only the right hand moves. Its index must stay
    // below 33.
    std::vector<Morvexa::KeyPoint> pose(33, Morvexa::KeyPoint({0.5f, 0.5f, 0}, 1));
    pose[static_cast<size_t>(Morvexa::MotionHand::RightHand)].Position = {from + (to - from) * k, 0.5f, 0};
    c->OnPose(pose);
}

}  // namespace devtests
