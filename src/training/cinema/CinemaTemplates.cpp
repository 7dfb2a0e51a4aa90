/*
 * Builds the widget trees of three full-page forms in code and registers each builder under its
 * form's asset name. Both workout builders lay down the picture, then the control overlay, then
 * the shared bar, figures and pause panel, so that later objects lie over earlier ones. The AR
 * set-up page reuses the camera picture and the size slider but has its own title bar. Builders
 * put the widgets a form must reach into its fields, while other buttons are known to the form
 * just by their object names.
 */
#include <string>

#include "engine/canvas/Dropdown.h"
#include "engine/canvas/Image.h"
#include "engine/canvas/RectTransform.h"
#include "engine/canvas/Slider.h"
#include "engine/canvas/Text.h"
#include "engine/core/Templates.h"
#include "pose/workout/HearCalculation.h"
#include "shell/GameEntry.h"
#include "shell/UIFormAssetNames.h"
#include "training/cinema/ARCoachPages.h"
#include "training/cinema/CoachSilhouette.h"
#include "ui/behaviours/VideoDisplayGlue.h"
#include "training/workout/WorkoutKit.h"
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

// The coach video's frame on the AR pages (16:9 like the video), centred;
// the set-up page's figure and the workout's video share it, so a place
// chosen on one is the same place on the other.
constexpr Vec2 kCoachFrame{480, 270};
// Ends of the size slider on both AR pages. Taken as factors on the 480 by 270 frame, 0.5 gives
// 240 by 135 and 2.5 gives 1200 by 675. The starting value 1 must stay between them.
constexpr float kMinCoachScale = 0.5f, kMaxCoachScale = 2.5f;

// The lookup happens while a page is being built; widgets receive the resulting text, not the key.
std::string L(const char* key) { return GameEntry::GetLocalText(key); }

// A slider with a track, a fill and a round handle.
engine::Slider* AddSlider(GameObject& parent, const std::string& name, Vec2 pos, Vec2 sliderSize) {
    auto* rect = Box(parent, name, pos, sliderSize);
    // A radius of half the height turns the track's ends into half circles.
    theme::MakeRounded(*rect->gameObject(), color::SurfaceHigh, sliderSize.y / 2);
    auto* slider = rect->gameObject()->AddComponent<engine::Slider>();
    auto* fillArea = Box(*rect->gameObject(), "Fill Area", {}, {});
    fillArea->Stretch();
    auto* fill = Box(*fillArea->gameObject(), "Fill", {}, {});
    fill->Stretch();
    // The fill takes no touches, so a press on the filled part still reaches the track beneath it.
    theme::MakeRounded(*fill->gameObject(), color::Primary, sliderSize.y / 2)->raycastTarget = false;
    auto* handleArea = Box(*rect->gameObject(), "Handle Slide Area", {}, {});
    // The handle's area is half a track height shorter at each end, so the knob's centre stops at
    // the middle of the rounded ends. A 440 by 24 slider loses 12 on both sides and leaves 416 of
    // travel.
    handleArea->Stretch(sliderSize.y / 2, 0, sliderSize.y / 2, 0);
    // Twice the track's height, with a corner radius of one track height, makes the knob a circle:
    // 48 across with radius 24 on a track of 24.
    auto* handle = Box(*handleArea->gameObject(), "Handle", {}, {sliderSize.y * 2, sliderSize.y * 2});
    auto* knob = theme::MakeRounded(*handle->gameObject(), color::TextPrimary, sliderSize.y);
    slider->fillRect = fill;
    slider->handleRect = handle;
    slider->targetGraphic = knob;
    return slider;
}

