#include "training/workout/WorkoutTemplates.h"

#include <any>
#include <memory>

#include "engine/canvas/CanvasGroup.h"
#include "engine/canvas/Dropdown.h"
#include "engine/canvas/Image.h"
#include "engine/canvas/RectTransform.h"
#include "engine/canvas/Text.h"
#include "engine/canvas/Toggle.h"
#include "pose/overlay/DrawBonesUGUI.h"
#include "pose/workout/MatchPoseProgress.h"
#include "training/replay/ReplayCameraView.h"
#include "training/video/FitnessVideo.h"
#include "ui/behaviours/VideoDisplayGlue.h"
#include "ui/coursewidgets/CourseWidgets.h"
#include "engine/core/Templates.h"
#include "framework/DataNodeComponent.h"
#include "shell/DataNodeVariables.h"
#include "shell/GameEntry.h"
#include "shell/UIFormAssetNames.h"
#include "training/handover/WorkoutHandOver.h"
#include "training/workout/D01_4_1_Form.h"
#include "training/workout/D03_Form.h"
#include "training/workout/ScreenSize.h"
#include "training/workout/WorkoutFigures.h"
#include "training/workout/WorkoutKit.h"
#include "training/workout/WorkoutPoses.h"
#include "ui/theme/PageKit.h"

