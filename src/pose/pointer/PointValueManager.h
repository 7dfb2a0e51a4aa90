#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "pose/core/PhotoSSIData.h"
#include "pose/overlay/LineRenderer.h"

namespace fw {
class GameEventArgs;
}

namespace Morvexa {

// The 15 points of the game avatar: keypoints 0..13 of a pose and the mid-hip.
enum class PointsName {
    nose = 0,
    head = 1,
    right_shoulder = 2,
    right_elbow = 3,
    right_hand = 4,
    left_shoulder = 5,
    left_elbow = 6,
    left_hand = 7,
    right_hip = 8,
    right_knee = 9,
    right_foot = 10,
    left_hip = 11,
    left_knee = 12,
    left_foot = 13,
    middle_hip = 14,
};

}  // namespace Morvexa

// The player as a 3D stick figure in the game scenes: every fourth frame a
// pose request; each answer becomes 15 points centred on the previous
// pose's body centre, offset, scaled and mirrored. Point objects jump to the
// targets; the lines follow smoothed positions.
class PointValueManager : public engine::Component {
public:
    static constexpr int PointCount = 15;
    static constexpr int IntervalNumber = 3;

    float lerp = 6;
    std::string lineRender;  // template asset path; carries a LineRenderer
    engine::Vec3 centerPoint{};
    engine::Vec3 offSet{};
    engine::Vec3 scale{1, 1, 1};
    std::array<engine::Vec3, PointCount> vec3s{};
    std::array<engine::Vec3, PointCount> vec3sLerp{};
    std::vector<engine::Weak<engine::GameObject>> objects;
    std::vector<engine::Weak<Morvexa::LineRenderer>> lines;
    engine::Weak<engine::GameObject> webCamScreenShoot;
    static inline std::map<Morvexa::PointsName, engine::Weak<engine::GameObject>> points;
    int currentNumber = 1;
    std::string PlayerPoint;  // template asset path of a point object
    engine::Vec3 scaleNormal{1, 1, 1};
    std::vector<float> pointSize;
    std::vector<engine::Vec3> trunkSize;  // start width, end width, cap vertices

    void Start() override;
    void OnDestroy() override;
    void Update() override;

    void InitDrawLine();
    void NormPoint(const Morvexa::PhotoSSIDataPtr& pose);
    void DrawHuman();
    void CustomRowUpdate();
    void TrackHumanPoint();
    void DrawLinePoint();
    void OnCatchPose(const void* sender, fw::GameEventArgs& e);

    // The single steps of NormPoint.
    engine::Vec3 OffSetLess(engine::Vec3 v) const { return v - centerPoint; }
    engine::Vec3 OffSet(engine::Vec3 v) const { return v + offSet; }
    engine::Vec3 MutelVal(engine::Vec3 v) const { return engine::Vec3::Scale(v, scale); }
    static engine::Vec3 Flip(engine::Vec3 v) { return {-v.x, -v.y, v.z}; }
    float GetHumanSize() const { return 0; }

private:
    bool subscribed_ = false;
};
