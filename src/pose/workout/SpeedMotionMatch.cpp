/*
 * Turns a stream of keypoint lists, one per pose, into swipe events for one tracked hand. Both
 * detectors buffer the hand's positions in _frames, take a direction from SmoothedMoveDirection
 * and test its angle before they raise OnMoved. SpeedMotionMatchEx looks for a wide sideways move
 * within three positions, while SpeedMotionMatch opens a swipe when GetSpeed rises above
 * TriggerSpeed and judges it when the speed drops. Poses are timed by the engine clock on arrival,
 * so they must be fed as they come.
 */
#include "pose/workout/SpeedMotionMatch.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <numbers>

#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace Morvexa {

namespace {

constexpr float kMinLength = 1e-5f;

// Without a running app the time stays 0, so GetSpeed finds no step with a positive duration and
// returns 0.
double EngineTime() {
    const engine::App* app = engine::App::Current();
    return app != nullptr ? app->time().time : 0.0;
}

float Length(const Vector3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

Vector3 Sub(const Vector3& a, const Vector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

Vector3 Normalized(const Vector3& v) {
    const float length = Length(v);
    if (length <= kMinLength) return {0, 0, 0};
    return {v.x / length, v.y / length, v.z / length};
}

bool IsZero(const Vector3& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

// The hand keypoint of a pose, or null when the list has none.
const KeyPoint* HandPoint(std::span<const KeyPoint> points, MotionHand hand) {
    const auto index = static_cast<std::size_t>(hand);
    return index < points.size() ? &points[index] : nullptr;
}

}  // namespace

float AngleBetween(const Vector3& a, const Vector3& b) {
    const float la = Length(a);
    const float lb = Length(b);
    // 0 is also the angle of a perfect match, so callers have to rule out a zero vector with
    // IsZero first.
    if (la <= 0.0f || lb <= 0.0f) return 0.0f;
    const float cosine = std::clamp((a.x * b.x + a.y * b.y + a.z * b.z) / (la * lb), -1.0f, 1.0f);
    return std::acos(cosine) * 180.0f / std::numbers::pi_v<float>;
}

// Each round blends the direction from the first position to the next one half and half into v, so
// later positions weigh more and distances do not count. From (0, 0) through (0.1, 0) to (0.1,
// 0.1), the directions 0 and 45 degrees blend to 22.5.
Vector3 SmoothedMoveDirection(std::span<const Vector3> positions, std::size_t minCount) {
    if (positions.size() < minCount || positions.size() < 2) return {0, 0, 1};
    const Vector3& first = positions.front();
    Vector3 v = Normalized(Sub(positions[1], first));
    for (std::size_t i = 2; i < positions.size(); ++i) {
        const Vector3 w = Normalized(Sub(positions[i], first));
        v = Normalized(Vector3(v.x + (w.x - v.x) * 0.5f, v.y + (w.y - v.y) * 0.5f, v.z + (w.z - v.z) * 0.5f));
    }
    return v;
}

// ---- SpeedMotionMatchEx -----------------------------------------------------

void SpeedMotionMatchEx::AddFrame(std::span<const KeyPoint> points) {
    const KeyPoint* hand = HandPoint(points, Hand);
    if (hand == nullptr || hand->Reliability < _minReliability) {
        _frames.clear();
        return;
    }
    _frames.push_back(*hand);
    // A check waits for a fourth pose although only the last three are compared, so after a clear
    // at least four reliable poses must arrive.
    if (_frames.size() < 4) return;
    while (_frames.size() > 3) _frames.pop_front();

    const auto [minIt, maxIt] = std::minmax_element(
        _frames.begin(), _frames.end(), [](const KeyPoint& a, const KeyPoint& b) { return a.Position.x < b.Position.x; });
    if (!(maxIt->Position.x - minIt->Position.x > moveDistance)) return;

    const Vector3 d = HandMoveDirection();
    // A hand that went out and came back to where it started has no
    // direction; it is no swipe either way.
    if (!IsZero(d)) {
        if (AngleBetween(d, Vector3(1, 0, 0)) < 50.0f) {
            TriggerMovedEvent(MotionDirection::Left);
        } else if (AngleBetween(d, Vector3(-1, 0, 0)) < 50.0f) {
            TriggerMovedEvent(MotionDirection::Right);
        }
    }
    _frames.clear();
    // Set after the trigger, which needs the time of the previous wide movement; set earlier, the
    // difference would be about 0 and any opposite swipe would be dropped.
    lastMoveTime = EngineTime();
}

void SpeedMotionMatchEx::TriggerMovedEvent(MotionDirection direction) {
    // A swing held back leaves lastMotionDirection alone, but AddFrame still renews lastMoveTime.
    // After Left at 10.0 s, Right at 10.8 s is dropped, and so is Right at 11.5 s, only 0.7 s
    // later.
    if (EngineTime() - lastMoveTime <= 1.0 && IsMotionDirection(direction, lastMotionDirection)) return;
    lastMotionDirection = direction;
    OnMoved.Invoke(direction);
}

// True for opposite directions, not for equal ones. Up, the starting value of lastMotionDirection,
// is opposite to neither Left nor Right, so the first sideways swipe is not held back.
bool SpeedMotionMatchEx::IsMotionDirection(MotionDirection direction1, MotionDirection direction2) {
    auto opposite = [](MotionDirection a, MotionDirection b) {
        return (a == MotionDirection::Up && b == MotionDirection::Down) ||
               (a == MotionDirection::Left && b == MotionDirection::Right);
    };
    return opposite(direction1, direction2) || opposite(direction2, direction1);
}

Vector3 SpeedMotionMatchEx::HandMoveDirection() const {
    std::vector<Vector3> positions;
    positions.reserve(_frames.size());
    for (const KeyPoint& p : _frames) positions.push_back(p.Position);
    return SmoothedMoveDirection(positions, static_cast<std::size_t>(_speedFrameCount));
}

// ---- SpeedMotionMatch -------------------------------------------------------

void SpeedMotionMatch::AddFrame(std::span<const KeyPoint> points) {
    const KeyPoint* hand = HandPoint(points, Hand);
    if (hand == nullptr || hand->Reliability < _minReliability) {
        // One or two unreliable poses in a row are skipped and the swipe goes on; the third drops
        // it without an event.
        if (++_lostFrame >= _maxLostFrame) {
            _frames.clear();
            _isBegin = false;
        }
        return;
    }
    _lostFrame = 0;
    _frames.emplace_back(EngineTime(), *hand);

    if (_isBegin) {
        if (GetSpeed() < TriggerSpeed) {
            if (CheckAngleAndFrameCount()) {
                // An exception must not leave AddFrame here, or the swipe would stay open with its
                // old frames.
                try {
                    OnMoved.Invoke();
                } catch (const std::exception& e) {
                    engine::Log::Error(std::string("swipe handler failed: ") + e.what(), "pose");
                } catch (...) {
                    engine::Log::Error("swipe handler failed", "pose");
                }
            }
            _isBegin = false;
            _frames.clear();
        }
        return;
    }
    while (_frames.size() > static_cast<std::size_t>(_speedFrameCount)) _frames.pop_front();
    if (_frames.size() < static_cast<std::size_t>(_speedFrameCount)) return;
    if (GetSpeed() > TriggerSpeed) _isBegin = true;
}

float SpeedMotionMatch::GetSpeed() const {
    const std::size_t n = _frames.size();
    if (_speedFrameCount <= 1 || n < static_cast<std::size_t>(_speedFrameCount)) return 0.0f;
    float sum = 0.0f;
    for (std::size_t k = n - static_cast<std::size_t>(_speedFrameCount); k + 1 < n; ++k) {
        const auto& [t0, p0] = _frames[k];
        const auto& [t1, p1] = _frames[k + 1];
        const auto dt = static_cast<float>(t1 - t0);
        // Two poses of the same instant give no speed (rather than infinity).
        if (!(dt > 0.0f)) continue;
        // Scaled to pixels: a step of 0.02 in x within 0.04 s is 12.8 / 0.04 = 320 pixels per
        // second, above the default TriggerSpeed.
        const float dx = (p1.Position.x - p0.Position.x) * _screenSize[0];
        const float dy = (p1.Position.y - p0.Position.y) * _screenSize[1];
        const float dz = p1.Position.z - p0.Position.z;
        sum += std::sqrt(dx * dx + dy * dy + dz * dz) / dt;
    }
    return sum / static_cast<float>(n - 1);
}

bool SpeedMotionMatch::CheckAngleAndFrameCount() const {
    const Vector3 d = HandMoveDirection();
    // Positions that cancel out have no direction, so they match none.
    if (IsZero(d)) return false;
    // Here larger x is Right, whereas SpeedMotionMatchEx reports it as Left. Three frames are
    // buffered when a swipe opens, so the required seven take at least four more poses, the slow
    // closing one included.
    const Vector3& target = MotionDirectionData[static_cast<std::size_t>(MoveDirection)];
    return AngleBetween(d, target) < TriggerAngle && _frames.size() >= static_cast<std::size_t>(_minFrameCount);
}

Vector3 SpeedMotionMatch::HandMoveDirection() const {
    std::vector<Vector3> positions;
    positions.reserve(_frames.size());
    for (const auto& frame : _frames) positions.push_back(frame.second.Position);
    return SmoothedMoveDirection(positions, static_cast<std::size_t>(_speedFrameCount));
}

void SpeedMotionMatch::DrawHandPath() const {
    if (!MotionLine) return;
    std::vector<KeyPoint> points;
    points.reserve(_frames.size());
    for (const auto& frame : _frames) points.push_back(frame.second);
    MotionLine->SetPoints(points, true);
}

}  // namespace Morvexa
