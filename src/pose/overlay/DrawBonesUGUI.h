#pragma once

#include <string>
#include <vector>

#include "engine/canvas/Image.h"
#include "engine/canvas/RectTransform.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "pose/core/AnglesScore.h"
#include "pose/core/EngineDefine.h"
#include "pose/core/KeyPoint.h"
#include "pose/workout/BonesDrawer.h"

namespace Morvexa {

// The user's or the coach's skeleton as UI images over a rectangle: one
// line image per drawn bone (set up with the template, line i draws entry
// i of the engine's drawn bones) and one point image per drawn point, made
// from PointPrefab on creation and parked far off until the first pose.
class DrawBonesUGUI : public engine::Component, public IBonesDrawer {
public:
    static constexpr float GreenAbove = 0.8f;

    std::string PointPrefab;  // template asset path of a point image
    std::vector<engine::Weak<engine::Image>> _Lines;
    std::vector<engine::Weak<engine::Image>> _Points;
    engine::Weak<engine::RectTransform> _rectTransform;

    void Awake() override;
    void Init();

    void Draw(const std::vector<KeyPoint>* markPoints) { Draw(markPoints, true, true); }
    void Draw(const std::vector<KeyPoint>* markPoints, bool flipX, bool flipY);
    void Draw(const std::vector<KeyPoint>& keypoints, bool flipX, bool flipY) override { Draw(&keypoints, flipX, flipY); }
    void SetBoneScoreColor(const AnglesScore& scores) override;
};

// The hint skeleton of the pause, results and game end screens: its own
// table (a torso triangle, no head line) and a single point, the nose.
// Draws nothing until Init has made the point image.
class DrawBonesTipsUGUI : public engine::Component, public IBonesDrawer {
public:
    static constexpr float GreenAbove = 0.9f;
    static constexpr std::array<BoneEntry, 15> DrawBones{{
        {1, 8}, {1, 11}, {8, 11}, {5, 6}, {6, 7}, {2, 3}, {3, 4}, {11, 12}, {8, 9}, {12, 13}, {9, 10},
        {1, 2}, {1, 5}, {8, 8, 11}, {11, 8, 11},
    }};
    static constexpr std::array<BoneEntry, 1> DrawBonePoints{{{0}}};

    std::string PointPrefab;
    std::vector<engine::Weak<engine::Image>> _Lines;
    std::vector<engine::Weak<engine::Image>> _Points;
    engine::Weak<engine::RectTransform> _rectTransform;
    bool _inited = false;

    void Awake() override;
    void Init();

    void Draw(const std::vector<KeyPoint>* markPoints, bool flipX, bool flipY);
    void Draw(const std::vector<KeyPoint>& keypoints, bool flipX, bool flipY) override { Draw(&keypoints, flipX, flipY); }
    void SetBoneScoreColor(const AnglesScore& scores) override;
};

}  // namespace Morvexa
