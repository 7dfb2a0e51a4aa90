#pragma once

#include <string>
#include <vector>

#include "engine/canvas/Image.h"
#include "engine/canvas/RectTransform.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "pose/core/AnglesScore.h"
#include "pose/core/KeyPoint.h"
#include "pose/overlay/LineRenderer.h"
#include "pose/workout/BonesDrawer.h"

namespace Morvexa {

// A skeleton of line renderers over a rectangle, for the developer pose
// viewers and matcher: on creation one line per drawn bone (from
// LinePrefab, LineWidth wide) and one point per drawn point.
class DrawBones : public engine::Component, public IBonesDrawer {
public:
    static constexpr float GreenAbove = 0.9f;

    float LineWidth = 3;
    std::string LinePrefab;   // template asset path; carries a LineRenderer
    std::string PointPrefab;  // template asset path of a point image
    std::vector<engine::Weak<LineRenderer>> _Lines;
    std::vector<engine::Weak<engine::Image>> _Points;
    engine::Weak<engine::RectTransform> _rectTransform;

    void Awake() override;
    void Init();

    void Draw(const std::vector<KeyPoint>* markPoints, bool flipX, bool flipY);
    void Draw(const std::vector<KeyPoint>& keypoints, bool flipX, bool flipY) override { Draw(&keypoints, flipX, flipY); }
    void SetBoneScoreColor(const AnglesScore& scores) override;
};

}  // namespace Morvexa
