#pragma once

#include <vector>

#include "pose/core/AnglesScore.h"
#include "pose/core/KeyPoint.h"

namespace Morvexa {

// The part of a skeleton overlay the pose matchers drive: draw keypoints
// (mirrored as asked) and colour the bones by a score. The overlays
// themselves live with the page widgets.
class IBonesDrawer {
public:
    virtual ~IBonesDrawer() = default;
    virtual void Draw(const std::vector<KeyPoint>& keypoints, bool flipX, bool flipY) = 0;
    virtual void SetBoneScoreColor(const AnglesScore& scores) = 0;
};

}  // namespace Morvexa