// What both workout pages show over their picture: the title bar with the
// controls, the figures and the dial, and the pause panel.
void BuildWorkoutChrome(GameObject& root, VideoWorkoutForm& form) {
    // The calculation sits on the same object as the form, which keeps a plain pointer to it.
    form.HearCalculation = root.AddComponent<Morvexa::HearCalculation>();
    // The title starts empty because the form writes the video's name into it at each opening.
    auto bar = theme::AddTitleBar(root, "");
    form.CourseNameText = bar.title;
    form.CurrentCourseVideoText = Label(*bar.root, "CurrentCourseVideoText", "", TextRole::Body, {560, 0}, {200, 80},
                                        color::TextSecondary);
    form.PauseButton = IconButton(*bar.root, "PauseButton", "pause", {860, 0});
    // Kept as an object rather than a button: the form switches it on or off, depending on whether
    // the video has teaching entries.
    form.ResolveButton = IconButton(*bar.root, "ResolveButton", "menu_book", {-600, 0})->gameObject();
    // Object names such as this one are compared literally in the form's OnButtonClickMessage.
    // Renaming one here without changing it there leaves the button without effect.
    IconButton(*bar.root, "BluetoothPop", "bluetooth", {-740, 0});
    IconButton(*bar.root, "ScreencastHelp", "cast", {720, 0});

    // The resolution choice, between the title and the buttons.
    auto* resolution = Box(*bar.root, "ResolutionDropDown", {380, 0}, {180, 88});
    theme::MakeRounded(*resolution->gameObject(), color::Surface);
    auto* dropdown = resolution->gameObject()->AddComponent<engine::Dropdown>();
    auto* caption = theme::AddLabel(*resolution->gameObject(), "Label", "", TextRole::Body, color::TextPrimary,
                                    engine::TextAnchor::MiddleCenter);
    // The inset of 40 at the right keeps the caption off the arrow's centre: the box reaches 90
    // from its middle, so the caption ends at 50 and the arrow is centred at 64.
    caption->rectTransform()->Stretch(0, 0, 40, 0);
    dropdown->captionText = caption;
    theme::AddIcon(*resolution->gameObject(), "Arrow", "arrow_drop_down", 44, color::TextSecondary, {64, 0});
    // Must sit on the drop-down's own object, since OnInit looks for it there to pause the workout
    // on a press.
    resolution->gameObject()->AddComponent<PointerDownRelay>();
    form.ResolutionDropDown = dropdown;

    form.DataCal = Figure(root, "DataCal", L("Calories"), "local_fire_department", {-780, 260});
    form.DataHeartRate = Figure(root, "DataHeartRate", L("Heart rate"), "favorite", {-780, 80});
    auto* dial = theme::AddPanel(root, "Dial", color::Surface, 110, {220, 220});
    dial->rectTransform()->set_anchoredPosition({-780, -160});
    auto* needle = Box(*dial->gameObject(), "DataExerciseIntensity", {}, {12, 90});
    // With the pivot at the lower end, the needle swings about the dial's centre; a central pivot
    // would spin it about its own middle. Its length of 90 stays within the dial's radius of 110.
    needle->set_pivot({0.5f, 0.0f});
    needle->gameObject()->AddComponent<engine::Image>()->set_color(color::Primary);
    form.DataExerciseIntensity = needle;

    // Built last, so the panel covers the bar and figures as well as the picture.
    auto* pause = GameObject::Create("PauseUI", &root);
    pause->ReplaceTransform<engine::RectTransform>()->Stretch();
    pause->AddComponent<engine::Image>()->set_color(color::Overlay);
    Label(*pause, "Title", L("Paused"), TextRole::Display, {0, 260}, {900, 120});
    theme::AddSecondaryButton(*pause, "QuitCourse", L("Quit"), {-560, -40}, {320, 112});
    theme::AddSecondaryButton(*pause, "LastVideo", L("Previous"), {-190, -40}, {320, 112});
    theme::AddPrimaryButton(*pause, "ContinueCourse", L("Continue"), {190, -40}, {320, 112});
    theme::AddSecondaryButton(*pause, "NextVideo", L("Next"), {560, -40}, {320, 112});
    theme::AddSecondaryButton(*pause, "Feedback", L("Feedback"), {0, -220}, {320, 112});
    // Starts hidden; from then on PauseCourse shows it, and PlayCourse and each opening hide it.
    pause->SetActive(false);
    form.PauseUI = pause;
}

// The user's camera picture over the whole page, mirrored as a mirror is.
engine::RawImage* CameraPicture(GameObject& root, const std::string& name) {
    auto* camera = Box(root, name, {}, {});
    camera->Stretch();
    camera->localScale = {-1, 1, 1};
    auto* image = camera->gameObject()->AddComponent<engine::RawImage>();
    image->set_enabled(false);  // drawn once the camera delivers
    return image;
}

// Ties a slider to the given coach rect and returns the component that joins them, for the form to
// keep. The caller chooses the place, as the two AR pages have different free space.
SliderChangeSize* CoachSizeSlider(GameObject& root, engine::RectTransform* coach, Vec2 pos) {
    auto* panel = theme::AddPanel(root, "CoachSize", color::Surface, theme::radius::Large, {620, 150});
    panel->rectTransform()->set_anchoredPosition(pos);
    theme::AddIcon(*panel->gameObject(), "Icon", "zoom_out_map", 48, color::TextSecondary, {-250, 0});
    auto* slider = AddSlider(*panel->gameObject(), "SizeSlider", {40, 0}, {440, 24});
    slider->set_minValue(kMinCoachScale);
    slider->set_maxValue(kMaxCoachScale);
    // The range is set before the value so that 1 is judged against the final limits, and no
    // listener is told of this first value.
    slider->SetValueWithoutNotify(1);
    auto* size = panel->gameObject()->AddComponent<SliderChangeSize>();
    size->scaleSlider = slider;
    size->coach = coach;
    return size;
}

