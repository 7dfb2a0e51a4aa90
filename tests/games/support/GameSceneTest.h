#pragma once

// A game scene loaded on the headless app, with silent sounds, a fixed
// player and clock, no camera, and scripted wrists.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioOutput.h"
#include "engine/canvas/EventSystem.h"
#include "engine/core/GameObject.h"
#include "games/audio/GameSounds.h"
#include "games/shell/SaveHelper.h"
#include "games/shell/UserNameManager.h"
#include "pose/pointer/InputHelper.h"
#include "pose/pointer/PoseAccess.h"
#include "support/HeadlessApp.h"

namespace games_test {

inline constexpr engine::AudioFormat kFormat{48000, engine::SpeakerMode::Stereo};

class GameSceneTest : public ::testing::Test {
protected:
    // Loads the scene `name` built by `build` on top of the app.
    void LoadGame(const std::string& name, std::function<void()> build) {
        PoseAccess::InitOverride = [](bool) {};
        PoseAccess::GetPoseOverride = [](float) { return true; };
        PoseAccess::CloseCameraOverride = [] {};
        engine::Audio::Start(host.app(), engine::Audio::Options{true, kFormat});
        GameSounds::Override = [](const std::string& path) {
            std::vector<float> silence(4800 * 2, 0.0f);
            return std::make_shared<engine::AudioClip>(path.substr(path.find_last_of('/') + 1), kFormat,
                                                       std::move(silence));
        };
        UserNameManager::NameSource = [] { return std::string("Ann"); };
        GameTicks::Now = [] { return std::int64_t{638'000'000'000'000'000}; };
        host.app().Scenes().Register(name, [build](engine::Scene&) {
            if (!engine::EventSystem::current())
                engine::GameObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
            build();
        });
        PointAt({});
        host.app().Scenes().LoadScene(name, engine::LoadSceneMode::Additive);
        host.Step();
        host.Step();
        canvasName_ = name + "Canvas";
    }
    void TearDown() override {
        if (InputHelper::IsTracking) InputHelper::StopTrack();
        InputHelper::LandmarkList.reset();
        GameSounds::Override = nullptr;
        UserNameManager::NameSource = nullptr;
        GameTicks::Now = nullptr;
        PoseAccess::ResetOverrides();
        engine::Audio::Stop();
    }

    // The wrists at these screen points (the rest stay off screen); none:
    // both off screen.
    static void PointAt(const std::vector<engine::Vec2>& points) {
        Morvexa::LandmarkList list(33);
        for (auto& l : list) l.x = l.y = -5;
        auto* rect = InputHelper::RectTransform.Get();
        const int wrists[] = {15, 16};
        for (size_t i = 0; i < points.size() && i < 2 && rect; ++i) {
            engine::Vec2 local{};
            engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(*rect, points[i], local);
            const auto r = rect->rect();
            list[wrists[i]].x = 1 - (local.x - r.x) / r.width;  // the picture is mirrored
            list[wrists[i]].y = 1 - (local.y - r.y) / r.height;
        }
        InputHelper::LandmarkList = list;
    }
    // A child of the game's canvas, shown or hidden.
    engine::GameObject* Panel(const std::string& path) const {
        auto* canvas = engine::GameObject::Find(canvasName_);
        return canvas ? canvas->FindChild(path) : nullptr;
    }

    testing_support::HeadlessApp host;

private:
    std::string canvasName_;
};

}  // namespace games_test
