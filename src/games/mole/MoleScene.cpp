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
    clip->SetCurve("", AnimatedProperty::ScaleX, AnimationCurve(keys));
    clip->SetCurve("", AnimatedProperty::ScaleY, AnimationCurve(keys));
    return clip;
}

RectTransform* Placed(GameObject& parent, const std::string& name, engine::Vec2 size, engine::Vec2 pos,
                      engine::Vec2 anchor = {0.5f, 0.5f}) {
    auto* rect = AddRect(parent, name);
    rect->SetPlacement(anchor, anchor, size, pos);
    return rect;
}

engine::Text* Label(GameObject& parent, const std::string& name, const std::string& text, TextRole role,
                    engine::Vec2 size, engine::Vec2 pos, engine::Color colour = color::TextPrimary,
                    engine::Vec2 anchor = {0.5f, 0.5f}) {
    auto* label = AddLabel(parent, name, text, role, colour, engine::TextAnchor::MiddleCenter);
    label->rectTransform()->SetPlacement(anchor, anchor, size, pos);
    return label;
}

// A mole drawn in code: a rounded body with two eyes and a nose.
void DrawMole(GameObject& root, engine::Color body) {
    auto* shape = Placed(root, "Body", {200, 220}, {0, 20});
    MakeRounded(*shape->gameObject(), body, 100);
    for (float x : {-40.0f, 40.0f}) {
        auto* eye = Placed(*shape->gameObject(), x < 0 ? "LeftEye" : "RightEye", {28, 28}, {x, 40});
        MakeRounded(*eye->gameObject(), {0.08f, 0.08f, 0.1f, 1}, 14);
    }
    auto* nose = Placed(*shape->gameObject(), "Nose", {40, 28}, {0, 0});
    MakeRounded(*nose->gameObject(), {0.95f, 0.6f, 0.65f, 1}, 14);
}

template <class Kind>
Kind* AddHoleObj(Hole& hole, const std::string& name) {
    auto* rect = Placed(*hole.gameObject(), name, {240, 260}, {0, 30});
    auto* go = rect->gameObject();
    go->transform()->localScale = {0, 0, 1};
    auto* animator = go->AddComponent<engine::Animator>();
    animator->controller = HoleObjController();
    auto* kind = go->AddComponent<Kind>();
    kind->hole = &hole;
    return kind;
}

Hole* BuildHole(GameObject& board, int index, engine::Vec2 pos) {
    auto* rect = Placed(board, "Hole" + std::to_string(index), {300, 300}, pos);
    auto* go = rect->gameObject();
    auto* hole = go->AddComponent<Hole>();
    auto* pit = Placed(*go, "Pit", {280, 90}, {0, -90});
    MakeRounded(*pit->gameObject(), PitColour, 45);
    auto* fx = Placed(*go, "HitFX", {300, 300}, {0, 20});
    AddOutline(*fx->gameObject(), "Ring", color::Warning, 150, 10);
    fx->gameObject()->SetActive(false);
    auto* hitPoint = Placed(*go, "HitPoint", {120, 120}, {0, 20});

    auto* normal = AddHoleObj<NormalMole>(*hole, "NormalMole");
    DrawMole(*normal->gameObject(), MoleBrown);
    auto* bad = AddHoleObj<BadMole>(*hole, "BadMole");
    DrawMole(*bad->gameObject(), MoleRed);
    AddIcon(*bad->gameObject(), "Warning", "warning", 64, color::Warning, {0, 150});
    auto* heart = AddHoleObj<Heart>(*hole, "Heart");
    AddIcon(*heart->gameObject(), "Icon", "favorite", 180, color::Primary, {0, 20});

    hole->holeObjs = {normal, bad, heart};
    hole->hitHoleFX = fx->gameObject();
    hole->hitPoint = hitPoint;
    hole->selfRectTrans = rect;
    return hole;
}

