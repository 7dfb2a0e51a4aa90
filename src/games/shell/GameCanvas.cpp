#include "games/shell/GameCanvas.h"

#include "engine/canvas/Canvas.h"
#include "engine/canvas/CanvasScaler.h"
#include "engine/canvas/EventSystem.h"
#include "engine/canvas/RectTransform.h"
#include "shell/GameEntry.h"
#include "ui/theme/PageKit.h"

engine::GameObject& MakeGameCanvas(const std::string& name) {
    auto* go = engine::GameObject::Create(name);
    go->ReplaceTransform<engine::RectTransform>();
    auto* canvas = go->AddComponent<engine::Canvas>();
    canvas->set_sortingOrder(500);
    auto* scaler = go->AddComponent<engine::CanvasScaler>();
    scaler->set_uiScaleMode(engine::CanvasScaler::ScaleMode::ScaleWithScreenSize);
    scaler->set_referenceResolution({1920, 1080});
    scaler->set_matchWidthOrHeight(0.5f);
    go->AddComponent<engine::GraphicRaycaster>();
    return *go;
}

GamePoseControl* AddEndControls(engine::GameObject& parent, float buttonsY) {
    using namespace theme;
    auto* control = parent.AddComponent<GamePoseControl>();
    control->MatchPoseReplay = parent.AddComponent<MatchPose>();
    control->MatchPoseBack = AddRect(parent, "BackPose")->gameObject()->AddComponent<MatchPose>();
    auto* bones = AddRect(parent, "Hint");
    bones->SetPlacement({0.5f, 0.5f}, {0.5f, 0.5f}, {300, 200}, {0, buttonsY + 200});
    control->DrawBonesTipsUGUI = bones->gameObject()->AddComponent<Morvexa::DrawBonesTipsUGUI>();
    control->replayButton = AddPrimaryButton(parent, "Replay", GameEntry::GetLocalText("Play again"), {-280, buttonsY},
                                             {480, size::ButtonHeight});
    control->backButton = AddSecondaryButton(parent, "BackToGames", GameEntry::GetLocalText("Back to games"),
                                             {280, buttonsY}, {480, size::ButtonHeight});
    return control;
}
