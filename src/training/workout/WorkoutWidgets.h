#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "engine/canvas/EventInterfaces.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

class MatchPoseBase;
namespace engine {
class CanvasGroup;
class Image;
class Text;
}  // namespace engine

enum class FeedbackLevel { Miss = 0, Good = 1, Great = 2, Excellent = 3 };

// One feedback pop: it rises to height 269 while fading in over 0.7 s
// (out-quart), then vanishes at once and returns to its place.
class ScoreAnimationItem : public engine::Component {
public:
    static constexpr float Duration = 0.7f;
    static constexpr float TopHeight = 269.0f;

    engine::Image* ScoreImage = nullptr;
    engine::Text* ScoreText = nullptr;     // optional
    engine::Text* ScoreTmpText = nullptr;  // optional, rich text
    engine::CanvasGroup* Group = nullptr;  // alpha 0 until a pop

    void Start() override;
    void Update() override;
    void ShowScore();
    // "X" and the count from 2 on; the texts are hidden below that.
    void ShowScore(int count);
    bool playing() const { return elapsed_ >= 0; }

private:
    void Finish();

    engine::Vec3 startPosition_{};
    bool started_ = false;
    float elapsed_ = -1;  // negative while idle
};

// Turns each finished unit's score into a Miss, Good, Great or Excellent pop,
// counting Excellent streaks.
class ScoreAnimation : public engine::Component {
public:
    ScoreAnimationItem* Miss = nullptr;
    ScoreAnimationItem* Good = nullptr;
    ScoreAnimationItem* Great = nullptr;
    ScoreAnimationItem* Excellent = nullptr;

    // Scores above 100 count as 100: at most 50 Miss, up to 60 Good, up to 80
    // Great, above that Excellent.
    static FeedbackLevel LevelOf(float score);
    void SetScore(float score);
    std::optional<FeedbackLevel> lastLevel() const { return lastLevel_; }
    int lastScoreCount() const { return lastScoreCount_; }

private:
    std::optional<FeedbackLevel> lastLevel_;
    int lastScoreCount_ = 0;
};

// Fills one image (or several) with how long the matcher on the same object
// has been held; empties on the end of a hold, lost or successful.
class MatchPoseProgressImage : public engine::Component {
public:
    engine::Image* MatchProgressImage = nullptr;
    void Awake() override;

private:
    engine::Weak<MatchPoseBase> matcher_;
};

class MatchPoseProgressMultipleImage : public engine::Component {
public:
    std::vector<engine::Image*> MatchProgressImage;
    void Awake() override;

private:
    engine::Weak<MatchPoseBase> matcher_;
};

// The belt's live heart rate as a whole number (0 without a belt or reading).
class MotionData : public engine::Component {
public:
    engine::Text* BlueTooth = nullptr;
    void Update() override;
};

// Tells of every press on its object, beside the control there (a touch on
// the workout's resolution list pauses the course before the list opens).
class PointerDownNotice : public engine::Component, public engine::IPointerDownHandler {
public:
    std::function<void()> OnDown;
    void OnPointerDown(engine::PointerEventData&) override {
        if (OnDown) OnDown();
    }
};
