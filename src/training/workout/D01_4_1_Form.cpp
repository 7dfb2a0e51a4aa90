/*
 * Runs the calibration as a loop between camera and matcher. OnUpdate shows the camera picture and
 * asks for a pose, OnPose takes the answer from the event bus and hands MatchPose the frame if the
 * body is in the picture, and MatchPose's events drive the progress display and open the workout
 * after a full hold. Show and Hide bracket each visible period: they start and stop the ring, the
 * bus subscription and the result report to CourseBPM. A timer in OnUpdate changes the tips, and
 * isFullMode_ decides both the tip and the body check.
 */
#include "training/workout/D01_4_1_Form.h"

#include <algorithm>
#include <cmath>

#include "engine/canvas/Image.h"
#include "engine/canvas/Text.h"
#include "engine/canvas/Toggle.h"
#include "engine/core/App.h"
#include "engine/core/Log.h"
#include "framework/EventComponent.h"
#include "pose/capture/PoseControlComponent.h"
#include "pose/overlay/DrawBonesUGUI.h"
#include "pose/workout/MatchPoseProgress.h"
#include "services/analytics/CourseBPM.h"
#include "services/userdata/UserDataConfigComponent.h"
#include "shell/GameEntry.h"
#include "shell/OnCatchPoseEvent.h"
#include "shell/UIFormAssetNames.h"
#include "shell/UIStack.h"
#include "shell/h5/H5UIView.h"
#include "ui/coursewidgets/CourseWidgets.h"

namespace {

constexpr float kMinReliability = 0.5f;
constexpr float kSuccessShare = 0.98f;

void SetActive(engine::GameObject* go, bool active) {
    if (go) go->SetActive(active);
}

}  // namespace

bool D01_4_1_Form::BodyInPicture(std::span<const Morvexa::KeyPoint> keypoints, bool fullBody) {
    if (keypoints.empty()) return false;
    if (fullBody)
        for (const auto& p : keypoints)
            if (p.Reliability < kMinReliability) return false;
    return keypoints[0].Reliability >= kMinReliability;
}

void D01_4_1_Form::OnInit(const std::any& userData) {
    UIViewForm::OnInit(userData);
    if (FullToggle) FullToggle->onValueChanged.AddListener([this](bool on) { SetFraming(true, on); });
    if (UpToggle) UpToggle->onValueChanged.AddListener([this](bool on) { SetFraming(false, on); });
    if (!MatchPose) return;
    MatchPose->OnStartMatchEvent.Subscribe([this] {
        if (PoseProgress) {
            PoseProgress->Show();
            PoseProgress->SetProseprogress(0, MatchPose->MatchDuration);
        }
        if (BgBox) BgBox->set_color(SSISuccessColor);
        SetActive(BUttons, false);
        SetActive(TipsPanel ? TipsPanel : (TipsText ? TipsText->gameObject() : nullptr), false);
    });
    MatchPose->OnMatchProgressEvent.Subscribe([this](float elapsed, float total) {
        if (PoseProgress) PoseProgress->SetProseprogress(elapsed, total);
        // A total of 0 counts as a finished hold. With a total of 3 s the share reaches 0.98 at
        // 2.94 s, so success is noted shortly before the hold ends; ifSuccess_ lets this happen
        // once per showing.
        const float share = total > 0 ? std::min(1.0f, elapsed / total) : 1.0f;
        if (share >= kSuccessShare && !ifSuccess_) {
            CourseBPM::ifSuccess = true;
            CourseBPM::failReason = "已成功进入训练";
            CourseBPM::calibrateTime = static_cast<float>(RingSecondsElapsed());
            ifSuccess_ = true;
        }
    });
    MatchPose->OnEndMatchEvent.Subscribe([this](bool success) {
        if (BgBox) BgBox->set_color(SSIFailColor);
        if (PoseProgress) PoseProgress->Hide();
        if (success)
            if (auto* stack = GameEntry::UIStack.Get()) stack->CloseAndOpen(UIFormAssetNames::View_D03);
        SetActive(BUttons, true);
        SetActive(TipsPanel ? TipsPanel : (TipsText ? TipsText->gameObject() : nullptr), true);
    });
}

