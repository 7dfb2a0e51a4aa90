/*
 * Builds the mole game's scene in code: a grass-coloured canvas, six holes that each hold a brown
 * mole, a red mole and a heart, and the play, start and summary panels. Helpers build one part
 * each and store what they made in the fields of the game's components. BuildMoleScene runs them
 * in order and gives the panels, holes, hand ring and canvas to MoleGameManager last, while that
 * object is still inactive. The hole objects share one animator controller, whose triggers raise
 * them, lower them or play a reaction. The floating score is a separate template that has to be
 * registered by name.
 */
#include "games/mole/MoleScene.h"

#include "engine/canvas/Image.h"
#include "engine/canvas/RectTransform.h"
#include "engine/core/Templates.h"
#include "games/mole/MoleGame.h"
#include "games/shell/GameCanvas.h"
#include "games/shell/GamePose.h"
#include "pose/pointer/ProgressButton.h"
#include "shell/GameEntry.h"
#include "ui/theme/PageKit.h"
#include "ui/theme/Theme.h"

namespace {
using namespace theme;
using engine::AnimatedProperty;
using engine::AnimationClip;
using engine::AnimationCurve;
using engine::GameObject;
using engine::RectTransform;

constexpr engine::Color MoleBrown = engine::Color::FromBytes(150, 98, 60);
constexpr engine::Color MoleRed = engine::Color::FromBytes(214, 58, 52);
constexpr engine::Color PitColour = engine::Color::FromBytes(24, 28, 38);
constexpr engine::Color Grass = engine::Color::FromBytes(46, 92, 64);

// A clip scaling its object evenly through the given keys.
std::shared_ptr<AnimationClip> ScaleClip(const std::string& name, std::initializer_list<engine::Keyframe> keys) {
    auto clip = std::make_shared<AnimationClip>(name);
    // The empty path addresses the animated object itself, so its children scale along with it.
    // Both axes take the same keys, which keeps the drawing's proportions.
    clip->SetCurve("", AnimatedProperty::ScaleX, AnimationCurve(keys));
    clip->SetCurve("", AnimatedProperty::ScaleY, AnimationCurve(keys));
    return clip;
}

// A mole drawn in code: a rounded body with two eyes and a nose.
void DrawMole(GameObject& root, engine::Color body) {
    auto* shape = PlaceRect(root, "Body", {200, 220}, {0, 20});
    MakeRounded(*shape->gameObject(), body, 100);
    // The sign of x picks the name and the side, so the eyes lie 40 units either side of the
    // middle. They are children of the body, as is the nose, and their positions count from its
    // centre.
    for (float x : {-40.0f, 40.0f}) {
        auto* eye = PlaceRect(*shape->gameObject(), x < 0 ? "LeftEye" : "RightEye", {28, 28}, {x, 40});
        MakeRounded(*eye->gameObject(), {0.08f, 0.08f, 0.1f, 1}, 14);
    }
    auto* nose = PlaceRect(*shape->gameObject(), "Nose", {40, 28}, {0, 0});
    MakeRounded(*nose->gameObject(), {0.95f, 0.6f, 0.65f, 1}, 14);
}

// Creates one object of a hole with its animator and its behaviour. Kind must be a component with
// a `hole` field that accepts a Hole pointer; the caller adds the drawing afterwards as children
// of the returned component's object.
template <class Kind>
Kind* AddHoleObj(Hole& hole, const std::string& name) {
    auto* rect = PlaceRect(*hole.gameObject(), name, {240, 260}, {0, 30});
    auto* go = rect->gameObject();
    // Zero scale on x and y keeps the object out of sight from the start and equals the single key
    // of the "Idle" clip, so nothing shows before "Show" is triggered.
    go->transform()->localScale = {0, 0, 1};
    auto* animator = go->AddComponent<engine::Animator>();
    animator->controller = HoleObjController();
    auto* kind = go->AddComponent<Kind>();
    kind->hole = &hole;
    return kind;
}

// Assembles one hole around the centre `pos`: the pit, the hit ring, the hit point and the three
// objects that can come up. The Hole component is added early because AddHoleObj needs it for the
// back reference, and its own fields are filled once all the parts exist.
Hole* BuildHole(GameObject& board, int index, engine::Vec2 pos) {
    auto* rect = PlaceRect(board, "Hole" + std::to_string(index), {300, 300}, pos);
    auto* go = rect->gameObject();
    auto* hole = go->AddComponent<Hole>();
    auto* pit = PlaceRect(*go, "Pit", {280, 90}, {0, -90});
    MakeRounded(*pit->gameObject(), PitColour, 45);
    auto* fx = PlaceRect(*go, "HitFX", {300, 300}, {0, 20});
    AddOutline(*fx->gameObject(), "Ring", color::Warning, 150, 10);
    fx->gameObject()->SetActive(false);
    // An empty rectangle that draws nothing. It marks a place, with the same centre as the hit
    // ring above.
    auto* hitPoint = PlaceRect(*go, "HitPoint", {120, 120}, {0, 20});

    auto* normal = AddHoleObj<NormalMole>(*hole, "NormalMole");
    DrawMole(*normal->gameObject(), MoleBrown);
    auto* bad = AddHoleObj<BadMole>(*hole, "BadMole");
    DrawMole(*bad->gameObject(), MoleRed);
    // The icon hangs on the animated object, not on the hole, so it rises, shakes and shrinks with
    // the red mole.
    AddIcon(*bad->gameObject(), "Warning", "warning", 64, color::Warning, {0, 150});
    auto* heart = AddHoleObj<Heart>(*hole, "Heart");
    AddIcon(*heart->gameObject(), "Icon", "favorite", 180, color::Primary, {0, 20});

    // The order fixes the indices: 0 is the normal mole, 1 the bad mole and 2 the heart.
    hole->holeObjs = {normal, bad, heart};
    hole->hitHoleFX = fx->gameObject();
    hole->hitPoint = hitPoint;
    hole->selfRectTrans = rect;
    return hole;
}

void BuildGamePanel(GameObject& panelRoot, MoleGame::GamePanel& panel) {
    const PlayPanelParts parts = AddPlayPanelParts(panelRoot, "");
    panel.scoreText = parts.scoreText;
    panel.gameTimeText = parts.gameTimeText;
    panel.timeDownUI = parts.timeDownUI;
    panel.timeDownText = parts.timeDownText;
    panel.matchPoseProgress = parts.progress;
    // Anchored to the right edge of the top bar and 220 units in from it, mirroring the score
    // frame on the left.
    auto* heartsFrame = PlaceRect(*parts.topBar, "Hearts", {360, 120}, {-220, 0}, {1, 0.5f});
    MakeRounded(*heartsFrame->gameObject(), color::Surface, radius::Large);
    for (int i = 0; i < 3; ++i) {
        // The three icons land at x = -100, 0 and 100, and are stored from left to right, so the
        // index in `hearts` follows the position on screen.
        auto* icon = AddIcon(*heartsFrame->gameObject(), "Heart" + std::to_string(i), "favorite", 80,
                             color::Primary, {-100.0f + 100.0f * static_cast<float>(i), 0});
        panel.hearts.emplace_back(icon->gameObject());
    }

    panel.selfRectTrans = dynamic_cast<RectTransform*>(panelRoot.transform());
}

void BuildSummaryPanel(GameObject& root, MoleGame::SummaryPanel& panel) {
    auto counts = AddSummaryCard(root, panel,
                                 {GameEntry::GetLocalText("Moles hit"), GameEntry::GetLocalText("Bad moles hit"),
                                  GameEntry::GetLocalText("Hearts taken")},
                                 {"HitMoleNumber", "HitBadMoleNumber", "HitHeartNumber"});
    // The numbers come back in the order of the labels passed in. Three labels and three names
    // went in, so indices 0 to 2 exist; a change to those lists must be matched here.
    panel.HitMoleNumberText = counts[0];
    panel.HitBadMoleNumberText = counts[1];
    panel.HitHeartNumberText = counts[2];
}
}  // namespace

