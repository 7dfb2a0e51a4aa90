/*
 * Lets the user place and size a coach figure over the camera picture, then plays the workout with
 * the coach in that place. D09_1_FromUI moves the figure with the pointer and, when a drag ends,
 * packs its local position and the slider's scale into a D09_1_Data. D09_2_Form receives that as
 * its open data and applies it to the video's parent and its own size slider. Both pages start the
 * pose camera and refresh its picture every visible frame through ShowCamera. The set-up page
 * leaves the camera running when it closes; the workout page closes it.
 */
#include "training/cinema/ARCoachPages.h"

#include "engine/canvas/EventSystem.h"
#include "engine/canvas/Screen.h"
#include "engine/core/Log.h"
#include "pose/pointer/PoseAccess.h"
#include "shell/GameEntry.h"
#include "shell/UIFormAssetNames.h"
#include "shell/UIStack.h"
#include "training/navigation/JumpCourseUtility.h"
#include "training/video/VideoManager.h"

namespace {

constexpr const char* kChannel = "training";

// Moves `rect` to where `screenPoint` meets its plane; false when it cannot
// be converted (a degenerate rectangle).
bool MoveToScreenPoint(engine::RectTransform& rect, engine::Vec2 screenPoint) {
    engine::Vec3 world;
    // On failure the element keeps its old position, which is why the callers here can ignore the
    // result.
    if (!engine::RectTransformUtility::ScreenPointToWorldPointInRectangle(rect, screenPoint, world)) return false;
    rect.set_position(world);
    return true;
}

// Meant to be called every frame: the texture is assigned only when it has changed, and the image
// is disabled while there is no camera texture, so an old picture does not stay up.
void ShowCamera(engine::RawImage* image) {
    if (!image) return;
    auto texture = PoseAccess::CameraTexture();
    if (texture && image->texture() != texture) image->set_texture(texture);
    image->set_enabled(texture != nullptr);
}

}  // namespace

// ---- SliderChangeSize ----

void SliderChangeSize::Start() {
    // Keeps a repeated Start from adding a second listener. The flag is set only once a slider is
    // found, so a Start without one does not block a later binding.
    if (bound_) return;
    if (auto* slider = scaleSlider.Get()) {
        bound_ = true;
        slider->onValueChanged.AddListener([this](float v) { SetVal(v); });
    }
}

void SliderChangeSize::SetVal(float value) {
    if (auto* slider = scaleSlider.Get()) {
        // Setting the value silently matters because the slider's listener calls SetVal again.
        // Reading it back keeps figure and slider equal: with a range of 0.5 to 2, a request for 3
        // scales the figure to 2. Without a slider the value is used as given.
        slider->SetValueWithoutNotify(value);
        value = slider->value();  // as the slider's range holds it
    }
    if (auto* figure = coach.Get()) figure->localScale = {value, value, value};
}

float SliderChangeSize::GetVal() const {
    auto* slider = scaleSlider.Get();
    // Without a slider the size is 1, the same default as D09_1_Data::scale.
    return slider ? slider->value() : 1.0f;
}

// ---- IconPositionMove, VideoPositionMove ----

void IconPositionMove::Start() { transform()->localPosition = ParkedPosition; }

void IconPositionMove::Update() {
    auto* events = engine::EventSystem::current();
    auto* rect = dynamic_cast<engine::RectTransform*>(transform());
    // Nothing moves while the pointer is up, so after a release the marker stays at the last point
    // and does not return to its parked position.
    if (!events || !rect || !events->IsPointerPressed(0)) return;
    if (const auto* pointer = events->pointer(0)) {
        last_ = pointer->position;
        MoveToScreenPoint(*rect, last_);
    }
}

void VideoPositionMove::OnDrag(engine::PointerEventData& e) {
    auto* rect = dynamic_cast<engine::RectTransform*>(transform());
    if (!rect) return;
    last_ = e.position;
    // Goes to the pointer itself rather than adding the drag's movement, so the element's position
    // snaps to the finger when the drag begins.
    MoveToScreenPoint(*rect, last_);
}

// ---- D09_2_Form ----

void D09_2_Form::OnOpen(const std::any& userData) {
    VideoWorkoutForm::OnOpen(userData);
    auto* parent = VideoImageParent.Get();
    // The cast matches the exact type only; empty open data or any other type takes the branch
    // below.
    if (const auto* data = std::any_cast<D09_1_Data>(&userData)) {
        if (auto* size = SliderChangeSize.Get()) size->SetVal(data->scale);
        if (parent) parent->localPosition = data->offsetPosition;
    } else {
        // A reused page must not keep an earlier workout's place.
        if (auto* size = SliderChangeSize.Get()) size->SetVal(1);
        if (parent) parent->localPosition = {};
        engine::Log::Info("AR coach workout opened without a placement: the coach keeps the layout's place", kChannel);
    }
    PoseAccess::Init(true);
    engine::Screen::set_sleepTimeout(engine::SleepTimeout::NeverSleep);
}

