#pragma once

#include <array>
#include <deque>
#include <span>
#include <utility>
#include <vector>

#include "pose/core/KeyPoint.h"
#include "pose/core/Vector2.h"
#include "pose/workout/SeamPtr.h"
#include "pose/workout/WorkoutEvent.h"

namespace Morvexa {

enum class MotionDirection { Up = 0, Down = 1, Left = 2, Right = 3 };

// The keypoint index of the tracked hand. The names run opposite to the
// keypoint names: keypoint 7 is the left wrist and is called RightHand.
enum class MotionHand { LeftHand = 4, RightHand = 7 };

// The path drawer a speed swipe detector shows its hand path on.
class IMotionLine {
public:
    virtual ~IMotionLine() = default;
    virtual void SetPoints(const std::vector<KeyPoint>& points, bool flip) = 0;
};

// Direction vectors in keypoint coordinates, in MotionDirection order.
inline constexpr std::array<Vector3, 4> MotionDirectionData{{{0, 1, 0}, {0, -1, 0}, {-1, 0, 0}, {1, 0, 0}}};

// Degrees between two vectors, 0 when either has no length.
float AngleBetween(const Vector3& a, const Vector3& b);
// The smoothed direction from the oldest buffered position to the later ones:
// (0, 0, 1) with fewer than `minCount` positions, (0, 0, 0) when they cancel.
Vector3 SmoothedMoveDirection(std::span<const Vector3> positions, std::size_t minCount);

// Hand swipe across the picture: fires when the hand's last three positions
// span more than moveDistance of the picture width. A hand moving toward
// larger x reports Left, toward smaller x Right.
class SpeedMotionMatchEx {
public:
    MotionHand Hand = MotionHand::RightHand;
    float moveDistance = 0.2f;
    WorkoutEvent<MotionDirection> OnMoved;

    // One pose's keypoints; an empty list stands for no pose.
    void AddFrame(std::span<const KeyPoint> points);
    // Raises OnMoved unless it is the hand swinging back: the opposite of
    // the last swipe within 1 s of the last wide movement.
    void TriggerMovedEvent(MotionDirection direction);
    static bool IsMotionDirection(MotionDirection direction1, MotionDirection direction2);
    Vector3 HandMoveDirection() const;

    std::size_t bufferedCount() const { return _frames.size(); }
    double lastMoveTime = 0;
    MotionDirection lastMotionDirection = MotionDirection::Up;

private:
    std::deque<KeyPoint> _frames;
    int _speedFrameCount = 3;
    float _minReliability = 0.6f;
};

// Speed-based swipe in one configured direction (developer scene): a swipe
// begins when the hand's mean step speed passes TriggerSpeed and ends when it
// falls below; it counts when it ran toward MoveDirection over enough frames.
class SpeedMotionMatch {
public:
    MotionHand Hand = MotionHand::RightHand;
    float TriggerAngle = 40.0f;
    float TriggerSpeed = 200.0f;  // pixels per second at 640 x 480
    MotionDirection MoveDirection = MotionDirection::Right;
    SeamPtr<IMotionLine> MotionLine;  // not owned
    WorkoutEvent<> OnMoved;

    void AddFrame(std::span<const KeyPoint> points);
    float GetSpeed() const;
    bool CheckAngleAndFrameCount() const;
    Vector3 HandMoveDirection() const;
    void DrawHandPath() const;

    bool isBegin() const { return _isBegin; }
    std::size_t bufferedCount() const { return _frames.size(); }

private:
    std::array<float, 2> _screenSize{640, 480};
    std::deque<std::pair<double, KeyPoint>> _frames;
    bool _isBegin = false;
    int _lostFrame = 0;
    int _maxLostFrame = 3;
    int _minFrameCount = 7;
    int _speedFrameCount = 3;
    float _minReliability = 0.7f;
};

}  // namespace Morvexa
