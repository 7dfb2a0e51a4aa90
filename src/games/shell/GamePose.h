#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/canvas/Button.h"
#include "engine/canvas/RectTransform.h"
#include "engine/core/Component.h"
#include "pose/overlay/DrawBonesUGUI.h"
#include "pose/pointer/InputHelper.h"
#include "pose/workout/MatchPose.h"

// What the end screen asks of the page hosting a scene game (the mask page
// of the games hub). Unset (the stand-alone "Menu" path has no such page),
// the end screen logs that there is none.
struct GameSceneHost {
    // Closes the host page, showing the game's detail page again.
    static inline std::function<void()> Back;
    // Loads the game's scene again.
    static inline std::function<void()> InitScene;
};

// The scene name under "CurrentGameScene", "" when none was written.
std::string CurrentGameScene();

// One per game scene: tells the pose pointer which rectangle shows the
// camera picture and which body points point, and tracks the pose while
// the behaviour is on.
class GamePoseSetting : public engine::Component {
public:
    engine::Weak<engine::RectTransform> PoseRectTransform;
    std::vector<EPosePoint> EPosePoints;

    void Awake() override;
    void Start() override;
    void OnDisable() override;
};

// The hands-free end screen of a scene game: a held replay or back pose
// (or the buttons) unloads the game scene and then reloads it or goes back
// to the hub.
class GamePoseControl : public engine::Component {
public:
    engine::Weak<MatchPose> MatchPoseReplay;
    engine::Weak<MatchPose> MatchPoseBack;
    engine::Weak<Morvexa::DrawBonesTipsUGUI> DrawBonesTipsUGUI;
    engine::Weak<engine::Button> replayButton;
    engine::Weak<engine::Button> backButton;

    void Start() override;
    void Update() override;

    void Back();
    void Replay();
    void BMPStartGame();

private:
    bool wired_ = false;
};