// The overlay is added between the video and the chrome: over the picture, but under the page's
// own buttons.
void BuildD03_1(GameObject& root) {
    theme::SetUpPage(root, UIViewForm::bgBlack);
    auto* form = root.AddComponent<D03_1_Form>();
    form->UIDirection = UIDirection::Horizontal;
    auto* video = Box(root, "CourseVideo", {}, {});
    video->Stretch();
    auto* display = video->gameObject()->AddComponent<DisplayUGUI>();
    video->gameObject()->AddComponent<AutoAddMediaPlayerToUGUI>()->displayUGUI = display;
    form->FitnessVideo = AddFitnessVideo(root);
    BuildWorkoutChrome(root, *form);
}

void BuildD09_2(GameObject& root) {
    theme::SetUpPage(root, UIViewForm::bgBlack);
    auto* form = root.AddComponent<D09_2_Form>();
    form->UIDirection = UIDirection::Horizontal;
    form->CameraRawImage = CameraPicture(root, "CameraRawImage");
    // Below the coach, so a drag on the coach moves it rather than reaching
    // the overlay's catch area.
    form->FitnessVideo = AddFitnessVideo(root);
    // The coach where the set-up page put it; a drag moves it on.
    auto* parent = Box(root, "VideoImageParent", {}, kCoachFrame);
    parent->gameObject()->AddComponent<VideoPositionMove>();
    auto* image = Box(*parent->gameObject(), "VideoImage", {}, {});
    // The picture fills its parent, so moving or sizing the parent alone carries the video with
    // it; the slider is given the parent for that reason.
    image->Stretch();
    form->VideoImage = image->gameObject()->AddComponent<VideoImage>();
    form->VideoImageParent = parent;
    form->SliderChangeSize = CoachSizeSlider(root, parent, {600, 290});  // clear of the overlay's bar
    BuildWorkoutChrome(root, *form);
}

void BuildD09_1(GameObject& root) {
    theme::SetUpPage(root, UIViewForm::bgBlack);
    auto* form = root.AddComponent<D09_1_FromUI>();
    form->UIDirection = UIDirection::Horizontal;
    form->webCamera = CameraPicture(root, "webCamera");
    auto* coach = Box(root, "Coach", {}, kCoachFrame);
    auto* figure = coach->gameObject()->AddComponent<engine::RawImage>();
    // Drawn at the frame's own size, 480 by 270, so the figure keeps its proportions in the frame.
    figure->set_texture(MakeCoachSilhouette(static_cast<int>(kCoachFrame.x), static_cast<int>(kCoachFrame.y)));
    form->coach = coach;
    // A ring under the finger while it is on the screen.
    auto* marker = Box(root, "FingerMarker", {}, {96, 96});
    // The ring must not catch the touch it marks. Its radius of 48 is half the 96 box, which makes
    // it a circle.
    theme::AddOutline(*marker->gameObject(), "Ring", color::Primary, 48, 6)->raycastTarget = false;
    marker->gameObject()->AddComponent<IconPositionMove>();
    auto bar = theme::AddTitleBar(root, L("AR coach mode"));
    (void)bar;
    auto* tip = theme::AddPanel(root, "Tips", color::ToastBackground, theme::radius::Medium, {1040, 100});
    tip->rectTransform()->set_anchoredPosition({-280, -440});
    // Touches pass through the hint, so the strip of page under it can still be chosen as a place.
    tip->raycastTarget = false;
    auto* text = theme::AddLabel(*tip->gameObject(), "Text", L("Touch where the coach should stand, then lift your finger"),
                                 TextRole::Body, color::TextPrimary, engine::TextAnchor::MiddleCenter);
    (void)text;
    // Placed beside the hint: that one spans x from -800 to 240, this panel from 330 to 950, so 90
    // units stay free between them.
    form->slider = CoachSizeSlider(root, coach, {640, -440});
}

}  // namespace

// Hands over the builders as functions under their form names; this has to run before one of these
// pages is asked for by name.
void RegisterCinemaTemplates() {
    engine::Templates::Register(UIFormAssetNames::View_D03_1, BuildD03_1);
    engine::Templates::Register(UIFormAssetNames::View_D09_1, BuildD09_1);
    engine::Templates::Register(UIFormAssetNames::View_D09_2, BuildD09_2);
}