void BuildGamePanel(GameObject& panelRoot, MoleGame::GamePanel& panel) {
    auto* top = AddRect(panelRoot, "TopBar");
    top->SetPlacement({0, 1}, {1, 1}, {0, 160}, {0, -80});
    auto* scoreFrame = Placed(*top->gameObject(), "ScoreFrame", {360, 120}, {220, 0}, {0, 0.5f});
    MakeRounded(*scoreFrame->gameObject(), color::Surface, radius::Large);
    Label(*scoreFrame->gameObject(), "Caption", GameEntry::GetLocalText("Score"), TextRole::Caption, {140, 100}, {-100, 0},
          color::TextSecondary);
    panel.scoreText = Label(*scoreFrame->gameObject(), "Score", "0", TextRole::Display, {200, 100}, {60, 0});
    auto* timeFrame = Placed(*top->gameObject(), "TimeFrame", {300, 120}, {0, 0});
    MakeRounded(*timeFrame->gameObject(), color::Surface, radius::Large);
    panel.gameTimeText = Label(*timeFrame->gameObject(), "GameTime", "", TextRole::Display, {280, 100}, {0, 0});
    auto* heartsFrame = Placed(*top->gameObject(), "Hearts", {360, 120}, {-220, 0}, {1, 0.5f});
    MakeRounded(*heartsFrame->gameObject(), color::Surface, radius::Large);
    for (int i = 0; i < 3; ++i) {
        auto* icon = AddIcon(*heartsFrame->gameObject(), "Heart" + std::to_string(i), "favorite", 80,
                             color::Primary, {-100.0f + 100.0f * static_cast<float>(i), 0});
        panel.hearts.emplace_back(icon->gameObject());
    }

    auto* countdown = Placed(panelRoot, "TimeDownUI", {320, 320}, {0, 40});
    MakeRounded(*countdown->gameObject(), {0, 0, 0, 0.55f}, 160);
    panel.timeDownUI = countdown->gameObject();
    panel.timeDownText = Label(*countdown->gameObject(), "TimeDown", "3", TextRole::Display, {300, 300}, {0, 0});
    panel.timeDownText.Get()->set_fontSize(160);

    auto* progress = Placed(panelRoot, "MatchPoseProgress", {560, 56}, {0, 70}, {0.5f, 0});
    MakeRounded(*progress->gameObject(), color::Surface, 28);
    auto* fill = AddPanel(*progress->gameObject(), "Fill", color::Primary, 28);
    fill->set_type(engine::Image::Type::Filled);
    fill->set_fillMethod(engine::Image::FillMethod::Horizontal);
    auto* widget = progress->gameObject()->AddComponent<MatchPoseProgress>();
    widget->ForntImg = fill;
    widget->TimeText = AddLabel(*progress->gameObject(), "Seconds", "", TextRole::Button, color::OnPrimary,
                                engine::TextAnchor::MiddleCenter);
    progress->gameObject()->SetActive(false);
    panel.matchPoseProgress = widget;
    panel.selfRectTrans = dynamic_cast<RectTransform*>(panelRoot.transform());
}

