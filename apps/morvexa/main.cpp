// The app. For now it boots the engine and the framework, runs a first scene
// whose procedure says what it does, and quits after a few seconds.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/io/PlayerPrefs.h"
#include "framework/BaseComponent.h"
#include "framework/Framework.h"
#include "framework/ProcedureComponent.h"

namespace {

struct BootProcedure : fw::ProcedureBase {
    float reported = 0;
    void OnEnter(fw::ProcedureOwner&) override {
        engine::Log::Info("engine and framework are up; the first scene is running");
    }
    void OnUpdate(fw::ProcedureOwner& owner, float, float) override {
        if (owner.CurrentStateTime() - reported >= 1.0f) {
            reported = owner.CurrentStateTime();
            engine::Log::Info("first scene running for " + std::to_string(static_cast<int>(reported)) + " s");
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    double seconds = 3;
    bool headless = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--seconds" && i + 1 < argc) seconds = std::atof(argv[++i]);
        else if (arg == "--headless") headless = true;
        else if (arg == "--help") {
            std::puts("usage: morvexa [--headless] [--seconds N]");
            return 0;
        }
    }
    engine::App app(headless ? engine::App::ClockMode::Virtual : engine::App::ClockMode::Wall);
    app.Scenes().Register("Start", [](engine::Scene&) {
        auto* procedures = fw::FindFrameworkComponent<fw::ProcedureComponent>(fw::BuildFramework());
        procedures->AddProcedure<BootProcedure>();
        procedures->SetEntrance<BootProcedure>();
    });
    app.Scenes().LoadScene("Start");
    if (headless) {
        app.RunFor(seconds);
    } else {
        auto* quitter = engine::GameObject::Create("Quit Timer");
        engine::GameObject::DontDestroyOnLoad(quitter);
        struct Timer : engine::Component {};
        auto* t = quitter->AddComponent<Timer>();
        t->StartCoroutine([](double s, engine::App* a) -> engine::Routine {
            co_await engine::WaitSecondsRealtime(s);
            a->Quit();
        }(seconds, &app));
        app.Run();
    }
    if (auto* base = fw::Registry::Get<fw::BaseComponent>()) base->Shutdown(fw::ShutdownType::None);
    app.Quit();
    engine::PlayerPrefs::Save();
    engine::Log::Info("bye");
    return 0;
}
