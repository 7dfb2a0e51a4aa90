/*
 * Builds the hub's scenes in code and holds the components that lead from one to the next. Menu
 * stores the held button's name in the static LoadGameName and loads "Loading", whose LoadingScene
 * reads that name and asks for the game. RegisterGameScenes only stores the builders; they run
 * when a scene is loaded. Scenes are tied together by name alone, so a menu button's object name
 * must equal a registered scene name.
 */
#include "games/hub/GameScenes.h"

#include "engine/canvas/Canvas.h"
#include "engine/canvas/CanvasScaler.h"
#include "engine/canvas/EventSystem.h"
#include "engine/canvas/LayoutGroup.h"
#include "engine/canvas/RectTransform.h"
#include "engine/canvas/Screen.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "framework/Framework.h"
#include "framework/ResourceComponent.h"
#include "games/hub/HubPages.h"
#include "games/mole/MoleScene.h"
#include "games/shell/Calibration.h"
#include "games/shell/GameCanvas.h"
#include "games/torch/TorchScene.h"
#include "games/shell/GamePose.h"
#include "pose/pointer/InputHelper.h"
#include "shell/GameEntry.h"
#include "ui/theme/PageKit.h"

void IntoGameMenuProcedure::OnEnter(fw::ProcedureOwner& owner) {
    fw::ProcedureBase::OnEnter(owner);
    // The load is a callback so that it can be handed to InitResources; with no resource component
    // in GameEntry or the registry it runs at once.
    auto load = [] {
        if (auto* app = engine::App::Current()) app->Scenes().LoadScene("Menu", engine::LoadSceneMode::Additive);
    };
    auto* resources = GameEntry::Resource.Get();
    if (!resources) resources = fw::Registry::Get<fw::ResourceComponent>();
    if (resources) resources->InitResources(load);
    else load();
}

// Hooks up the buttons that are in gameBtns at this moment; one added later gets no listener.
// BuildMenu fills the list after adding this component, so it relies on Start running after the
// builder.
void Menu::Start() {
    for (auto& weak : gameBtns) {
        auto* button = weak.Get();
        if (!button) continue;
        // Copied into the listener by value, so a finished hold needs neither the button nor this
        // menu to read the name.
        const std::string scene = button->gameObject()->name();
        button->OnFullOfProgress.AddListener([scene] {
            InputHelper::StopTrack();
            // Stored before "Loading" is asked for, because LoadingScene picks the game by this
            // name. Being static, it outlives the menu that is replaced.
            LoadGameName = scene;
            if (auto* app = engine::App::Current()) app->Scenes().LoadScene("Loading");
        });
    }
    if (auto* app = engine::App::Current()) app->SetTargetFrameRate(60);
}

void LoadingScene::Start() { StartCoroutine(Load()); }

engine::Routine LoadingScene::Load() {
    engine::Log::Warning("Loading", "games");
    // Shared with the load callback, which may still write the flag after this routine has gone
    // down with its scene.
    auto done = std::make_shared<bool>(false);
    // The scene replaces "Loading" itself, and this routine with it: the
    // load is asked for once and completes on its own.
    if (auto* app = engine::App::Current())
        app->Scenes().LoadScene(Menu::LoadGameName, engine::LoadSceneMode::Single, [done](engine::Scene&) { *done = true; });
    // A plain pointer in the awaited lambda: GCC 12 destroys a copied
    // shared_ptr of a co_await temporary twice.
    const bool* flag = done.get();
    // The pointer stays valid during the wait because done lives in this routine's own frame.
    co_await engine::WaitUntil([flag] { return *flag; });
}

void MediapipeLaunching::Start() { StartCoroutine(Launch()); }

engine::Routine MediapipeLaunching::Launch() {
    co_await engine::WaitFrame();
    co_await engine::WaitFrame();
    if (auto* app = engine::App::Current()) app->Scenes().LoadScene("Menu");
}