// Whole seconds used of the ring: 60 in total with 47.3 left gives 12.7, cut to 12. A negative
// rest counts as 0, so the result can't exceed the total.
int D01_4_1_Form::RingSecondsElapsed() const {
    if (!CountDownUI || CountDownUI->_totalTime <= 0) return 0;
    return static_cast<int>(std::trunc(CountDownUI->_totalTime - std::max(0.0f, CountDownUI->_currentTime)));
}

// Acts only on a change of visibility, so a repeated call neither subscribes to the bus twice nor
// reports a result twice.
void D01_4_1_Form::InternalSetVisible(bool visible) {
    const bool was = shown_;
    UIViewForm::InternalSetVisible(visible);
    if (visible && !was) Show();
    else if (!visible && was) Hide();
}

void D01_4_1_Form::Show() {
    shown_ = true;
    // Each calibration reports its own result: an earlier success of this
    // run must not turn leaving this one into a success.
    ifSuccess_ = false;
    if (auto* bus = GameEntry::Event.Get())
        bus->Subscribe(OnCatchPoseEvent::EventId(), fw::EventHandler::Bind(this, &D01_4_1_Form::OnPose));
    if (CameraImage) CameraImage->set_texture(nullptr);
    auto* pose = GameEntry::PoseControl.Get();
    if (pose) pose->Init(false);
    if (PoseProgress) PoseProgress->Hide();
    if (BgBox) BgBox->set_color(SSIFailColor);
    SetActive(BUttons, true);
    const bool full = pose ? pose->FullBodyMode : true;
    if (FullToggle) FullToggle->set_isOn(full);
    if (UpToggle) UpToggle->set_isOn(!full);
    // Set directly as well, so the framing is right even if setting the toggles runs no listener.
    isFullMode_ = full;
    CourseBPM::SetCalibrateresultTimeEvent();
    // A ring that runs out goes back one page; the callback holds no pointer to this form.
    if (CountDownUI)
        CountDownUI->Show(RingSeconds, [] {
            if (auto* stack = GameEntry::UIStack.Get()) stack->Back();
        });
}

void D01_4_1_Form::Hide() {
    shown_ = false;
    if (auto* pose = GameEntry::PoseControl.Get()) pose->CloseCamera();
    if (auto* bus = GameEntry::Event.Get())
        bus->Unsubscribe(OnCatchPoseEvent::EventId(), fw::EventHandler::Bind(this, &D01_4_1_Form::OnPose));
    // Without a pose answer the loading pop-up would outlive the page.
    if (auto* stack = GameEntry::UIStack.Get()) stack->HideLoadingPop();
    // The ring is read before it is hidden below, and this value replaces the one noted at
    // success.
    CourseBPM::calibrateTime = static_cast<float>(RingSecondsElapsed());
    const bool timeLeft = CountDownUI && CountDownUI->_currentTime > 0;
    // Leaving with time on the ring and no success is recorded as the user's own exit. After a
    // success, or with the ring run down, the result fields stay as they are.
    if (timeLeft && !ifSuccess_) {
        CourseBPM::ifSuccess = false;
        CourseBPM::failReason = "用户主动退出";
    }
    CourseBPM::CourseCalibrateresult();
    if (CountDownUI) CountDownUI->Hide();
    tipsRunning_ = false;
}

void D01_4_1_Form::OnReveal() {
    UIViewForm::OnReveal();
    SetCameraBackGroundColor(bgBlack, true);
    if (TipsText) TipsText->set_text(GameEntry::GetLocalText(TipEnterBox));
    engine::Log::Info("界面遮擋恢復", "training");
    RestartTips();
    // Stays up until the first pose answer, with or without a pose, or until Hide.
    if (auto* stack = GameEntry::UIStack.Get()) stack->ShowCalibrationLoading("Loading...");
}

// Restarts only the wait; the text on screen stays until the wait ends or a caller sets it.
void D01_4_1_Form::RestartTips() {
    tipsRunning_ = true;
    tipsElapsed_ = 0;
}