namespace {

using engine::GameObject;
using workout_kit::Box;
using workout_kit::Figure;
using workout_kit::IconButton;
using workout_kit::Label;
using engine::Vec2;
using theme::TextRole;
namespace color = theme::color;

std::string L(const char* key) { return GameEntry::GetLocalText(key); }

// A hint skeleton on a shaded box of `boxSize` at `pos` from the anchor
// corner `anchor` of `parent` (the box is the drawer's own object, so hiding
// the drawer hides the box).
Morvexa::DrawBonesTipsUGUI* HintSkeleton(GameObject& parent, const std::string& name, Vec2 anchor, Vec2 pos,
                                         Vec2 boxSize) {
    auto* drawer = AddTipsSkeleton(parent, name, color::Warning, 8);
    auto* rect = drawer->gameObject()->GetComponent<engine::RectTransform>();
    rect->SetAnchors(anchor, anchor);
    rect->set_pivot(anchor);
    rect->set_anchoredPosition(pos);
    rect->set_sizeDelta(boxSize);
    auto* shade = drawer->gameObject()->AddComponent<engine::Image>();
    shade->set_color(color::ToastBackground);
    shade->raycastTarget = false;
    return drawer;
}

// The resolution list: the chosen label, a drop arrow, the labels below.
engine::Dropdown* ResolutionList(GameObject& parent, Vec2 pos) {
    auto* box = Box(parent, "ResolutionDropDown", pos, {190, 96});
    theme::MakeRounded(*box->gameObject(), color::Surface, theme::radius::Medium);
    auto* dropdown = box->gameObject()->AddComponent<engine::Dropdown>();
    auto* caption = theme::AddLabel(*box->gameObject(), "Label", "", TextRole::Body, color::TextPrimary,
                                    engine::TextAnchor::MiddleCenter);
    caption->rectTransform()->Stretch(0, 0, 44, 0);
    dropdown->captionText = caption;
    theme::AddIcon(*box->gameObject(), "Arrow", "arrow_drop_down", 48, color::TextSecondary, {64, 0});
    box->gameObject()->AddComponent<PointerDownNotice>();
    return dropdown;
}

MatchPose* Matcher(GameObject& root, const std::string& name, std::string target) {
    auto* go = GameObject::Create(name, &root);
    auto* matcher = go->AddComponent<MatchPose>();
    if (!target.empty()) matcher->_orgSSIData.push_back(std::move(target));
    return matcher;
}

void BuildD03(GameObject& root) {
    theme::SetUpPage(root, UIViewForm::bgBlack);
    auto* form = root.AddComponent<D03_Form>();
    form->UIDirection = UIDirection::Horizontal;
    form->FeedBackComp = root.AddComponent<Morvexa::FeedBack>();
    form->ReplayComp = root.AddComponent<Morvexa::Replay>();
    form->HearCalculation = root.AddComponent<Morvexa::HearCalculation>();
    form->MatchPoseQuit = Matcher(root, "MatchPoseQuit", WorkoutPoses::QuitPose());
    form->MatchPoseContinue = Matcher(root, "MatchPoseContinue", WorkoutPoses::ContinuePose());
    form->MatchPoseLeft = Matcher(root, "MatchPoseLeft", WorkoutPoses::LeftPose());
    form->MatchPoseRight = Matcher(root, "MatchPoseRight", WorkoutPoses::RightPose());

    // The coach video in the middle, the user's camera picture beside it,
    // mirrored as a mirror is.
    // Their frames follow the screen-size switch (the page's first child, so
    // the figures and panels draw over them).
    auto* coach = Box(root, "CourseVideo", {}, {});
    coach->SetPlacement({0, 0}, {1, 1}, {0, 0}, {0, 0});
    auto* display = coach->gameObject()->AddComponent<DisplayUGUI>();
    coach->gameObject()->AddComponent<AutoAddMediaPlayerToUGUI>()->displayUGUI = display;
    auto* camera = Box(root, "CameraImage", {}, {});
    form->CameraImage = camera->gameObject()->AddComponent<engine::RawImage>();
    form->CameraImage->set_enabled(false);  // drawn once the camera delivers
    // Mirrored in the picture, not by the frame: a frame turned over about
    // its pivot (the bottom-right corner) would lie off the screen.
    form->CameraImage->set_uvRect({1, 0, -1, 1});
    camera->set_pivot({1, 0});  // the small window sits in from the bottom-right corner
    // The user's skeleton over the picture (the drawer mirrors the points).
    form->CameraDrawBones = AddSkeleton(*camera->gameObject(), "CameraDrawBones", color::Success, 6);
    form->CameraDrawBones->gameObject()->SetActive(false);

    // The control overlay over both pictures, below the page's own controls.
    form->FitnessVideo = AddFitnessVideo(root);
    // The pose the coming unit ends on, at the top right.
    form->TipsDrawBones = HintSkeleton(root, "TipsDrawBones", {1, 1}, {-45, -190}, {313.5f, 355.5f});
    form->TipsDrawBones->gameObject()->SetActive(false);

    auto bar = theme::AddTitleBar(root, "");
    form->CourseNameText = bar.title;
    form->CurrentCourseVideoText = Label(*bar.root, "CurrentCourseVideoText", "", TextRole::Body, {560, 0}, {200, 80},
                                         color::TextSecondary);
    form->PauseButton = IconButton(*bar.root, "PauseButton", "pause", {860, 0});
    form->ResolveButton = IconButton(*bar.root, "ResolveButton", "menu_book", {-600, 0})->gameObject();
    IconButton(*bar.root, "setting", "settings", {-740, 0});
    form->ResolutionDropDown = ResolutionList(*bar.root, {-430, 0});
    auto* sizeBox = Box(*bar.root, "SwitchScreenSize", {720, 0}, {120, 120});
    auto* sizeBack = theme::MakeRounded(*sizeBox->gameObject(), color::Surface, 60);
    auto* sizeToggle = sizeBox->gameObject()->AddComponent<engine::Toggle>();
    sizeToggle->targetGraphic = sizeBack;
    // Lit while the video fills the screen (the default screen).
    sizeToggle->graphic = theme::AddPanel(*sizeBox->gameObject(), "On", color::Primary, 60);
    theme::AddIcon(*sizeBox->gameObject(), "Icon", "fullscreen", 64, color::TextPrimary);
    auto* sizeSwitch = GameObject::Create("ScreenSize", &root)->AddComponent<SwitchScreenSize>();
    sizeSwitch->toggle = sizeToggle;
    sizeSwitch->VideoTransform = coach;
    sizeSwitch->ScreenTransform = camera;
    sizeSwitch->page = form;

    // The figures down the left edge; the dial's needle turns with the heart rate.
    form->DataCal = Figure(root, "DataCal", L("Calories"), "local_fire_department", {-780, 260});
    form->DataHeartRate = Figure(root, "DataHeartRate", L("Heart rate"), "favorite", {-780, 80});
    // The belt pop-up from the heart-rate tile.
    auto* belt = IconButton(*form->DataHeartRate->gameObject()->parent()->parent(), "BluetoothPop",
                            "bluetooth", {110, -30});
    belt->GetComponent<engine::RectTransform>()->set_sizeDelta({72, 72});
    belt->gameObject()->GetComponentInChildren<engine::Text>()->set_fontSize(44);
    auto* dial = theme::AddPanel(root, "Dial", color::Surface, 110, {220, 220});
    dial->rectTransform()->set_anchoredPosition({-780, -160});
    auto* needle = Box(*dial->gameObject(), "DataExerciseIntensity", {}, {12, 90});
    needle->set_pivot({0.5f, 0.0f});
    needle->gameObject()->AddComponent<engine::Image>()->set_color(color::Primary);
    form->DataExerciseIntensity = needle;

    auto* scorePanel = theme::AddPanel(root, "ScorePanel", color::Surface, theme::radius::Large, {260, 180});
    scorePanel->rectTransform()->set_anchoredPosition({-780, -400});
    Label(*scorePanel->gameObject(), "Caption", L("Score"), TextRole::Caption, {0, 50}, {220, 50},
          color::TextSecondary);
    form->ScoreText = Label(*scorePanel->gameObject(), "ScoreText", "00", TextRole::Display, {0, -20}, {220, 100});
    form->ScorePanel = scorePanel->gameObject();

    // The score pops rise over the camera picture.
    auto* pops = Box(root, "ScoreAnimation", {0, 240}, {520, 120});
    form->ScoreAnimation = pops->gameObject()->AddComponent<ScoreAnimation>();
    auto pop = [&](const char* name, const std::string& label, engine::Color colour) {
        auto* go = Box(*pops->gameObject(), name, {}, {600, 120})->gameObject();
        auto* item = go->AddComponent<ScoreAnimationItem>();
        item->Group = go->AddComponent<engine::CanvasGroup>();
        item->Group->set_alpha(0);
        item->ScoreImage = theme::AddPanel(*go, "ScoreImage", colour, 60, {360, 110});
        Label(*go, "Label", label, TextRole::Title, {-40, 0}, {300, 100}, color::OnPrimary);
        item->ScoreText = Label(*go, "ScoreText", "", TextRole::Title, {130, 0}, {120, 100}, color::OnPrimary);
        return item;
    };
    form->ScoreAnimation->Miss = pop("Miss", L("Miss"), color::SurfaceHigh);
    form->ScoreAnimation->Good = pop("Good", L("Good"), color::Success);
    form->ScoreAnimation->Great = pop("Great", L("Great"), color::Warning);
    form->ScoreAnimation->Excellent = pop("Excellent", L("Excellent"), color::Primary);

    // The pause panel: quit, previous, continue, next.
    auto* pause = GameObject::Create("PauseUI", &root);
    pause->ReplaceTransform<engine::RectTransform>()->Stretch();
    // The dimming lets touches through: the control overlay below it stays
    // usable while paused (its seek bar along the bottom edge).
    auto* dim = pause->AddComponent<engine::Image>();
    dim->set_color(color::Overlay);
    dim->raycastTarget = false;
    Label(*pause, "Title", L("Paused"), TextRole::Display, {0, 260}, {900, 120});
    // Clear of the figures down the left edge.
    theme::AddSecondaryButton(*pause, "QuitCourse", L("Quit"), {-480, -40}, {290, 112});
    theme::AddSecondaryButton(*pause, "LastVideo", L("Previous"), {-160, -40}, {290, 112});
    theme::AddPrimaryButton(*pause, "ContinueCourse", L("Continue"), {160, -40}, {290, 112});
    theme::AddSecondaryButton(*pause, "NextVideo", L("Next"), {480, -40}, {290, 112});
    IconButton(*pause, "ScreencastHelp", "cast", {640, 260});
    IconButton(*pause, "Feedback", "feedback", {780, 260});
    // The user as the pose buttons see it, at the top left.
    form->PauseTipsDrawBones = HintSkeleton(*pause, "PauseTipsDrawBones", {0, 1}, {45, -170}, {300, 320});
    form->PauseTipsDrawBones->gameObject()->SetActive(false);
    form->PauseUI = pause;
}

// A bar that fills from the left.
engine::Image* FillBar(GameObject& parent, const std::string& name, Vec2 pos, Vec2 barSize, engine::Color colour) {
    auto* image = Box(parent, name, pos, barSize)->gameObject()->AddComponent<engine::Image>();
    image->set_color(colour);
    image->set_type(engine::Image::Type::Filled);
    image->set_fillMethod(engine::Image::FillMethod::Horizontal);
    return image;
}

// A framing choice: a rounded toggle with an icon and a caption, and the
// frame image drawn over the camera picture while it is on.
engine::Toggle* FramingToggle(GameObject& parent, const std::string& name, std::string_view icon,
                              const std::string& caption, Vec2 pos, engine::ToggleGroup* group) {
    auto* box = Box(parent, name, pos, {320, 120});
    auto* back = theme::MakeRounded(*box->gameObject(), color::Surface);
    auto* toggle = box->gameObject()->AddComponent<engine::Toggle>();
    toggle->targetGraphic = back;
    auto* on = theme::AddPanel(*box->gameObject(), "On", color::Primary);
    toggle->graphic = on;
    theme::AddIcon(*box->gameObject(), "Icon", icon, 48, color::TextPrimary, {-115, 0});
    Label(*box->gameObject(), "Caption", caption, TextRole::Body, {35, 0}, {230, 80});
    toggle->set_group(group);
    return toggle;
}

void BuildD01_4_1(GameObject& root) {
    theme::SetUpPage(root, UIViewForm::bgBlack);
    auto* form = root.AddComponent<D01_4_1_Form>();
    form->UIDirection = UIDirection::Horizontal;
    auto* camera = Box(root, "CameraImage", {0, 0}, {1440, 1080});
    form->CameraImage = camera->gameObject()->AddComponent<engine::RawImage>();
    form->CameraImage->set_enabled(false);  // drawn once the camera delivers
    camera->localScale = {-1, 1, 1};
    form->DrawBones = AddSkeleton(*camera->gameObject(), "DrawBones", color::Success, 6);
    form->DrawBones->transform()->localScale = {-1, 1, 1};  // the drawer mirrors the points itself
    form->DrawBones->gameObject()->SetActive(false);

    // The target box the user steps into; its frame turns green while the
    // start pose is held.
    // Between the title bar and the tips.
    auto* boxRect = Box(root, "BgBox", {0, -10}, {560, 800});
    form->BgBox = theme::AddOutline(*boxRect->gameObject(), "Frame", D01_4_1_Form::SSIFailColor, theme::radius::Large, 8);
    auto* full = theme::AddOutline(*boxRect->gameObject(), "FullImage", color::TextSecondary, theme::radius::Large, 3);
    form->FullImage = full->gameObject();
    auto* up = Box(*boxRect->gameObject(), "UpImage", {0, 150}, {560, 500});
    theme::AddOutline(*up->gameObject(), "Frame", color::TextSecondary, theme::radius::Large, 3);
    form->UpImage = up->gameObject();
    form->FullImage->SetActive(false);
    form->UpImage->SetActive(false);

    auto* matcherGo = GameObject::Create("MatchPose", &root);
    form->MatchPose = matcherGo->AddComponent<MatchPoseWithStartTime>();
    if (auto target = WorkoutPoses::StartPose(); !target.empty()) form->MatchPose->_orgSSIData.push_back(target);

    auto* progress = theme::AddPanel(root, "PoseProgress", color::Surface, theme::radius::Large, {300, 300});
    progress->rectTransform()->set_anchoredPosition({0, -40});
    form->PoseProgress = progress->gameObject()->AddComponent<MatchPoseProgress>();
    form->PoseProgress->ForntImg = FillBar(*progress->gameObject(), "Fill", {0, -130}, {260, 20}, color::Success);
    form->PoseProgress->TimeText = Label(*progress->gameObject(), "TimeText", "3", TextRole::Display, {0, 20}, {260, 160});

    auto bar = theme::AddTitleBar(root, L("Calibration"));
    auto* ring = theme::AddPanel(*bar.root, "CountDownUI", color::Surface, 56, {112, 112});
    ring->rectTransform()->set_anchoredPosition({860, 0});
    form->CountDownUI = ring->gameObject()->AddComponent<CircularProgressBar>();
    form->CountDownUI->ImageBar = FillBar(*ring->gameObject(), "Bar", {0, -46}, {96, 10}, color::Primary);
    form->CountDownUI->NumberText = Label(*ring->gameObject(), "Number", "60", TextRole::Title, {0, 6}, {100, 80});

    auto* buttons = GameObject::Create("BUttons", &root);
    buttons->ReplaceTransform<engine::RectTransform>()->Stretch();
    auto* group = buttons->AddComponent<engine::ToggleGroup>();
    form->FullToggle = FramingToggle(*buttons, "FullToggle", "accessibility_new", L("Full body"), {-760, 120}, group);
    form->UpToggle = FramingToggle(*buttons, "UpToggle", "person", L("Upper body"), {-760, -40}, group);
    theme::AddSecondaryButton(*buttons, "BestPosition", L("BestPosition"), {-760, -200}, {320, 112});
    form->BUttons = buttons;

    auto* tips = theme::AddPanel(root, "Tips", color::ToastBackground, theme::radius::Medium, {1100, 110});
    tips->rectTransform()->set_anchoredPosition({0, -470});
    form->TipsText = Label(*tips->gameObject(), "TipsText", L(D01_4_1_Form::TipEnterBox), TextRole::Body, {},
                           {1060, 100});
    form->TipsPanel = tips->gameObject();
}

// One settings row: a caption at the left, a toggle at the right.
engine::Toggle* SettingRow(GameObject& parent, const std::string& name, const std::string& caption, float y,
                           engine::ToggleGroup* group) {
    auto* row = theme::AddPanel(parent, name, color::Surface, theme::radius::Medium, {1200, 130});
    row->rectTransform()->set_anchoredPosition({0, y});
    Label(*row->gameObject(), "Caption", caption, TextRole::Body, {-150, 0}, {800, 100}, color::TextPrimary,
          engine::TextAnchor::MiddleLeft);
    auto* box = Box(*row->gameObject(), "Toggle", {500, 0}, {96, 96});
    auto* back = theme::MakeRounded(*box->gameObject(), color::SurfaceHigh, theme::radius::Small);
    auto* toggle = box->gameObject()->AddComponent<engine::Toggle>();
    toggle->targetGraphic = back;
    toggle->graphic = theme::AddIcon(*box->gameObject(), "Checkmark", "check", 72, color::Primary);
    if (group) toggle->set_group(group);
    return toggle;
}

void BuildD02_2(GameObject& root) {
    theme::SetUpPage(root);
    auto* form = root.AddComponent<D02_2_Form>();
    form->UIDirection = UIDirection::Horizontal;
    theme::AddTitleBar(root, L("Training settings"));
    form->conciseToggle = SettingRow(root, "conciseToggle", L("Concise mode"), 220, nullptr);
    auto* layouts = GameObject::Create("Layouts", &root);
    layouts->ReplaceTransform<engine::RectTransform>()->Stretch();
    auto* group = layouts->AddComponent<engine::ToggleGroup>();
    form->maximumToggle = SettingRow(*layouts, "maximumToggle", L("Maximum screen"), 40, group);
    form->defaultToggle = SettingRow(*layouts, "defaultToggle", L("Default screen"), -120, group);
}

}  // namespace

void RegisterWorkoutTemplates() {
    engine::Templates::Register(UIFormAssetNames::View_D01_4_1, BuildD01_4_1);
    engine::Templates::Register(UIFormAssetNames::View_D03, BuildD03);
    engine::Templates::Register(UIFormAssetNames::View_D02_2, BuildD02_2);
}
