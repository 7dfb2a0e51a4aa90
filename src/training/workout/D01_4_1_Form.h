#pragma once

#include <span>
#include <vector>

#include "framework/Event.h"
#include "pose/core/KeyPoint.h"
#include "pose/workout/MatchPose.h"
#include "shell/UIViewForm.h"

class CircularProgressBar;
class MatchPoseProgress;
namespace Morvexa {
class DrawBonesUGUI;
}
namespace engine {
class Image;
class RawImage;
class Text;
class Toggle;
}  // namespace engine

// The calibration before a motion-mode workout: the user steps into the
// camera picture and holds the start pose; a completed hold replaces the
// page by the workout, 60 s without one closes it.
class D01_4_1_Form : public UIViewForm {
public:
    static constexpr float waitTime = 10.0f;  // seconds before the tips change
    static constexpr int RingSeconds = 60;
    static constexpr const char* TipEnterBox = "Please step back and enter the box";
    static constexpr const char* TipFullBody =
        "Specify the action at the backlight, pay attention to the whole body in the frame";
    static constexpr const char* TipUpperBody =
        "Complete the action in the backlight, noting that the arms are in the frame";
    static constexpr engine::Color SSISuccessColor = engine::Color::FromBytes(76, 195, 120);
    static constexpr engine::Color SSIFailColor = engine::Color::FromBytes(235, 238, 245);

    engine::RawImage* CameraImage = nullptr;
    Morvexa::DrawBonesUGUI* DrawBones = nullptr;  // the user over the picture
    MatchPoseWithStartTime* MatchPose = nullptr;
    MatchPoseProgress* PoseProgress = nullptr;
    engine::Image* BgBox = nullptr;
    engine::GameObject* BUttons = nullptr;
    engine::Toggle* FullToggle = nullptr;
    engine::Toggle* UpToggle = nullptr;
    engine::GameObject* FullImage = nullptr;
    engine::GameObject* UpImage = nullptr;
    CircularProgressBar* CountDownUI = nullptr;
    engine::Text* TipsText = nullptr;
    engine::GameObject* TipsPanel = nullptr;  // hidden with the tips during a hold

    bool isFullMode() const { return isFullMode_; }
    bool bodyInPicture() const { return inPicture_; }
    // Whether this attempt's hold reached 98 % (reported as a success).
    bool succeeded() const { return ifSuccess_; }

    // Full body: every keypoint at reliability 0.5 or more; both framings:
    // keypoint 0 at 0.5 or more. No keypoints: out.
    static bool BodyInPicture(std::span<const Morvexa::KeyPoint> keypoints, bool fullBody);

    void OnInit(const std::any& userData) override;
    void OnClose(bool isShutdown, const std::any& userData) override;
    void OnReveal() override;
    void OnUpdate(float elapseSeconds, float realElapseSeconds) override;
    void InternalSetVisible(bool visible) override;
    void OnButtonClickMessage(const engine::UIButtonMessage& msg) override;

private:
    void Show();
    void Hide();
    void RestartTips();
    void SetFraming(bool fullBody, bool on);
    void OnPose(const void* sender, fw::GameEventArgs& e);
    int RingSecondsElapsed() const;

    bool isFullMode_ = true;
    bool inPicture_ = true;
    bool ifSuccess_ = false;
    bool shown_ = false;
    bool tipsRunning_ = false;
    float tipsElapsed_ = 0;
};
