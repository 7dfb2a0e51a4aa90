/*
 * Measures how far the player stands from the camera and holds the game back until the distance
 * has been right for long enough. CheckHumanSize turns the head-to-hip length into a status in
 * Update, and Calibration reads it in LateUpdate to drive the box, the ring and the prompt.
 * StartCalibration stores the action to run; Complete reports the result and runs it, while
 * StopCalibration reports a failure and closes the overlay.
 */
#include "games/shell/Calibration.h"

#include <cmath>

#include "engine/canvas/Screen.h"
#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "pose/pointer/PointValueManager.h"
#include "services/analytics/GameBPM.h"
#include "shell/GameEntry.h"

namespace {
// Without a running app the step is 0, so the timers stand still.
float FrameTime() {
    const auto* app = engine::App::Current();
    return app ? app->time().deltaTime : 0;
}
engine::Vec3 PointPosition(Morvexa::PointsName name, bool& found) {
    auto it = PointValueManager::points.find(name);
    auto* go = it == PointValueManager::points.end() ? nullptr : it->second.Get();
    // The flag is combined, not overwritten, so one flag can cover several lookups. The caller
    // must start it at true; a missing point turns it false and yields the zero vector.
    found = found && go;
    return go ? go->transform()->position() : engine::Vec3{};
}
}  // namespace

// A body looks smaller from farther away, so a short length means too far: 0.5 gives 2, 1.0 gives
// 1 and 1.4 gives 0.
int CheckHumanSize::StatusFor(float length) {
    if (length < minHumanBodyLength) return 2;
    if (length > maxHumanBodyLength) return 0;
    return 1;
}

float CheckHumanSize::ScaledSizeFor(float length) {
    if (length < minHumanBodyLength) return 1.4f;
    // Falls as the body grows: 0.6 gives 1.4, which meets the fixed value above, 1 gives 1, and
    // from 1.35 on it stays at 0.65.
    return 1 - (std::min(length, maxHumanBodyLength) - 1);
}

void CheckHumanSize::Update() {
    bool found = true;
    const engine::Vec3 head = PointPosition(Morvexa::PointsName::head, found);
    const engine::Vec3 hip = PointPosition(Morvexa::PointsName::middle_hip, found);
    // Without tracked points the body reads as absent: too far.
    humanBodyLength = found ? std::sqrt((head.x - hip.x) * (head.x - hip.x) + (head.y - hip.y) * (head.y - hip.y) +
                                        (head.z - hip.z) * (head.z - hip.z))
                            : 0;
    humanScaledSize = ScaledSizeFor(humanBodyLength);
    const int status = CheckIsGoodPosition();
    // The action runs only when the status changes, and before the new one is stored, so
    // nowCalibrationStatus still holds the old value during the call.
    if (status != nowCalibrationStatus) {
        if (calibrationAction) calibrationAction(status);
        nowCalibrationStatus = status;
    }
}

void Calibration::Awake() {
    ins = this;
    if (auto* overlay = CalibrationParent.Get()) overlay->SetActive(false);
}

void Calibration::OnDestroy() {
    // Clears the shared reference only if it still points here, so a newer instance that took over
    // in Awake keeps it.
    if (ins.Get() == this) ins.Reset();
}

void Calibration::Start() {
    nowTime = 0;
    ShowRing(false);
    ShowBox(false);
    _duration = 0;
}

void Calibration::ShowBox(bool show, engine::Color color) {
    auto* box = calibrationBox.Get();
    if (!box) return;
    box->gameObject()->SetActive(show);
    if (show) box->set_color(color);
}

void Calibration::ShowRing(bool show) {
    auto* ring = matchPose.Get();
    if (!ring) return;
    if (show) ring->Show();
    else ring->Hide();
}

void Calibration::StartCalibration(std::function<void()> isOver) {
    engine::Screen::set_sleepTimeout(engine::SleepTimeout::NeverSleep);
    if (auto* overlay = CalibrationParent.Get()) overlay->SetActive(true);
    startCalibration = true;
    ExitCalibration = std::move(isOver);
    GameBPM::SetGameCalibrateresultEvent();
}

void Calibration::StopCalibration(std::function<void()>) {
    // GameCalibrateresult takes no arguments, so the result, reason and time are set before the
    // call. The stored ExitCalibration is not run on this path.
    GameBPM::ifSuccess = false;
    GameBPM::failReason = "用户主动退出标定";
    GameBPM::calibrateTime = std::floor(_duration);
    GameBPM::GameCalibrateresult();
    if (auto* overlay = CalibrationParent.Get()) overlay->SetActive(false);
    startCalibration = false;
}

void Calibration::LateUpdate() {
    auto* check = checkHumanSize.Get();
    // With no size check attached the status counts as too far, so the hold can't progress.
    const int status = check ? check->CheckIsGoodPosition() : 2;
    if (startCalibration) {
        // Tested before this frame's time is added, so the ring is drawn full once before the end.
        // With frames of 0.5 s, six good frames bring nowTime to 3 and the seventh completes.
        if (status == 1 && nowTime >= CalibrationTime) {
            nowTime = 0;
            Complete();
        } else if (status == 1) {
            ShowBox(true, {1, 1, 1, 1});
            if (UpdateCalibration) UpdateCalibration();
            ShowRing(true);
            nowTime += FrameTime();
            if (auto* ring = matchPose.Get()) ring->SetProseprogress(nowTime, CalibrationTime);
        } else {
            ShowBox(true, {1, 0, 0, 1});
            // A single frame at a wrong distance throws away the whole hold.
            nowTime = 0;
            ShowRing(false);
        }
    }
    // Outside the running check, so the prompt follows the distance even when no calibration is
    // active.
    if (auto* prompt = promptText.Get()) {
        const std::string& key = status == 0 ? reminderTooNear : status == 1 ? reminderPerfectDistance : reminderTooFar;
        prompt->set_text(GameEntry::GetLocalText(key));
    }
    _duration += FrameTime();
}

void Calibration::Complete() {
    ShowRing(false);
    // The action is this calibration's only: a later one brings its own.
    // It runs once the calibration has ended, so it may start another.
    auto action = std::move(ExitCalibration);
    // A moved-from std::function has an unspecified value, so it is emptied explicitly.
    ExitCalibration = nullptr;
    ShowBox(false);
    if (auto* overlay = CalibrationParent.Get()) overlay->SetActive(false);
    startCalibration = false;
    ifSuccess = true;
    GameBPM::ifSuccess = true;
    GameBPM::failReason = "已成功进入游戏";
    GameBPM::calibrateTime = std::floor(_duration);
    GameBPM::GameCalibrateresult();
    _duration = 0;
    if (action) action();
}