void BuildSummaryPanel(GameObject& root, MoleGame::SummaryPanel& panel) {
    auto* card = Placed(root, "Card", {1560, 900}, {0, 0});
    MakeRounded(*card->gameObject(), color::Surface, radius::Large);
    auto& c = *card->gameObject();
    Label(c, "Title", GameEntry::GetLocalText("Game over"), TextRole::Title, {800, 90}, {0, -60}, color::TextPrimary,
          {0.5f, 1});
    panel.scoreText = Label(c, "Score", "0", TextRole::Display, {400, 120}, {-420, -190}, color::Warning, {0.5f, 1});
    panel.countDownText = Label(c, "CountDown", "9", TextRole::Heading, {120, 80}, {-80, -60}, color::TextSecondary, {1, 1});

    const char* countNames[] = {"HitMoleNumber", "HitBadMoleNumber", "HitHeartNumber"};
    const char* countLabels[] = {"Moles hit", "Bad moles hit", "Hearts taken"};
    engine::Weak<engine::Text>* targets[] = {&panel.HitMoleNumberText, &panel.HitBadMoleNumberText,
                                             &panel.HitHeartNumberText};
    for (int i = 0; i < 3; ++i) {
        const float y = -300.0f - 80.0f * static_cast<float>(i);
        Label(c, std::string(countNames[i]) + "Label", GameEntry::GetLocalText(countLabels[i]), TextRole::Body,
              {360, 70}, {-520, y}, color::TextSecondary, {0.5f, 1});
        *targets[i] = Label(c, std::string(countNames[i]) + "Text", "0", TextRole::Heading, {160, 70}, {-260, y},
                            color::TextPrimary, {0.5f, 1});
    }
    // The last screen capture.
    auto* shot = Placed(c, "Image", {300, 169}, {-420, -590}, {0.5f, 1});
    MakeRounded(*shot->gameObject(), color::SurfaceHigh, radius::Small);
    auto* capture = AddRect(*shot->gameObject(), "RawImage");
    capture->Stretch(8, 8, 8, 8);
    panel.ScreenCap = capture->gameObject()->AddComponent<engine::RawImage>();

    for (int i = 0; i < 3; ++i) {
        auto* row = Placed(c, "Rank" + std::to_string(i), {820, 120}, {300, -200.0f - 140.0f * static_cast<float>(i)},
                           {0.5f, 1});
        MakeRounded(*row->gameObject(), color::SurfaceHigh, radius::Medium);
        auto& r = *row->gameObject();
        auto* border = Placed(r, "HeadPhotoBorder", {96, 96}, {70, 0}, {0, 0.5f});
        MakeRounded(*border->gameObject(), color::Divider, 48);
        AddRect(*border->gameObject(), "HeadPhotoImg")->gameObject()->AddComponent<engine::RawImage>();
        Label(r, "NameText", "", TextRole::Body, {300, 60}, {290, 18}, color::TextPrimary, {0, 0.5f});
        Label(r, "DateText", "", TextRole::Caption, {300, 50}, {290, -30}, color::TextSecondary, {0, 0.5f});
        Label(r, "ScoreText", "", TextRole::Heading, {200, 80}, {-120, 0}, color::Warning, {1, 0.5f});
        panel.rankUIs.emplace_back(&r);
    }
    AddEndControls(c, -380);
}
}  // namespace

std::shared_ptr<const engine::AnimatorController> HoleObjController() {
    static const auto controller = [] {
        auto c = std::make_shared<engine::AnimatorController>();
        auto idle = ScaleClip("Idle", {{0, 0}});
        auto show = ScaleClip("Show", {{0, 0}, {0.2f, 1.1f}, {0.3f, 1}});
        show->AddEvent(0, "BeginShowing");
        auto hide = ScaleClip("Hide", {{0, 1}, {0.25f, 0}});
        hide->AddEvent(0.25f, "BeginHiding");
        auto hit = ScaleClip("Hit", {{0, 1}, {0.1f, 0.8f}, {0.3f, 1}});
        auto wrong = std::make_shared<AnimationClip>("Wrong");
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
        c->AddTransition("Hiding", "Showing", "Show");
        c->AddTransition("Showing", "Hiding", "Hide");
        c->AddTransition("Showing", "Hit", "Hit");
        c->AddTransition("Showing", "Wrong", "Wrong");
        c->AddTransition("Showing", "Get", "Get");
        for (const char* s : {"Hit", "Wrong", "Get"}) c->AddTransition(s, "Hiding");
        c->AddTransition("Hiding", "Idle");
        return std::shared_ptr<const engine::AnimatorController>(c);
    }();
    return controller;
}

