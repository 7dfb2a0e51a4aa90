/*
 * Builds the torch game's canvas in code and registers the template for the hand torch.
 * BuildTorchScene makes three torches, then the game, start and summary panels, and last the
 * manager that is given all of them. The helpers above it place plain rounded shapes and hand the
 * created parts to component fields, so the components get their references here. The panels start
 * inactive, and the manager's object stays inactive until its fields are filled.
 */
#include "games/torch/TorchScene.h"

#include "engine/animator/AnimationClip.h"
#include "engine/canvas/Image.h"
#include "engine/canvas/RectTransform.h"
#include "engine/core/Templates.h"
#include "games/shell/GameCanvas.h"
#include "games/shell/ScorePromptText.h"
#include "games/torch/TorchGame.h"
#include "shell/GameEntry.h"
#include "ui/theme/PageKit.h"

namespace {
using namespace theme;
using engine::AnimatedProperty;
using engine::AnimationClip;
using engine::AnimationCurve;
using engine::GameObject;
using engine::RectTransform;

constexpr engine::Color Night = engine::Color::FromBytes(20, 22, 40);
constexpr engine::Color Wood = engine::Color::FromBytes(122, 84, 52);
constexpr engine::Color Metal = engine::Color::FromBytes(150, 156, 170);
constexpr engine::Color FlameOrange = engine::Color::FromBytes(255, 140, 40);
constexpr engine::Color FlameYellow = engine::Color::FromBytes(255, 214, 80);

// A flame of two rounded shapes, centred `y` above the object's centre.
GameObject* AddFlame(GameObject& parent, const std::string& name, float width, float y) {
    // The sizes all follow from the width: 100 gives a 100 by 140 flame with corner radius 50, and
    // a 50 by 70 core with radius 25 set 20 below the flame's centre.
    auto* flame = PlaceRect(parent, name, {width, width * 1.4f}, {0, y});
    MakeRounded(*flame->gameObject(), FlameOrange, width / 2);
    auto* core = PlaceRect(*flame->gameObject(), "Core", {width * 0.5f, width * 0.7f}, {0, -width * 0.2f});
    MakeRounded(*core->gameObject(), FlameYellow, width / 4);
    return flame->gameObject();
}

Torch* BuildTorch(GameObject& canvas, int index) {
    // The last argument anchors the torch to the middle of the canvas's right edge, so x counts
    // from that edge and y from mid-height.
    auto* rect = PlaceRect(canvas, "Torch" + std::to_string(index), {110, 320}, {0, 0}, {1, 0.5f});
    auto* go = rect->gameObject();
    auto* stick = PlaceRect(*go, "Stick", {36, 240}, {0, -40});
    MakeRounded(*stick->gameObject(), Wood, 18);
    auto* cup = PlaceRect(*go, "Cup", {90, 60}, {0, 90});
    MakeRounded(*cup->gameObject(), Metal, 20);
    // This flame is 140 high and centred at 170, so it starts at 100, while the cup reaches up to
    // 120. The overlap of 20 makes the fire stand in the cup.
    auto* fire = AddFlame(*go, "FireFX", 100, 170);
    auto* prompt = PlaceRect(*go, "PromptPoint", {10, 10}, {0, 160});

    auto normal = std::make_shared<AnimationClip>("TorchNormal", engine::WrapMode::Loop);
    // Both keys hold 1, so this clip keeps the torch fully opaque for as long as it loops.
    normal->SetCurve("", AnimatedProperty::Alpha, AnimationCurve({{0, 1}, {1, 1}}));
    auto flash = std::make_shared<AnimationClip>("TorchFlash", engine::WrapMode::Loop);
    // Alpha falls to 0.3 in an eighth of a second and is back at 1 after a quarter. The first and
    // last keys are equal, so the loop joins without a jump.
    flash->SetCurve("", AnimatedProperty::Alpha, AnimationCurve({{0, 1}, {0.125f, 0.3f}, {0.25f, 1}}));
    auto* animation = go->AddComponent<engine::Animation>();
    animation->AddClip(normal);
    animation->AddClip(flash);
    animation->clip = flash;

    auto* torch = go->AddComponent<Torch>();
    torch->fireFX = fire;
    torch->PromptPoint = prompt;
    torch->flashAnimation = animation;
    // A negative x lies inside the right edge. The same number with its sign turned, 260, is the
    // starting position set below, so a change here moves both places.
    torch->showedX = -260;
    torch->minHeight = -260;
    torch->maxHeight = 260;
    // Out of sight until shown (Awake ran before the layout was given).
    rect->set_anchoredPosition({-torch->showedX, 0});
    // The torch starts unlit; the fire object exists but stays off until something activates it.
    fire->SetActive(false);
    return torch;
}

// Fills the panel's fields from the shared play panel parts, then adds a level display of its own
// to their top bar.
void BuildGamePanel(GameObject& root, TorchGame::GamePanel& panel) {
    const PlayPanelParts parts = AddPlayPanelParts(root, "00:00");
    auto& bar = *parts.topBar;
    panel.scoreText = parts.scoreText;
    panel.timeBorderImg = parts.timeFrame;
    // Despite its name, this field takes a colour.
    panel.timeBorderSprite = color::Error;
    panel.gameTimeText = parts.gameTimeText;
    panel.timeDownUI = parts.timeDownUI;
    panel.timeDownText = parts.timeDownText;
    panel.matchPoseProgress = parts.progress;
    // The frame is 420 wide and centred 250 left of the bar's right edge, so it covers the stretch
    // from 460 to 40 left of that edge.
    auto* levelFrame = PlaceRect(bar, "LevelFrame", {420, 120}, {-250, 0}, {1, 0.5f});
    MakeRounded(*levelFrame->gameObject(), color::Surface, radius::Large);
    panel.levelText = PlaceLabel(*levelFrame->gameObject(), "Level", "LV1", TextRole::Heading, {120, 100}, {-130, 0},
                                 color::Warning);
    // Measured from the frame's centre, the label spans -190 to -70 and this track -40 to 180,
    // which leaves a gap of 30 and keeps both inside the frame's 210 either way.
    auto* track = PlaceRect(*levelFrame->gameObject(), "LevelSlider", {220, 28}, {70, 0});
    MakeRounded(*track->gameObject(), color::SurfaceHigh, 14);
    auto* fill = AddPanel(*track->gameObject(), "Fill", color::Warning, 14);
    fill->set_type(engine::Image::Type::Filled);
    fill->set_fillMethod(engine::Image::FillMethod::Horizontal);
    // The fill amount counts only for a Filled image, hence the type set above. Zero shows an
    // empty level bar.
    fill->set_fillAmount(0);
    panel.levelSlider = fill;

    panel.selfRectTrans = dynamic_cast<RectTransform*>(root.transform());
}
}  // namespace

