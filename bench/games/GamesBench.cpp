// One frame of each built scene game at 1280 x 720 in full play: the body
// points read from a pose, the touch or lighting tests, the clocks and the
// panels (the game's logic), and the same frame with the software render.

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioOutput.h"
#include "engine/canvas/EventSystem.h"
#include "engine/canvas/Screen.h"
#include "engine/core/GameObject.h"
#include "engine/render/Offscreen.h"
#include "games/audio/GameSounds.h"
#include "games/mole/MoleGame.h"
#include "games/mole/MoleScene.h"
#include "games/shell/SaveHelper.h"
#include "games/shell/UserNameManager.h"
#include "games/torch/TorchGame.h"
#include "games/torch/TorchScene.h"
#include "pose/pointer/InputHelper.h"
#include "pose/pointer/PoseAccess.h"
#include "support/HeadlessApp.h"

namespace {

constexpr engine::AudioFormat kFormat{48000, engine::SpeakerMode::Stereo};

// A game scene past its countdown, both wrists on screen.
struct GameHost {
    testing_support::HeadlessApp host;

    // The overrides for pose, sound and user name go in before the scene is loaded, so the scene's
    // own start-up already meets them. The body points are set last, after 4.2 s of running, so no
    // pose from here is present during the countdown.
    GameHost(const std::string& scene, const std::function<void()>& build) {
        engine::Screen::SetResolution(1280, 720);
        PoseAccess::InitOverride = [](bool) {};
        PoseAccess::GetPoseOverride = [](float) { return true; };
        PoseAccess::CloseCameraOverride = [] {};
        engine::Audio::Start(host.app(), engine::Audio::Options{true, kFormat});
        GameSounds::Override = [](const std::string& path) {
            // The clip is named after the part behind the last slash; without a slash, npos + 1
            // wraps to 0 and the whole path is kept. Its 4800 * 2 zero samples are 4800 stereo
            // frames, or 0.1 s of silence at 48000 Hz.
            return std::make_shared<engine::AudioClip>(path.substr(path.find_last_of('/') + 1), kFormat,
                                                       std::vector<float>(4800 * 2, 0.0f));
        };
        UserNameManager::NameSource = [] { return std::string("Bench"); };
        // The builder is captured by copy, so the registered scene does not depend on the
        // constructor's parameter.
        host.app().Scenes().Register(scene, [build](engine::Scene&) {
            // Creates an event system only when none is current, so the scene does not end up with
            // a second one.
            if (!engine::EventSystem::current())
                engine::GameObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
            build();
        });
        host.app().Scenes().LoadScene(scene, engine::LoadSceneMode::Additive);
        host.RunFor(4.2);
        Morvexa::LandmarkList pose(33);
        // All 33 points start in the middle at 0.5, then points 15 and 16 move apart to x = 0.3
        // and x = 0.7.
        for (auto& l : pose) l.x = l.y = 0.5f;
        pose[15].x = 0.3f;
        pose[16].x = 0.7f;
        InputHelper::LandmarkList = pose;
    }
    // Tracking stops while the pose overrides are still installed, and the overrides go after
    // that. The host is a member, so it is destroyed only once this body has finished.
    ~GameHost() {
        if (InputHelper::IsTracking) InputHelper::StopTrack();
        InputHelper::LandmarkList.reset();
        GameSounds::Override = nullptr;
        UserNameManager::NameSource = nullptr;
        PoseAccess::ResetOverrides();
        engine::Audio::Stop();
    }
};

// Keeps the game in its busiest stretch: four holes up (61 s played).
void HoldMole() {
    // A null instance is passed over, so the call does no harm before the manager exists or after
    // it is gone.
    if (auto* m = MoleGameManager::Instance.Get()) m->curLastTime = 50;
}
void HoldTorch() {
    if (auto* m = TorchManager::Instance.Get()) m->curLastTime = 30;
}

// The host is built anew for each call, outside the loop. The library chooses the number of
// passes, so hold resets the game's clock before every step; without it a long run would play the
// round to its end. The renderer is built in both modes and used only when render is true.
void RunFrames(benchmark::State& state, const std::string& scene, const std::function<void()>& build,
               const std::function<void()>& hold, bool render) {
    GameHost game(scene, build);
    engine::OffscreenRenderer renderer(1280, 720);
    for (auto _ : state) {
        hold();
        game.host.Step(1.0f / 60.0f);
        if (render) renderer.Render(engine::Color::Black());
    }
}

void BuildMole() {
    RegisterMoleTemplates();
    BuildMoleScene();
}
void BuildTorch() {
    RegisterTorchTemplates();
    BuildTorchScene();
}

// The logic and frame variants differ only in the render flag, so subtracting one result from the
// other gives the render's share.
void BM_MoleLogic(benchmark::State& s) { RunFrames(s, "Mole", BuildMole, HoldMole, false); }
void BM_MoleFrame(benchmark::State& s) { RunFrames(s, "Mole", BuildMole, HoldMole, true); }
void BM_TorchLogic(benchmark::State& s) { RunFrames(s, "Torch", BuildTorch, HoldTorch, false); }
void BM_TorchFrame(benchmark::State& s) { RunFrames(s, "Torch", BuildTorch, HoldTorch, true); }

BENCHMARK(BM_MoleLogic)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MoleFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TorchLogic)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TorchFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