std::shared_ptr<const engine::AnimatorController> HoleObjController() {
    // Built on the first call and kept in a static, so later calls return the same controller. It
    // is handed out as const because all the hole objects share it.
    static const auto controller = [] {
        auto c = std::make_shared<engine::AnimatorController>();
        auto idle = ScaleClip("Idle", {{0, 0}});
        // Overshoots to 1.1 at 0.2 s and settles at 1 by 0.3 s, which gives a small bounce.
        auto show = ScaleClip("Show", {{0, 0}, {0.2f, 1.1f}, {0.3f, 1}});
        show->AddEvent(0, "BeginShowing");
        auto hide = ScaleClip("Hide", {{0, 1}, {0.25f, 0}});
        // Placed at the time of the last key, when the scale has reached 0. If the clip's length
        // changes, this time has to change with it.
        hide->AddEvent(0.25f, "BeginHiding");
        // Starts and ends at full size, so the "Hide" clip that follows can start from 1 without a
        // jump.
        auto hit = ScaleClip("Hit", {{0, 1}, {0.1f, 0.8f}, {0.3f, 1}});
        auto wrong = std::make_shared<AnimationClip>("Wrong");
        // Rocks 15 degrees to each side and comes back to 0. "Hide" has no rotation curve, so the
        // return to 0 is what leaves the mole upright for its way down.
        wrong->SetCurve("", AnimatedProperty::RotationZ,
                        AnimationCurve({{0, 0}, {0.08f, 15}, {0.16f, -15}, {0.24f, 15}, {0.32f, 0}}));
        auto get = ScaleClip("Get", {{0, 1}, {0.3f, 1.4f}});
        c->AddState("Idle", idle);
        c->AddState("Showing", show);
        c->AddState("Hiding", hide);
        c->AddState("Hit", hit);
        c->AddState("Wrong", wrong);
        c->AddState("Get", get);
        c->entryState = "Idle";
        c->AddTransition("Idle", "Showing", "Show");
        // "Show" is also accepted while going down, so an object can come up again before it has
        // reached "Idle".
        c->AddTransition("Hiding", "Showing", "Show");
        c->AddTransition("Showing", "Hiding", "Hide");
        // The three reactions can start only from "Showing". A trigger fired while the object is
        // down, or already reacting, finds no transition here.
        c->AddTransition("Showing", "Hit", "Hit");
        c->AddTransition("Showing", "Wrong", "Wrong");
        c->AddTransition("Showing", "Get", "Get");
        // These transitions, and the one from "Hiding" to "Idle" below, name no trigger, so game
        // code doesn't have to send the object down after a reaction.
        for (const char* s : {"Hit", "Wrong", "Get"}) c->AddTransition(s, "Hiding");
        c->AddTransition("Hiding", "Idle");
        return std::shared_ptr<const engine::AnimatorController>(c);
    }();
    return controller;
}

