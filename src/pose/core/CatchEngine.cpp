/*
 * Makes pose records from keypoints. The overload taking seconds only builds the time key and
 * hands on to the one taking a string, which derives angles and gravity; a pose for an instant
 * without a person is filled from shared zero lists instead.
 */
#include "pose/core/CatchEngine.h"

#include <utility>

#include "pose/core/EngineDefine.h"
#include "pose/core/EngineUtils.h"

namespace Morvexa {

PhotoSSIDataPtr CatchEngine::GetPhotoSSI(std::vector<KeyPoint> points, std::string strmp) {
    if (points.empty()) return nullptr;
    auto pose = std::make_shared<PhotoSSIData>();
    pose->strmp = std::move(strmp);
    pose->angle = EngineUtils::GetBonesAngle(std::span<const KeyPoint>(points));
    pose->gravity = EngineUtils::GetGravityPosition(points);
    // The move comes last because the angles and the gravity are computed from points, which is
    // empty or unspecified afterwards.
    pose->keypoints = std::move(points);
    return pose;
}

PhotoSSIDataPtr CatchEngine::GetPhotoSSI(std::vector<KeyPoint> points, float strmpSeconds) {
    return GetPhotoSSI(std::move(points), EngineUtils::CvtTime2String(strmpSeconds));
}

PhotoSSIDataPtr CatchEngine::GetNonePhotoSSI(std::string strmp) {
    // Each no-person pose gets its own copy of the zero lists, so a receiver
    // that changes one cannot corrupt the others.
    auto pose = std::make_shared<PhotoSSIData>();
    pose->strmp = std::move(strmp);
    pose->angle = NoneBonesAngle();
    pose->keypoints = NoneKeyPoints();
    return pose;
}

const std::vector<BoneAngle>& CatchEngine::NoneBonesAngle() {
    // Built once, on the first call; the sized constructor gives default bones, all zero.
    static const std::vector<BoneAngle> angles(EngineDefine::FullBodyBones.size());
    return angles;
}

const std::vector<KeyPoint>& CatchEngine::NoneKeyPoints() {
    static const std::vector<KeyPoint> points(EngineDefine::KeyPointCount);
    return points;
}

}  // namespace Morvexa
