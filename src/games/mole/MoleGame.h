#pragma once

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/animator/Animation.h"
#include "engine/animator/AnimationClip.h"
#include "engine/animator/Animator.h"
#include "engine/canvas/RectTransform.h"
#include "engine/canvas/Text.h"
#include "engine/core/Component.h"
#include "engine/core/MulticastEvent.h"
#include "engine/core/Routine.h"
#include "games/shell/InventoryPool.h"
#include "games/shell/SaveHelper.h"
#include "games/shell/SummaryPanel.h"
#include "pose/workout/MatchPoseProgress.h"

enum class HoleObjType { None = 0, NormalMole = 1, BadMole = 2, Heart = 3 };

class Hole;
class MoleScorePromptText;

// One object of a hole (a mole or a heart), moved by its animator: the
// "Show" and "Hide" triggers, and the notifications its clips send as the
// object comes up ("BeginShowing") and has gone down ("BeginHiding").
class HoleObj : public engine::Component, public engine::AnimationEventReceiver {
public:
    HoleObjType Type = HoleObjType::None;
    engine::Weak<Hole> hole;
    engine::Weak<engine::Animator> animator;

    void Awake() override;
    virtual void Show();
    virtual void Hide();
    virtual void BeginHiding();
    virtual void BeginShowing();
    virtual bool IsShowing() const;
    void OnAnimationEvent(const std::string& function) override;

protected:
    void Trigger(const std::string& name);
    bool InState(const std::string& name) const;
};

class NormalMole : public HoleObj {
public:
    NormalMole() { Type = HoleObjType::NormalMole; }
    void GetHit() { Trigger("Hit"); }
};
class BadMole : public HoleObj {
public:
    BadMole() { Type = HoleObjType::BadMole; }
    void ShowWrong() { Trigger("Wrong"); }
};
class Heart : public HoleObj {
public:
    Heart() { Type = HoleObjType::Heart; }
    void Get() { Trigger("Get"); }
    bool IsHiding() const { return InState("Hiding"); }
};

// One hole of the board: shows one of its objects for a while and tests
// the body points against its hit point.
class Hole : public engine::Component {
public:
    // Straight-line distance, in world units of the main camera's view,
    // within which a body point hits the hole's centre.
    static constexpr float HitDistance = 20;

    std::vector<engine::Weak<HoleObj>> holeObjs;
    engine::Weak<engine::GameObject> hitHoleFX;
    engine::Weak<engine::RectTransform> hitPoint;
    engine::Weak<engine::RectTransform> selfRectTrans;

    HoleObjType CurObjType = HoleObjType::None;
    engine::Weak<HoleObj> curHoleObj;
    bool IsHiding = true;
    bool ReadyShow = false;
    bool IsHiting = false;

    void Awake() override;
    void Show(HoleObjType kind);
    void Hit(engine::Vec2 screenPoint);
    // The hit point's centre in screen pixels.
    engine::Vec2 HitCentre() const;

private:
    engine::Routine DelayHide(engine::Weak<HoleObj> object, float seconds);
    engine::RoutineHandle hideRoutine_;
};

// The floating score of a hit: "+10" or "-10" rising over the hole.
class MoleScorePromptText : public engine::Component {
public:
    engine::Weak<engine::Text> text;
    engine::Weak<engine::RectTransform> rectTrans;
    engine::Weak<engine::Animation> animation;

    void Awake() override;
    void Show(engine::Vec2 anchoredPosition, int score);
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<MoleScorePromptText>(); }

private:
    engine::Routine HideAfter(float seconds);
    engine::RoutineHandle hide_;
};


// The game: a 4 s countdown, then 120 one-second ticks in which holes show
// moles and hearts and the body points hit them.
class MoleGameManager : public engine::Component {
public:
    static inline const std::string START_PANEL = "StartPanel";
    static inline const std::string GAME_PANEL = "GamePanel";
    static inline const std::string SUMMARY_PANEL = "SummaryPanel";
    static constexpr int TimeDown = 3;
    static constexpr int GameTotalTime = 120;
    static constexpr float ShowBadMoleWaitTime = 20.0f;
    static constexpr float MoleShowTime = 3.0f;
    static constexpr float HoleShowObjInterval = 3.0f;
    static constexpr int NormalMoleScore = 10;
    static constexpr int BadMoleScore = -10;
    static constexpr int PoolSize = 64;