// Each toggle reports its own framing, so a switch can arrive as two calls, an off and an on, in
// either order. Reading both toggles at the end gives the same framing whichever comes last.
void D01_4_1_Form::SetFraming(bool fullBody, bool on) {
    if (TipsText) TipsText->set_text(GameEntry::GetLocalText(TipEnterBox));
    SetActive(fullBody ? FullImage : UpImage, on);
    if (fullBody)
        if (auto* pose = GameEntry::PoseControl.Get()) pose->FullBodyMode = on;
    // The toggles are exclusive: the framing is the one whose toggle is on.
    if (FullToggle && FullToggle->isOn()) isFullMode_ = true;
    else if (UpToggle && UpToggle->isOn()) isFullMode_ = false;
    else isFullMode_ = fullBody;
    RestartTips();
}

void D01_4_1_Form::OnUpdate(float elapseSeconds, float realElapseSeconds) {
    UIViewForm::OnUpdate(elapseSeconds, realElapseSeconds);
    if (tipsRunning_) {
        tipsElapsed_ += elapseSeconds;
        if (tipsElapsed_ >= waitTime) {
            // One change per restart: the timer rests from here until RestartTips runs again.
            tipsRunning_ = false;
            if (TipsText) TipsText->set_text(GameEntry::GetLocalText(isFullMode_ ? TipFullBody : TipUpperBody));
        }
    }
    auto* pose = GameEntry::PoseControl.Get();
    if (!Visible() || !pose || !pose->camScreenController() || !pose->camScreenController()->isPlaying()) return;
    if (CameraImage) {
        auto texture = pose->camScreenController()->GetCurrentTexture();
        if (texture && CameraImage->texture() != texture) CameraImage->set_texture(texture);
        CameraImage->set_enabled(texture != nullptr);
    }
    if (pose->CanGetPose()) {
        auto* app = engine::App::Current();
        pose->GetPose(app ? static_cast<float>(app->time().realtimeSinceStartup) : 0.0f);
    }
}

void D01_4_1_Form::OnPose(const void*, fw::GameEventArgs& e) {
    if (auto* stack = GameEntry::UIStack.Get()) stack->HideLoadingPop();
    SetActive(isFullMode_ ? FullImage : UpImage, true);
    if (!Visible()) return;
    auto& event = static_cast<OnCatchPoseEvent&>(e);
    if (event.PhotoSSI) {
        const bool in = BodyInPicture(event.PhotoSSI->keypoints, isFullMode_);
        // Only the step from in to out restarts the tips; restarting on every answer from outside
        // would keep the wait from ending.
        if (!in && inPicture_) RestartTips();
        inPicture_ = in;
        // A body outside the framing gives the matcher null, the same as an answer without a pose,
        // though its bones are still drawn.
        if (MatchPose) MatchPose->SetMatchFrame(in ? event.PhotoSSI : nullptr);
        if (DrawBones) {
            DrawBones->gameObject()->SetActive(true);
            DrawBones->Draw(&event.PhotoSSI->keypoints, true, true);
        }
    } else {
        if (inPicture_) RestartTips();
        inPicture_ = false;
        if (DrawBones) DrawBones->gameObject()->SetActive(false);
        if (MatchPose) MatchPose->SetMatchFrame(nullptr);
    }
}

void D01_4_1_Form::OnButtonClickMessage(const engine::UIButtonMessage& msg) {
    UIViewForm::OnButtonClickMessage(msg);
    if (msg.ButtonName != "BestPosition") return;
    auto* user = GameEntry::UserData.Get();
    const auto url = user ? user->GetH5_BestPosition() : std::nullopt;
    if (auto* stack = GameEntry::UIStack.Get())
        stack->PushAndOpen(UIFormAssetNames::GetAssetBundleName("View_H5"),
                           H5UIView::OpenH5Data(H5UIView::OpenH5Type::URL, GameEntry::GetLocalText("BestPosition"),
                                                url.value_or(""), true));
}

void D01_4_1_Form::OnClose(bool isShutdown, const std::any& userData) {
    UIViewForm::OnClose(isShutdown, userData);
    if (DrawBones) DrawBones->gameObject()->SetActive(false);
    SetActive(FullImage, false);
    SetActive(UpImage, false);
}
