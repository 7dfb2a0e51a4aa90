#include "games/shell/GamePose.h"

#include <memory>

#include "backend/cache/GlobalCoroutine.h"
#include "engine/canvas/Screen.h"
#include "engine/core/App.h"
#include "engine/core/Log.h"
#include "framework/DataNodeComponent.h"
#include "framework/Variable.h"
#include "services/analytics/GameBPM.h"
#include "shell/GameEntry.h"
#include "shell/MorvexaConfig.h"

std::string CurrentGameScene() {
    auto* node = GameEntry::DataNode.Get();
    auto* var = node ? node->GetData<fw::VarString>(DataNodeKeys::CurrentGameScene) : nullptr;
    return var ? var->Value : std::string();
}

void GamePoseSetting::Awake() {
    InputHelper::RectTransform = PoseRectTransform;
    InputHelper::EPosePoints = EPosePoints;
}

void GamePoseSetting::Start() { InputHelper::StartTrack(); }

void GamePoseSetting::OnDisable() {
    // The end screen may have stopped it already.
    if (InputHelper::IsTracking) InputHelper::StopTrack();
}

void GamePoseControl::Start() {
    if (wired_) return;
    wired_ = true;
    engine::Weak<GamePoseControl> self(this);
    if (auto* m = MatchPoseReplay.Get())
        m->OnEndMatchEvent.Subscribe([self](bool ok) {
            if (ok && self.Get()) self->Replay();
        });
    if (auto* m = MatchPoseBack.Get())
        m->OnEndMatchEvent.Subscribe([self](bool ok) {
            if (ok && self.Get()) self->Back();
        });
    if (auto* b = replayButton.Get())
        b->onClick.AddListener([self] {
            if (self.Get()) self->Replay();
        });
    if (auto* b = backButton.Get())
        b->onClick.AddListener([self] {
            if (self.Get()) self->Back();
        });
}

void GamePoseControl::Update() {
    const auto pose = InputHelper::PhotoSSI;
    if (!pose) {
        // Every frame until the first pose: Debug only.
        engine::Log::Debug("end screen: no pose captured yet", "games");
        return;
    }
    if (auto* m = MatchPoseReplay.Get()) m->SetMatchFrame(pose);
    if (auto* m = MatchPoseBack.Get()) m->SetMatchFrame(pose);
    if (auto* bones = DrawBonesTipsUGUI.Get()) bones->Draw(pose->keypoints, false, true);
}

namespace {
// Unloads the game scene, waits for it and one more frame, then hands over:
// on the app-wide host, as the end screen goes with the scene.
engine::Routine UnloadThen(std::string scene, std::function<void()> then) {
    auto done = std::make_shared<bool>(false);
    auto* app = engine::App::Current();
    if (app && !scene.empty() && app->Scenes().GetSceneByName(scene)) {
        // Loaded alone (the stand-alone menu path) the scene cannot go:
        // the last scene is never unloaded, and waiting would hang here.
        if (app->Scenes().LoadedScenes().size() > 1) app->Scenes().UnloadScene(scene, [done] { *done = true; });
        else {
            engine::Log::Warning("game scene " + scene + " is the only one loaded; it stays", "games");
            *done = true;
        }
    } else {
        *done = true;
    }
    // A plain pointer in the awaited lambda: GCC 12 destroys a copied
    // shared_ptr of a co_await temporary twice.
    const bool* flag = done.get();
    co_await engine::WaitUntil([flag] { return *flag; });
    co_await engine::WaitFrame();
    then();
}

void RunOnHost(std::string scene, std::function<void()> then) {
    if (auto* host = GlobalCoroutine::Instance()) host->StartCoroutine(UnloadThen(std::move(scene), std::move(then)));
}
}  // namespace

void GamePoseControl::Back() {
    if (InputHelper::IsTracking) InputHelper::StopTrack();
    std::string scene = CurrentGameScene();
    engine::Screen::set_orientation(engine::ScreenOrientation::Portrait);
    RunOnHost(scene, [] {
        engine::Log::Info("关闭游戏", "games");
        if (GameSceneHost::Back) GameSceneHost::Back();
        else engine::Log::Warning("end screen: no game page to go back to", "games");
    });
}

void GamePoseControl::Replay() {
    if (InputHelper::IsTracking) InputHelper::StopTrack();
    std::string scene = CurrentGameScene();
    RunOnHost(scene, [] {
        if (GameSceneHost::InitScene) GameSceneHost::InitScene();
        else engine::Log::Warning("end screen: no game page to load the game again", "games");
    });
    GameBPM::StartGame();
}

void GamePoseControl::BMPStartGame() { GameBPM::StartGame(); }