void D09_2_Form::OnUpdate(float elapseSeconds, float realElapseSeconds) {
    VideoWorkoutForm::OnUpdate(elapseSeconds, realElapseSeconds);
    // The base update above also runs while the page is hidden; only the picture updates are
    // skipped.
    if (!Visible()) return;
    ShowCamera(CameraRawImage.Get());
    if (auto* image = VideoImage.Get())
        if (auto* player = GameEntry::Video.Get()) image->set_source(player->GetVideoTexture());
}

void D09_2_Form::OnClose(bool isShutdown, const std::any& userData) {
    VideoWorkoutForm::OnClose(isShutdown, userData);
    PoseAccess::CloseCamera();
    // Releases the video's texture so that the closed page does not hold on to it.
    if (auto* image = VideoImage.Get()) image->set_source(nullptr);
}

void D09_2_Form::GotoLastVideo() { JumpCourseUtility::GotoLastARCourse(this); }
void D09_2_Form::GotoNextVideo() { JumpCourseUtility::GotoNextARCourse(this); }

// ---- D09_1_FromUI ----

void D09_1_FromUI::OnOpen(const std::any& userData) {
    UIViewForm::OnOpen(userData);
    engine::Log::Info("AR教练模式已开启", kChannel);
    // An x of 90000 puts the figure far outside the layout, so it is not seen until the first
    // press brings it to the finger.
    if (auto* figure = coach.Get()) figure->localPosition = StartPosition;
    if (auto* player = GameEntry::Video.Get()) player->Stop();
    firstFrame_ = true;
    // A camera that already runs (in another mode) is kept as it is.
    if (!PoseAccess::CameraIsPlaying()) PoseAccess::Init(true);
    engine::Screen::set_sleepTimeout(engine::SleepTimeout::NeverSleep);
}

void D09_1_FromUI::OnReveal() {
    UIViewForm::OnReveal();
    engine::Screen::set_orientation(engine::ScreenOrientation::LandscapeLeft);
    SetCameraBackGroundColor(bgBlack, true);
}

// Hidden frames and the first visible one return early, and they skip the base class update too,
// which runs last here.
void D09_1_FromUI::OnUpdate(float elapseSeconds, float realElapseSeconds) {
    if (!Visible()) return;
    if (firstFrame_) {
        firstFrame_ = false;
        return;
    }
    if (auto* figure = coach.Get()) {
        const engine::Vec3 p = figure->localPosition;
        const float dx = p.x - offsetPosition_.x, dy = p.y - offsetPosition_.y, dz = p.z - offsetPosition_.z;
        // Compares squared distances, so 1e-10 means a move of 0.00001 units: a shift of 0.001
        // gives 1e-6 and is copied, while rounding noise below the limit is not.
        if (dx * dx + dy * dy + dz * dz >= 1e-10f) offsetPosition_ = p;
    }
    ShowCamera(webCamera.Get());
    UIViewForm::OnUpdate(elapseSeconds, realElapseSeconds);
}

void D09_1_FromUI::MoveTo(engine::Vec2 screenPoint) {
    lastPoint_ = screenPoint;
    if (auto* figure = coach.Get()) MoveToScreenPoint(*figure, screenPoint);
}

// A press already places the figure, but only the end of a drag goes on to the workout; a plain
// tap leaves the user on this page to adjust the size.
void D09_1_FromUI::OnPointerDown(engine::PointerEventData& e) { MoveTo(e.position); }
void D09_1_FromUI::OnDrag(engine::PointerEventData& e) { MoveTo(e.position); }
void D09_1_FromUI::OnEndDrag(engine::PointerEventData&) { GotoWorkout(); }

void D09_1_FromUI::GotoWorkout() {
    // The figure's place as the drag left it (the per-frame copy may be a
    // move behind when the finger lifts in the frame it last moved).
    if (auto* figure = coach.Get()) offsetPosition_ = figure->localPosition;
    // A figure left at (120, -40, 0) with the slider at 1.5 opens the workout with offsetPosition
    // (120, -40, 0) and scale 1.5. D09_2_Form looks for exactly this type, so a changed type here
    // must be changed there too.
    D09_1_Data data;
    data.offsetPosition = offsetPosition_;
    auto* size = slider.Get();
    data.scale = size ? size->GetVal() : 1.0f;
    if (auto* stack = GameEntry::UIStack.Get()) stack->CloseAndOpen(UIFormAssetNames::View_D09_2, data);
}

void D09_1_FromUI::OnClose(bool isShutdown, const std::any& userData) {
    UIViewForm::OnClose(isShutdown, userData);
    if (auto* player = GameEntry::Video.Get()) player->Stop();
    // Set again so that a reused page skips its first visible frame as a new one does.
    firstFrame_ = true;
}
