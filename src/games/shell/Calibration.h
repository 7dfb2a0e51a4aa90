#pragma once

#include <functional>
#include <string>

#include "engine/canvas/Image.h"
#include "engine/canvas/Text.h"
#include "engine/core/Component.h"
#include "pose/workout/MatchPoseProgress.h"

// The body-size check: every frame, the length between the tracked head and
// middle hip classifies the player's distance: 0 too near, 1 good, 2 too far.
class CheckHumanSize : public engine::Component {
public:
    static constexpr float minHumanBodyLength = 0.6f;
    static constexpr float maxHumanBodyLength = 1.35f;
    static inline float humanBodyLength = 0;
    static inline float humanScaledSize = 1;

    int nowCalibrationStatus = 2;
    std::function<void(int)> calibrationAction;

    // The status of a body length: good from 0.6 to 1.35 inclusive.
    static int StatusFor(float length);
    static float ScaledSizeFor(float length);
    int CheckIsGoodPosition() const { return StatusFor(humanBodyLength); }

    void Update() override;
};

// The game calibration: a box, a prompt and a 3 s progress ring; it hands
// over to the game once the player has stood well for 3 s without a break.
class Calibration : public engine::Component {
public:
    static inline engine::Weak<Calibration> ins;
    static constexpr float CalibrationTime = 3;
    static inline const std::string reminderTooNear = "Please step back and enter the box";
    static inline const std::string reminderPerfectDistance = "Read-GO";
    static inline const std::string reminderTooFar = "Too far back";

    engine::Weak<engine::GameObject> CalibrationParent;
    engine::Weak<engine::Image> calibrationBox;
    engine::Weak<engine::Text> promptText;
    engine::Weak<MatchPoseProgress> matchPose;
    engine::Weak<CheckHumanSize> checkHumanSize;

    bool startCalibration = false;
    float nowTime = 0;
    bool ifSuccess = false;
    std::function<void()> UpdateCalibration;
    std::function<void()> ExitCalibration;

    float duration() const { return _duration; }

    void StartCalibration(std::function<void()> isOver);
    void StopCalibration(std::function<void()> isOver = nullptr);

    void Awake() override;
    void Start() override;
    // After the updates, so it reads this frame's body size.
    void LateUpdate() override;
    void OnDestroy() override;

private:
    void Complete();
    void ShowBox(bool show, engine::Color color = {1, 1, 1, 1});
    void ShowRing(bool show);
    float _duration = 0;
};
