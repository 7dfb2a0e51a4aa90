#pragma once

#include <optional>
#include <vector>

#include "engine/canvas/RectTransform.h"
#include "engine/core/Camera.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "pose/core/Landmark.h"
#include "pose/core/PhotoSSIData.h"

class OnCatchPoseEvent;
namespace fw {
class GameEventArgs;
}

// Body landmarks usable as pointers, by their number in the detector's
// 33-landmark model.
enum class EPosePoint {
    nose = 0,
    left_wrist = 15,
    right_wrist = 16,
    left_pinky = 17,
    right_pinky = 18,
    left_index = 19,
    right_index = 20,
    left_ankle = 27,
    right_ankle = 28,
    left_heel = 29,
    right_heel = 30,
    left_foot_index = 31,
    right_foot_index = 32,
};

// The motion games' pose pointer: tracking requests a pose every fourth
// frame and keeps the landmarks of each answer; the game asks for the
// screen points of chosen landmarks over the rectangle that shows the
// camera picture.
class InputHelper {
public:
    static inline std::optional<Morvexa::LandmarkList> LandmarkList;
    static inline Morvexa::PhotoSSIDataPtr PhotoSSI;
    static inline engine::Weak<engine::RectTransform> RectTransform;
    static inline std::vector<EPosePoint> EPosePoints;
    static inline bool FilpX = true;
    static inline bool IsTracking = false;
    static inline engine::RoutineHandle TrackCoroutine;

    static void StartTrack();
    static void StopTrack();

    static std::vector<engine::Vec3> GetTouchPositions();
    static std::vector<engine::Vec3> GetTouchPositions(const std::vector<EPosePoint>& points,
                                                       const engine::RectTransform* rectTransform);
    // The rectangle-local point of a normalised landmark, before the world
    // and screen conversions.
    static engine::Vec3 LocalPoint(const Morvexa::Landmark& landmark, const engine::RectTransform& rect);

    // Landmark onto a transform's plane from its scale and position.
    static engine::Vec3 ScaleVector(engine::Vec3 v, engine::Vec3 scale);
    static engine::Vec3 GetPositionFromNormalizedPoint(const engine::Transform& transform, float x, float y);
    static engine::Vec3 GetPosition(const engine::Transform& transform, const Morvexa::Landmark& landmark);

    static void OnCatchPose(const void* sender, fw::GameEventArgs& e);

private:
    static engine::Routine Track();
};

// Hit tests of the pose pointer.
class PosePointUtils {
public:
    // True when a current touch point lies inside the rectangle.
    static bool InRange(const engine::Camera* camera, const engine::RectTransform* rectTransform);
};
