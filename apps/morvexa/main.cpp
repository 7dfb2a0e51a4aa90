// The app: the start screen, then the login scene, then the main scene, in a
// window or headless.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "battle/room/AgoraEngineComponent.h"
#include "devtests/DevScenes.h"
#include "engine/audio/AudioOutput.h"
#include "engine/core/App.h"
#include "engine/core/Camera.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/StopSignals.h"
#include "engine/io/DataFolder.h"
#include "engine/io/PlayerPrefs.h"
#include "engine/render/Offscreen.h"
#include "engine/render/Window.h"
#include "framework/UIFormLogic.h"
#include "framework/BaseComponent.h"
#include "platform/deeplink/SingleInstanceLinks.h"
#include "platform/webview/webkit/WebKitWebViews.h"
#include "pose/capture/DetectorChoice.h"
#include "services/bluetooth/BluetoothCentralFactory.h"
#include "shell/GameEntry.h"
#include "shell/MorvexaUIComponent.h"
#include "shell/startup/AppStartup.h"

namespace {

void Usage() {
    std::puts(
        "usage: morvexa [--headless] [--seconds N] [--ble=bluez|sim|none] [--ble-sim=FILE] [--detector=auto|model|replay]\n"
        "               [--pose-threads N] [--game-menu] [--dev-scene NAME|list] [--dev-panels LIST] [morvexa:LINK]\n"
        "  --dev-scene NAME  a developer scene instead of the app (list: their names)\n"
        "  --dev-panels LIST  room test panels on top of the pages (RTMTest,RTCTest)\n"
        "  --rtm-app-id ID, --rtm-token TOKEN  the messaging sample's login ($MORVEXA_RTM_APP_ID, $MORVEXA_RTM_TOKEN)\n"
        "  --headless   run without a window\n"
        "  --game-menu  the motion games alone: a menu of hover buttons, without signing in\n"
        "  --seconds N  stop after N seconds (default: run until the window closes; headless 10)\n"
        "  --screenshots DIR  headless: a PNG of each page reached (default: <data folder>/screenshots)\n"
        "  --detector=KIND  the pose detector: the models (with a camera or $MORVEXA_CAMERA_VIDEO, the default),\n"
        "               or the replayed sample track (without a camera, or when the models are missing)\n"
        "  --pose-threads N  inference threads of the pose models (default 4)\n"
        "The server addresses come from $MORVEXA_SERVER_ADDRESS_FILE (written by morvexa-servers),\n"
        "else assets/config/server_address.json.");
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = -1;
    bool headless = false;
    bool gameMenu = false;
    std::filesystem::path shots;
    Morvexa::DetectorKind detectorKind = Morvexa::DetectorKind::Auto;
    int poseThreads = 4;
    std::string devScene, devPanels;
    devtests::DevOptions devOptions;
    std::vector<std::string> args(argv + 1, argv + argc);
    for (size_t i = 0; i < args.size(); ++i) {
        std::string_view arg = args[i];
        if (arg == "--seconds" && i + 1 < args.size()) seconds = std::atof(args[++i].c_str());
        else if (arg == "--headless") headless = true;
        else if (arg == "--game-menu") gameMenu = true;
        else if (arg == "--dev-scene" && i + 1 < args.size()) devScene = args[++i];
        else if (arg == "--dev-panels" && i + 1 < args.size()) devPanels = args[++i];
        else if (arg == "--rtm-app-id" && i + 1 < args.size()) devOptions.appId = args[++i];
        else if (arg == "--rtm-token" && i + 1 < args.size()) devOptions.token = args[++i];
        else if (arg == "--screenshots" && i + 1 < args.size()) shots = args[++i];
        else if (arg.starts_with("--detector=")) {
            if (!Morvexa::ParseDetectorKind(std::string(arg.substr(11)), detectorKind)) {
                Usage();
                return 2;
            }
        } else if (arg == "--pose-threads" && i + 1 < args.size()) poseThreads = std::atoi(args[++i].c_str());
        else if (arg == "--help" || arg == "-h") {
            Usage();
            return 0;
        }
    }
    if (devScene == "list") {
        for (const auto& name : devtests::DevSceneNames()) std::printf("%s\n", name.c_str());
        return 0;
    }
    if (!devScene.empty() && !devtests::IsDevScene(devScene)) {
        std::fprintf(stderr, "unknown developer scene '%s' (--dev-scene list names them)\n", devScene.c_str());
        return 2;
    }
    devtests::ReadDevEnvironment(devOptions);
    SetBluetoothLaunchArguments(args);
    // Headless runs on the wall clock too: pictures, sockets and requests
    // finish on worker threads in real time.
    engine::App app(engine::App::ClockMode::Wall);
    // Ctrl-C and SIGTERM quit as closing the window does, headless too (SDL
    // keeps a handler that is already there). First, so no signal finds the
    // default action once the link socket exists.
    engine::QuitOnStopSignals(app);
    // A link for a running app goes to it; this start then ends.
    if (!platform::StartDesktopDeepLinks(argc, argv, app.Queue())) return 0;
    AppStartupOptions startup;
    startup.detector = detectorKind;
    startup.poseThreads = poseThreads;
    startup.gameMenu = gameMenu;
    startup.microphone = !headless;
    startup.firstScene = devScene;
    std::string unknownPanel;
    startup.beforeFirstScene = [&](engine::App& composed) {
        devtests::RegisterDevScenes(composed, devOptions);
        if (!devPanels.empty() && !devtests::AddDevPanels(devPanels, &unknownPanel) && unknownPanel.empty())
            unknownPanel = devPanels;
    };
    ComposeApp(app, startup);
    if (!unknownPanel.empty()) {
        std::fprintf(stderr, "unknown developer panel '%s' (RTMTest, RTCTest)\n", unknownPanel.c_str());
        return 2;
    }

    std::string lastScene;
    app.endOfFrameHooks.push_back([&] {
        auto* scene = app.Scenes().GetActiveScene();
        if (scene && scene->name() != lastScene) {
            lastScene = scene->name();
            engine::Log::Info("scene: " + lastScene);
        }
    });
    std::unique_ptr<engine::Window> window;
    if (!headless) {
        std::string error;
        window = engine::Window::Open("Morvexa", &error);
        if (!window) {
            engine::Log::Warning("no window (" + error + "); running headless");
            headless = true;
        } else {
            window->Attach(app);
            // Web pages in real views when the build has WebKitGTK.
            platform::InstallWebKitWebViews(app);
        }
    }
    // Sound through the desktop's device; a headless run plays into the
    // null output, which keeps the course videos' clock.
    engine::Audio::Start(app, engine::Audio::Options{headless, {}});
    // The own voice in a battle room comes from the desktop's microphone
    // (the window may have failed to open since).
    AgoraEngineComponent::MicrophoneInput = !headless;
    if (headless) {
        // A picture of each page the app reaches, so a run without a display
        // can still be looked at.
        if (shots.empty()) shots = engine::DataFolder::File("screenshots");
        std::filesystem::create_directories(shots);
        auto lastPage = std::make_shared<std::string>();
        auto settleFrames = std::make_shared<int>(0);
        app.endOfFrameHooks.push_back([&app, shots, lastPage, settleFrames, devScene] {
            if (!devScene.empty()) {
                // A developer scene has no pages: one picture once it settled.
                if (!lastPage->empty() || ++*settleFrames < 30) return;
                *lastPage = devScene;
                auto file = shots / (std::to_string(app.time().frameCount) + "-" + devScene + ".png");
                auto* camera = engine::Camera::main();
                std::string error;
                if (engine::SaveScreenshot(file, camera ? camera->backgroundColor : engine::Color::Black(), &error))
                    engine::Log::Info("screenshot: " + file.string());
                else
                    engine::Log::Warning("screenshot failed: " + error);
                return;
            }
            auto* ui = GameEntry::UI.Get();
            auto* group = ui ? ui->GetUIGroup("UI") : nullptr;
            auto* form = group ? group->CurrentUIForm() : nullptr;
            std::string page = form ? form->Name() : std::string();
            if (page.empty() || page == *lastPage) return;
            // Let the page lay out and its pictures arrive for a few frames.
            if (++*settleFrames < 30) return;
            *settleFrames = 0;
            *lastPage = page;
            auto* camera = engine::Camera::main();
            auto file = shots / (std::to_string(app.time().frameCount) + "-" + page + ".png");
            std::string error;
            if (engine::SaveScreenshot(file, camera ? camera->backgroundColor : engine::Color::Black(), &error))
                engine::Log::Info("screenshot: " + file.string());
            else
                engine::Log::Warning("screenshot failed: " + error);
        });
    }
    if (headless && seconds <= 0) seconds = 10;
    {
        if (seconds > 0) {
            auto* quitter = engine::GameObject::Create("Quit Timer");
            engine::GameObject::DontDestroyOnLoad(quitter);
            struct Timer : engine::Component {};
            auto* t = quitter->AddComponent<Timer>();
            t->StartCoroutine([](double s, engine::App* a) -> engine::Routine {
                co_await engine::WaitSecondsRealtime(s);
                a->Quit();
            }(seconds, &app));
        }
        app.Run();
    }
    if (auto* base = GameEntry::Base.Get()) base->Shutdown(fw::ShutdownType::None);
    app.Quit();
    engine::PlayerPrefs::Save();
    platform::SetDeepLinks(nullptr);  // stops the link socket while the app still exists
    return 0;
}