void RegisterMoleTemplates() {
    // The callback builds the template on the root it is given: a rectangle, an empty label and
    // the clip that moves it.
    engine::Templates::Register("MoleScorePromptText", [](GameObject& root) {
        auto* rect = root.ReplaceTransform<RectTransform>();
        rect->set_sizeDelta({240, 100});
        auto* label = AddLabel(root, "Label", "", TextRole::Display, color::Warning, engine::TextAnchor::MiddleCenter);
        (void)label;
        auto clip = std::make_shared<AnimationClip>("Rise");
        // The path must match the name of the child label created above. It rises 80 units in 0.8
        // s, stays opaque for the first 0.5 s and fades out over the remaining 0.3 s.
        clip->SetCurve("Label", AnimatedProperty::PositionY, AnimationCurve({{0, 0}, {0.8f, 80}}));
        clip->SetCurve("Label", AnimatedProperty::Alpha, AnimationCurve({{0, 1}, {0.5f, 1}, {0.8f, 0}}));
        auto* animation = root.AddComponent<engine::Animation>();
        animation->AddClip(clip);
        animation->clip = clip;
        root.AddComponent<MoleScorePromptText>();
    });
}

void BuildMoleScene() {
    auto& canvas = MakeGameSceneCanvas("MoleCanvas", Grass, {EPosePoint::left_wrist, EPosePoint::right_wrist});

    auto* board = AddRect(canvas, "Board");
    board->Stretch();
    std::vector<engine::Weak<Hole>> holes;
    int index = 0;
    // Fills the upper row from left to right, then the lower one: holes 0 to 2 lie at y = 60 and 3
    // to 5 at y = -300. Hole4, for example, is at (0, -300).
    for (float y : {60.0f, -300.0f})
        for (float x : {-560.0f, 0.0f, 560.0f}) holes.emplace_back(BuildHole(*board->gameObject(), index++, {x, y}));

    // The hand effect: a ring over each body point.
    auto* hand = PlaceRect(canvas, "HandFX", {120, 120}, {0, 0});
    AddOutline(*hand->gameObject(), "Ring", color::OnPrimary, 60, 8);
    hand->gameObject()->SetActive(false);

    auto* gameRoot = AddRect(canvas, MoleGameManager::GAME_PANEL);
    gameRoot->Stretch();
    gameRoot->gameObject()->SetActive(false);
    auto* gamePanel = gameRoot->gameObject()->AddComponent<MoleGame::GamePanel>();
    BuildGamePanel(*gameRoot->gameObject(), *gamePanel);

    auto* startRoot = AddRect(canvas, MoleGameManager::START_PANEL);
    startRoot->Stretch();
    startRoot->gameObject()->SetActive(false);
    auto* startPanel = startRoot->gameObject()->AddComponent<MoleGame::StartPanel>();
    for (int i = 0; i < 2; ++i) {
        auto* rect = PlaceRect(*startRoot->gameObject(), i == 0 ? "Player1" : "Player2", {420, 300},
                            {i == 0 ? -300.0f : 300.0f, 0});
        MakeRounded(*rect->gameObject(), color::Surface, radius::Large);
        AddLabel(*rect->gameObject(), "Name", GameEntry::GetLocalText(i == 0 ? "One player" : "Two players"),
                 TextRole::Heading, color::TextPrimary, engine::TextAnchor::MiddleCenter);
        auto* button = rect->gameObject()->AddComponent<ProgressButton>();
        button->selfRectTrans = rect;
        // The listener looks the manager up when it fires, because the manager is only created
        // further down. The checks ignore a full button when no manager exists, or when a game is
        // already running or over.
        button->OnFullOfProgress.AddListener([] {
            if (auto* m = MoleGameManager::Instance.Get(); m && !m->GameStarted() && !m->IsOver()) m->StartGame();
        });
        (i == 0 ? startPanel->player1Btn : startPanel->player2Btn) = button;
    }

    auto* summaryRoot = AddRect(canvas, MoleGameManager::SUMMARY_PANEL);
    summaryRoot->Stretch();
    summaryRoot->gameObject()->SetActive(false);
    // The shade sits on the stretched root itself, so it covers the whole canvas behind the
    // summary card.
    auto* shade = summaryRoot->gameObject()->AddComponent<engine::Image>();
    shade->set_color(color::Overlay);
    auto* summary = summaryRoot->gameObject()->AddComponent<MoleGame::SummaryPanel>();
    BuildSummaryPanel(*summaryRoot->gameObject(), *summary);

    auto* managerObject = AddRect(canvas, "MoleGameManager");
    // The object stays inactive while the fields below are set and is switched on as the last
    // step, so the manager becomes active with its panels, holes and hand effect in place. A new
    // field belongs between these two calls.
    managerObject->gameObject()->SetActive(false);
    auto* manager = managerObject->gameObject()->AddComponent<MoleGameManager>();
    manager->panels = {startRoot->gameObject(), gameRoot->gameObject(), summaryRoot->gameObject()};
    manager->holes = std::move(holes);
    manager->HandFXPrefab = hand->gameObject();
    manager->canvas = &canvas;
    // The panel shows the time left; the manager's elapsed-time text has no
    // place on this board, so `GameTime` stays unset.
    managerObject->gameObject()->SetActive(true);
}
