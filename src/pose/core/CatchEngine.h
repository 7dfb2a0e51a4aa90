#pragma once

#include <string>
#include <vector>

#include "pose/core/BoneAngle.h"
#include "pose/core/KeyPoint.h"
#include "pose/core/PhotoSSIData.h"

namespace Morvexa {

// Builds the pose records from keypoints: bone angles and centre of gravity.
class CatchEngine {
public:
    // The pose of `points` at time key `strmp`; null when there are no points.
    // The pose takes the list itself.
    static PhotoSSIDataPtr GetPhotoSSI(std::vector<KeyPoint> points, std::string strmp);
    // The same keyed by CvtTime2String(strmpSeconds) (millisecond rounding).
    static PhotoSSIDataPtr GetPhotoSSI(std::vector<KeyPoint> points, float strmpSeconds);
    // The pose of an instant at which nobody was seen: all angles and
    // keypoints zero, gravity (0, 0).
    static PhotoSSIDataPtr GetNonePhotoSSI(std::string strmp);

    // The zero lists of a no-person pose: 10 bone angles and 20 keypoints.
    static const std::vector<BoneAngle>& NoneBonesAngle();
    static const std::vector<KeyPoint>& NoneKeyPoints();
};

}  // namespace Morvexa