namespace {
using namespace theme;
using engine::GameObject;
using engine::RectTransform;

RectTransform* Child(GameObject& parent, const std::string& name) { return AddRect(parent, name); }

GameObject& GameCanvas(const std::string& name) { return MakeGameCanvas(name); }

// A scene game until the real one comes: its name, the camera rectangle
// the pose pointer uses, and the end screen with replay and back.
void BuildStandInGame(const std::string& scene, const std::string& title, std::vector<EPosePoint> points) {
    auto& canvas = GameCanvas(scene + "Canvas");
    // Children are drawn in the order they are added, so the background comes first and the end
    // screen last.
    auto* bg = Child(canvas, "Background");
    bg->Stretch();
    bg->gameObject()->AddComponent<engine::Image>()->set_color(color::Background);
    // Gets no picture here: stretched over the canvas, it marks the whole screen as the pose area.
    auto* poseRect = Child(canvas, "PoseRect");
    poseRect->Stretch();
    auto* setting = canvas.AddComponent<GamePoseSetting>();
    setting->PoseRectTransform = poseRect;
    setting->EPosePoints = std::move(points);

    auto* t = AddLabel(canvas, "Title", GameEntry::GetLocalText(title), TextRole::Display, color::TextPrimary,
                       engine::TextAnchor::MiddleCenter);
    // Anchored across the top edge and placed by its centre: 120 high at -140 covers 80 to 200
    // below the top. The next label, 60 high at -250, covers 220 to 280, which leaves a gap of 20.
    t->rectTransform()->SetPlacement({0, 1}, {1, 1}, {0, 120}, {0, -140});
    auto* soon = AddLabel(canvas, "Soon", GameEntry::GetLocalText("The game comes soon. Hold a pose or tap to go on."),
                          TextRole::Body, color::TextSecondary, engine::TextAnchor::MiddleCenter);
    soon->rectTransform()->SetPlacement({0, 1}, {1, 1}, {0, 60}, {0, -250});

    auto* end = Child(canvas, "EndScreen");
    end->SetPlacement({0.5f, 0.5f}, {0.5f, 0.5f}, {1200, 520}, {0, -80});
    MakeRounded(*end->gameObject(), color::Surface, radius::Large);
    auto* over = AddLabel(*end->gameObject(), "EndTitle", GameEntry::GetLocalText("Game over"), TextRole::Title,
                          color::TextPrimary, engine::TextAnchor::MiddleCenter);
    over->rectTransform()->SetPlacement({0, 1}, {1, 1}, {0, 90}, {0, -70});
    AddEndControls(*end->gameObject(), -160);
}

// The wall game until it comes: the calibration, then the score page.
void BuildStandInWall() {
    auto& canvas = GameCanvas("WallComingCanvas");
    auto* bg = Child(canvas, "Background");
    bg->Stretch();
    bg->gameObject()->AddComponent<engine::Image>()->set_color(engine::Color(0.10f, 0.06f, 0.22f, 1));
    auto* managers = Child(canvas, "Managers");
    // Sits on an object of its own, outside the "Calibration" overlay, which is handed over
    // separately as CalibrationParent.
    auto* check = managers->gameObject()->AddComponent<CheckHumanSize>();
    auto* overlay = Child(canvas, "Calibration");
    overlay->Stretch();
    auto* box = Child(*overlay->gameObject(), "Box");
    box->SetPlacement({0.5f, 0.5f}, {0.5f, 0.5f}, {520, 860}, {0, -40});
    auto* boxImage = AddOutline(*box->gameObject(), "Frame", {1, 1, 1, 1}, radius::Large, 8);
    auto* prompt = AddLabel(*overlay->gameObject(), "Prompt", "", TextRole::Title, color::TextPrimary,
                            engine::TextAnchor::MiddleCenter);
    prompt->rectTransform()->SetPlacement({0, 1}, {1, 1}, {0, 100}, {0, -80});
    // Calibration finds none of its parts itself; the four assignments below have to be done
    // before StartCalibration is called.
    auto* calibration = canvas.AddComponent<Calibration>();
    calibration->CalibrationParent = overlay->gameObject();
    calibration->calibrationBox = boxImage;
    calibration->promptText = prompt;
    calibration->checkHumanSize = check;
    // Calibrated, the score page follows while the game is still to come.
    struct Starter : engine::Component {
        engine::Weak<Calibration> calibration;
        // Calibration starts from Start and not from the builder, so that the fields set around it
        // are in place, including the handle assigned after AddComponent.
        void Start() override {
            if (auto* c = calibration.Get())
                c->StartCalibration([] {
                    // Looked up when the calibration ends, as the host page may have gone by then;
                    // in that case no score page opens.
                    if (auto* page = View_WallComingUI::ins.Get()) page->OpenBillingPage();
                });
        }
    };
    canvas.AddComponent<Starter>()->calibration = calibration;
    auto* setting = canvas.AddComponent<GamePoseSetting>();
    // The canvas itself is the pose area. EPosePoints is not set here and keeps its default.
    setting->PoseRectTransform = canvas.GetComponent<RectTransform>();
}

// Lays out one card per game. Each card object carries its scene's name, which Menu::Start reads
// back, so renaming a card changes the scene it loads.
void BuildMenu() {
    auto& canvas = GameCanvas("MenuCanvas");
    auto* bg = Child(canvas, "Background");
    bg->Stretch();
    bg->gameObject()->AddComponent<engine::Image>()->set_color(color::Background);
    auto* menu = canvas.AddComponent<Menu>();
    auto* setting = canvas.AddComponent<GamePoseSetting>();
    setting->PoseRectTransform = canvas.GetComponent<RectTransform>();
    setting->EPosePoints = {EPosePoint::left_wrist, EPosePoint::right_wrist};
    auto* title = AddLabel(canvas, "Title", GameEntry::GetLocalText("Hold a hand on a game"), TextRole::Title,
                           color::TextPrimary, engine::TextAnchor::MiddleCenter);
    title->rectTransform()->SetPlacement({0, 1}, {1, 1}, {0, 120}, {0, -120});
    // Runs through -600, 0 and 600; with cards 480 wide this leaves 120 between neighbours.
    float x = -600;
    for (auto [scene, name] : {std::pair{"Mole", "打地鼠"}, std::pair{"Torch", "传火炬"}, std::pair{"ReactionFlow", "节奏点"}}) {
        auto* rect = Child(canvas, scene);
        rect->set_sizeDelta({480, 420});
        rect->set_anchoredPosition({x, -60});
        x += 600;
        MakeRounded(*rect->gameObject(), color::Surface, radius::Large);
        AddLabel(*rect->gameObject(), "Name", GameEntry::GetLocalText(name), TextRole::Heading, color::TextPrimary,
                 engine::TextAnchor::MiddleCenter);
        auto* fill = Child(*rect->gameObject(), "Progress");
        // A strip along the card's lower edge: 16 high with its centre at 8, so it starts exactly
        // at the edge.
        fill->SetPlacement({0, 0}, {1, 0}, {0, 16}, {0, 8});
        auto* image = fill->gameObject()->AddComponent<engine::Image>();
        image->set_color(color::Primary);
        auto* button = rect->gameObject()->AddComponent<ProgressButton>();
        button->progressImage = image;
        // The button gets the whole card as its rectangle, not just the progress strip.
        button->selfRectTrans = rect;
        menu->gameBtns.emplace_back(button);
    }
}
}  // namespace