void RegisterMoleTemplates() {
    engine::Templates::Register("MoleScorePromptText", [](GameObject& root) {
        auto* rect = root.ReplaceTransform<RectTransform>();
        rect->set_sizeDelta({240, 100});
        auto* label = AddLabel(root, "Label", "", TextRole::Display, color::Warning, engine::TextAnchor::MiddleCenter);
        (void)label;
        auto clip = std::make_shared<AnimationClip>("Rise");
        clip->SetCurve("Label", AnimatedProperty::PositionY, AnimationCurve({{0, 0}, {0.8f, 80}}));
        clip->SetCurve("Label", AnimatedProperty::Alpha, AnimationCurve({{0, 1}, {0.5f, 1}, {0.8f, 0}}));
        auto* animation = root.AddComponent<engine::Animation>();
        animation->AddClip(clip);
        animation->clip = clip;
        root.AddComponent<MoleScorePromptText>();
    });
}

void BuildMoleScene() {
    auto& canvas = MakeGameCanvas("MoleCanvas");
    auto* bg = AddRect(canvas, "Background");
    bg->Stretch();
    bg->gameObject()->AddComponent<engine::Image>()->set_color(Grass);
    auto* poseRect = AddRect(canvas, "PoseRect");
    poseRect->Stretch();
    auto* setting = canvas.AddComponent<GamePoseSetting>();
    setting->PoseRectTransform = poseRect;
    setting->EPosePoints = {EPosePoint::left_wrist, EPosePoint::right_wrist};

    auto* board = AddRect(canvas, "Board");
    board->Stretch();
    std::vector<engine::Weak<Hole>> holes;
    int index = 0;
    for (float y : {60.0f, -300.0f})
        for (float x : {-560.0f, 0.0f, 560.0f}) holes.emplace_back(BuildHole(*board->gameObject(), index++, {x, y}));

    // The hand effect: a ring over each body point.
    auto* hand = Placed(canvas, "HandFX", {120, 120}, {0, 0});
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
        auto* rect = Placed(*startRoot->gameObject(), i == 0 ? "Player1" : "Player2", {420, 300},
                            {i == 0 ? -300.0f : 300.0f, 0});
        MakeRounded(*rect->gameObject(), color::Surface, radius::Large);
        AddLabel(*rect->gameObject(), "Name", GameEntry::GetLocalText(i == 0 ? "One player" : "Two players"),
                 TextRole::Heading, color::TextPrimary, engine::TextAnchor::MiddleCenter);
        auto* button = rect->gameObject()->AddComponent<ProgressButton>();
        button->selfRectTrans = rect;
        button->OnFullOfProgress.AddListener([] {
            if (auto* m = MoleGameManager::Instance.Get(); m && !m->GameStarted() && !m->IsOver()) m->StartGame();
        });
        (i == 0 ? startPanel->player1Btn : startPanel->player2Btn) = button;
    }

    auto* summaryRoot = AddRect(canvas, MoleGameManager::SUMMARY_PANEL);
    summaryRoot->Stretch();
    summaryRoot->gameObject()->SetActive(false);
    auto* shade = summaryRoot->gameObject()->AddComponent<engine::Image>();
    shade->set_color(color::Overlay);
    auto* summary = summaryRoot->gameObject()->AddComponent<MoleGame::SummaryPanel>();
    BuildSummaryPanel(*summaryRoot->gameObject(), *summary);

    auto* managerObject = AddRect(canvas, "MoleGameManager");
    managerObject->gameObject()->SetActive(false);
    auto* manager = managerObject->gameObject()->AddComponent<MoleGameManager>();
    manager->panels = {startRoot->gameObject(), gameRoot->gameObject(), summaryRoot->gameObject()};
    manager->holes = std::move(holes);
    manager->HandFXPrefab = hand->gameObject();
    manager->canvas = &canvas;
    manager->GameTime = gamePanel->gameTimeText;
    managerObject->gameObject()->SetActive(true);
}