    static inline engine::Weak<MoleGameManager> Instance;
    // Draws the free holes and the kinds; tests seed it.
    static inline std::mt19937 Random{20260101u};

    std::vector<engine::Weak<engine::GameObject>> panels;
    std::vector<engine::Weak<Hole>> holes;
    engine::Weak<engine::GameObject> HandFXPrefab;
    engine::Weak<engine::GameObject> canvas;
    engine::Weak<engine::Text> GameTime;

    MulticastEvent<int> TimeDownEvent;
    MulticastEvent<> GameStart;
    MulticastEvent<> OnGetHeart;
    MulticastEvent<> OnLostHeart;
    MulticastEvent<Hole*> OnHitMole;
    MulticastEvent<> GameOver;

    int curPlayedTime = 0;
    int curLastTime = GameTotalTime;
    float gameTimer = 0;
    bool gameStarted = false;
    float holeShowObjTimer = 0;
    int HoleShowingNumberIAtOneTime = 1;
    MoleGamePlayer player1;
    int HitMoleNumber = 0;
    int HitBadMoleNumber = 0;
    int HitHeartNumber = 0;

    int CurLastTime() const { return curLastTime; }
    MoleGamePlayer& Player() { return player1; }
    bool GameStarted() const { return gameStarted; }
    // True from the end of the game on (by time or by the last heart).
    bool IsOver() const { return over_; }

    // The number of holes to keep busy after `playedSeconds`.
    static int TargetShowingCount(int playedSeconds);

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    void StartGame();
    void ShowPanel(const std::string& name);
    void HitNormalMole(Hole* hole);
    void HitBadMole(Hole* hole);
    void GetHeart();
    void AddScore(int n) { player1.Score += n; }
    engine::GameObject* GetHandFX();
    MoleScorePromptText* GetScorePrompt();

private:
    engine::Routine StartRoutine();
    void ShowHoles(float dt);
    void ShowRandomFreeHole(std::vector<Hole*>& free);
    HoleObjType DrawKind();
    void EndGame();

    std::unique_ptr<InventoryPool<>> handFXPool_;
    std::unique_ptr<InventoryPool<MoleScorePromptText>> scorePool_;
    engine::Weak<engine::GameObject> scoreTemplate_;
    std::vector<Hole*> hidingHoles;
    std::vector<HoleObjType> holeObjTypePool;
    bool over_ = false;
};

namespace MoleGame {

// The panel shown while playing: score, time left, countdown, hearts, the
// hand effects over the body points and the floating scores.
class GamePanel : public engine::Component {
public:
    engine::Weak<engine::Text> scoreText;
    engine::Weak<engine::GameObject> timeDownUI;
    engine::Weak<engine::Text> timeDownText;
    engine::Weak<engine::Text> gameTimeText;
    std::vector<engine::Weak<engine::GameObject>> hearts;
    std::vector<engine::Weak<engine::GameObject>> handFX;
    engine::Weak<engine::RectTransform> selfRectTrans;
    engine::Weak<MatchPoseProgress> matchPoseProgress;

    static constexpr float HoldSeconds = 3;
    static constexpr float HeartFlySeconds = 0.5f;

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    void EnsureHandFX(size_t count);
    void ReleaseHandFX();
    engine::Routine ShowHearts();
    engine::Routine Finish();
    void ShowSummary();
    std::vector<int> tokens_;
};

class StartPanel : public engine::Component {
public:
    engine::Weak<engine::Component> player1Btn;
    engine::Weak<engine::Component> player2Btn;
};

// The summary: the shared leaderboard and the run's three counts.
class SummaryPanel : public SummaryPanelBase {
public:
    engine::Weak<engine::Text> HitMoleNumberText;
    engine::Weak<engine::Text> HitBadMoleNumberText;
    engine::Weak<engine::Text> HitHeartNumberText;

    void OnEnable() override;

protected:
    std::string RunScoreText() override;
    std::vector<Row> AppendSortAndSave() override;
};

}  // namespace MoleGame