void RegisterTorchTemplates() {
    RegisterScorePromptTemplate();
    // The builder captures nothing, so it does not depend on any object of the scene being alive
    // when it runs.
    engine::Templates::Register("HandTorch", [](GameObject& root) {
        // The transform is replaced before any child is placed, so the parts are laid out under a
        // RectTransform.
        auto* rect = root.ReplaceTransform<RectTransform>();
        rect->set_sizeDelta({90, 260});
        auto* stick = PlaceRect(root, "Stick", {30, 180}, {0, -40});
        MakeRounded(*stick->gameObject(), Wood, 15);
        auto* cup = PlaceRect(root, "Cup", {70, 44}, {0, 60});
        MakeRounded(*cup->gameObject(), Metal, 16);
        AddFlame(root, "Flame", 80, 120);
        PlaceRect(root, "FirePoint", {10, 10}, {0, 130});
        // Added last, so the named child objects already exist when the component starts.
        root.AddComponent<HandTorch>();
    });
}

void BuildTorchScene() {
    auto& canvas = MakeGameSceneCanvas("TorchCanvas", Night, {EPosePoint::left_wrist, EPosePoint::right_wrist});

    std::vector<engine::Weak<Torch>> torches;
    // The list holds weak references and does not keep the torches alive.
    for (int i = 0; i < 3; ++i) torches.emplace_back(BuildTorch(canvas, i));

    auto* gameRoot = AddRect(canvas, TorchManager::GAME_PANEL);
    gameRoot->Stretch();
    gameRoot->gameObject()->SetActive(false);
    auto* gamePanel = gameRoot->gameObject()->AddComponent<TorchGame::GamePanel>();
    BuildGamePanel(*gameRoot->gameObject(), *gamePanel);

    auto* startRoot = AddRect(canvas, TorchManager::START_PANEL);
    startRoot->Stretch();
    startRoot->gameObject()->SetActive(false);

    auto* summaryRoot = AddRect(canvas, TorchManager::SUMMARY_PANEL);
    summaryRoot->Stretch();
    summaryRoot->gameObject()->SetActive(false);
    summaryRoot->gameObject()->AddComponent<engine::Image>()->set_color(color::Overlay);
    auto* summary = summaryRoot->gameObject()->AddComponent<TorchGame::SummaryPanel>();
    std::vector<std::string> labels, names;
    // Levels 1 to 3 get a label with their number and level 4 gets the MAX label. The names use
    // the same spelling, "Leve", as the summary's fields.
    for (int level = 1; level <= 4; ++level) {
        labels.push_back(GameEntry::GetLocalText(level == 4 ? "Torches at MAX" : "Torches at level " + std::to_string(level)));
        names.push_back("Leve" + std::to_string(level) + "ScoreNumber");
    }
    auto counts = AddSummaryCard(*summaryRoot->gameObject(), *summary, labels, names);
    // The index is the level minus one, since the labels were added in level order. The loop's
    // limit and these four lines must change together.
    summary->Leve1ScoreNumberText = counts[0];
    summary->Leve2ScoreNumberText = counts[1];
    summary->Leve3ScoreNumberText = counts[2];
    summary->Leve4ScoreNumberText = counts[3];

    auto* managerObject = AddRect(canvas, "TorchManager");
    // An active object would run the manager's start-up as soon as the component is added, before
    // its canvas, panels and torches are set. It is switched on only at the end.
    managerObject->gameObject()->SetActive(false);
    auto* manager = managerObject->gameObject()->AddComponent<TorchManager>();
    manager->canvas = &canvas;
    // The order here is start, game, summary, which differs from the order in which the panels
    // were built.
    manager->panels = {startRoot->gameObject(), gameRoot->gameObject(), summaryRoot->gameObject()};
    manager->torches = std::move(torches);
    // The panel shows the time left; the manager's elapsed-time text has no
    // place on this board, so `GameTime` stays unset.
    managerObject->gameObject()->SetActive(true);
}
