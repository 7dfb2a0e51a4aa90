#pragma once

#include <vector>

#include "engine/canvas/Image.h"
#include "engine/canvas/Text.h"
#include "engine/core/Camera.h"
#include "engine/core/Object.h"
#include "framework/FrameworkComponent.h"
#include "pose/core/AnglesScore.h"
#include "pose/core/KeyPoint.h"
#include "pose/overlay/DrawBonesUGUI.h"

// The replay view that clip recordings film: the live camera picture, the
// coach and user skeletons as they came (VideoDraw, CameraDraw) and with
// the user refitted onto the coach (PsVideoDraw, PsCameraDraw), the user's
// avatar, name, calories and accuracy. Visible only between StartReplay
// and StopReplay.
class ReplayCameraComponent : public fw::FrameworkComponent {
public:
    engine::Weak<engine::Camera> _camera;
    engine::Weak<engine::RawImage> _cameraImg;
    engine::Weak<Morvexa::DrawBonesUGUI> CameraDraw;
    engine::Weak<Morvexa::DrawBonesUGUI> VideoDraw;
    engine::Weak<Morvexa::DrawBonesUGUI> PsVideoDraw;
    engine::Weak<Morvexa::DrawBonesUGUI> PsCameraDraw;
    engine::Weak<engine::Image> Icon;
    engine::Weak<engine::Text> UserName;
    engine::Weak<engine::Text> Kcal;
    engine::Weak<engine::Text> Accuracy;

    engine::Camera* GetCamera() const { return _camera.Get(); }

    // Registers the component and hides the view until a replay starts.
    void Awake() override;

    // Shows the live camera picture and the view.
    void StartReplay();
    void StopReplay();
    // Draws coach and user; `cameraKeyPoint` (the caller's list) is refitted
    // onto the coach in place. Either may be null.
    void DrawBones(const std::vector<Morvexa::KeyPoint>* videoKeyPoint, std::vector<Morvexa::KeyPoint>* cameraKeyPoint);
    void SetBoneColor(const Morvexa::AnglesScore&) {}

    // Scales the user's points by the ratio of the torso lengths (mid-
    // shoulder to mid-hip) and moves them so that, drawn mirrored in x, the
    // user's mid-hip lies on the coach's. A user torso of no length (or a
    // ratio that is not a finite number) leaves the points as they are for
    // this frame. False when nothing was refitted.
    static bool NomrialPose(const std::vector<Morvexa::KeyPoint>* videoKeyPoint,
                            std::vector<Morvexa::KeyPoint>* cameraKeyPoint);
    // Earlier refit: moves the user's points so the mid-shoulders meet.
    static void NomrialPoseOLD(const std::vector<Morvexa::KeyPoint>* videoKeyPoint,
                               std::vector<Morvexa::KeyPoint>* cameraKeyPoint);
};
