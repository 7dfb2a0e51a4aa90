#pragma once

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/animator/Animation.h"
#include "engine/canvas/Image.h"
#include "engine/canvas/RectTransform.h"
#include "engine/canvas/Text.h"
#include "engine/core/Component.h"
#include "engine/core/MulticastEvent.h"
#include "engine/core/Routine.h"
#include "games/shell/InventoryPool.h"
#include "games/shell/SaveHelper.h"
#include "games/shell/ScorePromptText.h"
#include "games/shell/SummaryPanel.h"
#include "pose/workout/MatchPoseProgress.h"

// The burning torch a hand carries; its flame tip lights torches.
class HandTorch : public engine::Component {
public:
    engine::Weak<engine::RectTransform> firePoint;
    void Awake() override;
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<HandTorch>(); }
};

// One torch of the scene: slides in unlit, burns down for 4 s, flashes in
// its last second, and is lit by a hand's flame or missed.
class Torch : public engine::Component {
public:
    engine::Weak<engine::RectTransform> PromptPoint;
    engine::Weak<engine::GameObject> fireFX;
    float minHeight = 0;
    float maxHeight = 0;
    engine::Weak<engine::Animation> flashAnimation;
    float showedX = 0;
    bool inactive = true;
    bool fired = false;
    bool doHiding = false;
    bool isFlashing = false;
    float timer = 0;

    bool Active() const { return !inactive; }
    engine::RectTransform* RectTrans() const { return dynamic_cast<engine::RectTransform*>(gameObject()->transform()); }
    // In play: shown, neither lit nor leaving.
    bool InPlay() const { return !inactive && !doHiding && !fired; }

    void Awake() override;
    void Update() override;
    void Show();
    void Fire();

private:
    void Missed();
    engine::Routine SlideOut();
    engine::RoutineHandle slide_;
};

// The game: a 4 s countdown, 60 s of torches, then the summary.
class TorchManager : public engine::Component {
public:
    static inline const std::string START_PANEL = "StartPanel";
    static inline const std::string GAME_PANEL = "GamePanel";
    static inline const std::string SUMMARY_PANEL = "SummaryPanel";
    static constexpr int TimeDown = 3;
    static constexpr int GameTotalTime = 60;
    static constexpr float TourShowTime = 4;
    static constexpr int MaxTourScore = 10;
    static constexpr int MinTourScore = 1;
    static constexpr int PoolSize = 64;
    // Distance in view units within which a flame tip lights a torch.
    static constexpr float LightDistance = 10;

    static inline engine::Weak<TorchManager> Instance;
    // Torch heights; tests seed it.
    static inline std::mt19937 Random{20260102u};

    engine::Weak<engine::GameObject> canvas;
    std::vector<engine::Weak<engine::GameObject>> panels;
    std::vector<engine::Weak<Torch>> torches;
    engine::Weak<engine::Text> GameTime;

    MulticastEvent<int> TimeDownEvent;
    MulticastEvent<> GameStart;
    MulticastEvent<int> GameTimeUpdated;
    MulticastEvent<int> UpLevel;
    MulticastEvent<> DownLevel;
    MulticastEvent<Torch*, int> FireTorch;
    MulticastEvent<> GameOver;

    int curPlayedTime = 0;
    int curLastTime = GameTotalTime;
    float gameTimer = 0;
    bool gameStarted = false;
    int level = 1;
    float experience = 0;
    std::vector<int> historyScores;
    TorchGamePlayer player;
    int torchIndex = 0;
    int Leve1ScoreNumber = 0, Leve2ScoreNumber = 0, Leve3ScoreNumber = 0, Leve4ScoreNumber = 0;

    int Score() const { return player.Score; }
    int CurLastTime() const { return curLastTime; }
    int Level() const { return level; }
    float Experience() const { return experience; }
    TorchGamePlayer& Player() { return player; }
    bool IsOver() const { return over_; }

    // The points of a torch lit with `remaining` seconds left: 1 to 10.
    static int TorchPoints(float remaining);

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    void ShowPanel(const std::string& name);
    void ScoreTorch(Torch* torch, float remaining);
    void MissTorch();
    void NextTorch();
    // Lights the torches in play that the flame tip (a screen point) is on.
    void TestLighting(engine::Vec2 flameTip);
    HandTorch* GetHandTorch();
    ScorePromptText* GetScorePrompt();

private:
    engine::Routine Countdown();
    std::unique_ptr<InventoryPool<HandTorch>> handFXPool_;
    std::unique_ptr<InventoryPool<ScorePromptText>> scorePromptPool_;
    bool over_ = false;
};

namespace TorchGame {

class GamePanel : public engine::Component {
public:
    engine::Weak<engine::Text> scoreText;
    engine::Weak<engine::Text> gameTimeText;
    engine::Weak<engine::Text> levelText;
    engine::Weak<engine::Text> timeDownText;
    engine::Weak<engine::Image> levelSlider;
    engine::Weak<engine::GameObject> timeDownUI;
    engine::Weak<engine::Image> timeBorderImg;
    engine::Color timeBorderSprite;  // the time frame's warning look
    std::vector<engine::Weak<HandTorch>> handFX;
    engine::Weak<MatchPoseProgress> matchPoseProgress;
    engine::Weak<engine::RectTransform> selfRectTrans;

    static constexpr float Tilt = 30;
    static constexpr float HoldSeconds = 3;

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    void ShowLevel();
    void Prompt(engine::Vec2 screenPoint, int points);
    void ReleaseHandFX();
    engine::Routine Finish();
    std::vector<int> tokens_;
};

class SummaryPanel : public SummaryPanelBase {
public:
    engine::Weak<engine::Text> Leve1ScoreNumberText, Leve2ScoreNumberText, Leve3ScoreNumberText, Leve4ScoreNumberText;
    void OnEnable() override;

protected:
    std::string RunScoreText() override;
    std::vector<Row> AppendSortAndSave() override;
};

}  // namespace TorchGame
