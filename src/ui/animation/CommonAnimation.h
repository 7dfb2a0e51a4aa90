#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Routine.h"

// Keyframe animation of up to seven properties of its object (position,
// rotation, scale, colour, alpha, size, image fill). Each enabled kind walks
// its own keyframe list, interpolating linearly, in its own routine; the
// list's duration is shared evenly among its segments. Values come from the
// page templates; code starts, pauses, stops and clears.
class CommonAnimation : public engine::Component {
public:
    enum class AnimationType { Point = 1, Angle = 2, Scale = 3, Color = 4, Alpha = 5, Size = 6, FillAmount = 7 };
    enum class CASpace { TransformSelf = 0, TransformWorld = 1, RectTransformSelf = 2 };
    enum class DisappearType { Destroy = 0, Disable = 1 };
    using Action = std::function<void()>;

    bool point = false;
    bool angle = false;
    bool scale = false;
    bool color = false;
    bool alpha = false;
    bool size = false;
    bool fillAmount = false;

    Action pointEndAction;
    Action angleEndAction;
    Action scaleEndAction;
    Action colorEndAction;
    Action alphaEndAction;
    Action sizeEndAction;
    Action fillAmountEndAction;
    Action lastEndAction;

    std::vector<engine::Vec3> pointList;
    std::vector<engine::Vec3> angleList;
    std::vector<engine::Vec3> scaleList;
    std::vector<engine::Color> colorList;
    std::vector<float> alphaList;
    std::vector<engine::Vec2> sizeList;
    std::vector<float> fillAmountList;

    float pointDelayTime = 0;
    float angleDelayTime = 0;
    float scaleDelayTime = 0;
    float colorDelayTime = 0;
    float alphaDelayTime = 0;
    float sizeDelayTime = 0;
    float fillAmountDelayTime = 0;

    float pointTime = 1;
    float angleTime = 1;
    float scaleTime = 1;
    float colorTime = 1;
    float alphaTime = 1;
    float sizeTime = 1;
    float fillAmountTime = 1;

    CASpace caSpace = CASpace::TransformSelf;
    bool isLoop = false;
    bool isPingPong = false;
    bool isFoward = true;
    bool isAutoPlay = false;
    bool isBackInit = false;
    bool isDisappear = false;
    bool isPause = false;
    bool isStop = false;
    DisappearType disType = DisappearType::Destroy;
    int animationNum = 0;
    int currentFisishNum = 0;

    // Resets every enabled kind to its start keyframe.
    void Init();
    // Resets one kind to its start keyframe (first, or last when playing
    // backwards) and lowers the pause and stop flags.
    void Init(AnimationType type);

    // Starts every enabled, playable kind; the routines of an earlier play
    // are stopped first.
    void Play();
    void PlayPoint();
    void PlayAngle();
    void PlayScale();
    void PlayColor();
    void PlayAlpha();
    void PlaySize();
    void PlayFillAmount();

    // Every running kind resets itself and ends at its next frame check.
    void Stop();
    void Pause() { isPause = true; }
    void Continue() { isPause = false; }
    void Clear();

    // More than two keyframes, or exactly two that differ.
    static bool IsPlayable(const std::vector<engine::Vec3>& list);
    static bool IsPlayable(const std::vector<engine::Vec2>& list);
    static bool IsPlayable(const std::vector<engine::Color>& list);
    static bool IsPlayable(const std::vector<float>& list);

    // Routines of the current play still running.
    int RunningCount() const;

    // Copies the settings and keyframes (not the play state), for copies
    // of objects built without a template.
    std::unique_ptr<engine::Component> Clone() const override;

    void OnEnable() override;
    void OnDisable() override;

private:
    static constexpr AnimationType kOrder[] = {AnimationType::Point, AnimationType::Angle, AnimationType::Scale,
                                               AnimationType::Color, AnimationType::Alpha, AnimationType::Size,
                                               AnimationType::FillAmount};
    bool Enabled(AnimationType type) const;
    bool Playable(AnimationType type) const;
    int Count(AnimationType type) const;
    float DelayOf(AnimationType type) const;
    float TimeOf(AnimationType type) const;
    const Action& EndActionOf(AnimationType type) const;
    // Writes keyframe a + (b - a) * t of the kind's list; false when the
    // list no longer holds the segment.
    bool Apply(AnimationType type, int segment, float t);
    void SetValue(AnimationType type, int index);
    void BeginPlay();
    void StartKind(AnimationType type);
    void StopRunning();
    engine::Routine PlayRoutine(AnimationType type, float delay, float duration, std::uint64_t stopSerial);

    std::vector<engine::RoutineHandle> running_;
    std::uint64_t stopSerial_ = 0;
};