// Call this once the app exists and before one of these scenes is loaded. A game's templates are
// registered ahead of its scene, so they are there when the builder runs.
void RegisterGameScenes(engine::App& app) {
    auto& scenes = app.Scenes();
    RegisterMoleTemplates();
    scenes.Register("Mole", [](engine::Scene&) {
        // Created only when no event system is current: loaded over the pages the scene uses the
        // one already there, loaded alone it brings its own.
        if (!engine::EventSystem::current()) GameObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
        BuildMoleScene();
    });
    RegisterTorchTemplates();
    scenes.Register("Torch", [](engine::Scene&) {
        if (!engine::EventSystem::current()) GameObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
        BuildTorchScene();
    });
    scenes.Register("ReactionFlow", [](engine::Scene&) {
        BuildStandInGame("ReactionFlow", "节奏点",
                         {EPosePoint::left_index, EPosePoint::right_index, EPosePoint::left_foot_index,
                          EPosePoint::right_foot_index});
    });
    if (!scenes.IsRegistered(View_WallComingUI::SceneName))
        scenes.Register(View_WallComingUI::SceneName, [](engine::Scene&) { BuildStandInWall(); });
    scenes.Register("Menu", [](engine::Scene&) {
        if (!engine::EventSystem::current()) GameObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
        BuildMenu();
    });
    scenes.Register("Loading", [](engine::Scene&) {
        auto& canvas = GameCanvas("LoadingCanvas");
        AddLabel(canvas, "Loading", GameEntry::GetLocalText("Loading the game..."), TextRole::Body,
                 color::TextSecondary, engine::TextAnchor::MiddleCenter);
        // Its Start begins the game's load, so showing this scene is enough to go on to the game
        // in Menu::LoadGameName.
        canvas.AddComponent<LoadingScene>();
    });
}
