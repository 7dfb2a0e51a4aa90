#pragma once

#include <any>

#include "engine/canvas/EventInterfaces.h"
#include "engine/canvas/Image.h"
#include "engine/canvas/RectTransform.h"
#include "engine/canvas/Slider.h"
#include "engine/core/Math.h"
#include "training/cinema/VideoWorkoutForm.h"
#include "ui/graphics/VideoImage.h"

// Where the user placed the coach on the set-up page and how large: the
// open data of the AR coach workout.
struct D09_1_Data {
    engine::Vec3 offsetPosition{};  // the coach figure's local position
    float scale = 1;
};

// The coach size slider: scales its figure uniformly with the slider.
class SliderChangeSize : public engine::Component {
public:
    engine::Weak<engine::Slider> scaleSlider;
    engine::Weak<engine::RectTransform> coach;

    void SetVal(float value);
    float GetVal() const;
    void Start() override;

private:
    bool bound_ = false;
};

// An element that follows the primary pointer while it is held (a finger
// marker); parked off screen otherwise until the first press.
class IconPositionMove : public engine::Component {
public:
    static constexpr engine::Vec3 ParkedPosition{100000, 100000, 0};
    void Start() override;
    void Update() override;

private:
    engine::Vec2 last_{};
};

// An element that follows a drag started on it.
class VideoPositionMove : public engine::Component, public engine::IDragHandler, public engine::IDropHandler {
public:
    void OnDrag(engine::PointerEventData& e) override;
    void OnDrop(engine::PointerEventData&) override {}

private:
    engine::Vec2 last_{};
};

// The AR coach workout: the user's camera picture with the coach cut out of
// the course video laid over it where the set-up page placed it.
class D09_2_Form : public VideoWorkoutForm {
public:
    engine::Weak<engine::RawImage> CameraRawImage;
    engine::Weak<::VideoImage> VideoImage;
    engine::Weak<engine::RectTransform> VideoImageParent;
    engine::Weak<::SliderChangeSize> SliderChangeSize;

    void OnOpen(const std::any& userData) override;
    void OnUpdate(float elapseSeconds, float realElapseSeconds) override;
    void OnClose(bool isShutdown, const std::any& userData) override;

protected:
    VideoURLsType UrlType() const override { return VideoURLsType::AR; }
    const char* PlayStyle() const override { return "2"; }
    ::CourseType ResultsCourseType() const override { return ::CourseType::AR; }
    void GotoLastVideo() override;
    void GotoNextVideo() override;
};

// The set-up page before an AR coach workout: the camera picture and a coach
// figure the user places with a finger and sizes with the slider; the end of
// a drag starts the workout with that place and size.
class D09_1_FromUI : public UIViewForm,
                     public engine::IPointerDownHandler,
                     public engine::IBeginDragHandler,
                     public engine::IDragHandler,
                     public engine::IEndDragHandler {
public:
    static constexpr engine::Vec3 StartPosition{90000, 0, 0};

    engine::Weak<engine::RawImage> webCamera;
    engine::Weak<engine::RectTransform> coach;  // the dragged figure
    engine::Weak<SliderChangeSize> slider;

    const engine::Vec3& offsetPosition() const { return offsetPosition_; }
    bool firstFrame() const { return firstFrame_; }

    void OnOpen(const std::any& userData) override;
    void OnClose(bool isShutdown, const std::any& userData) override;
    void OnReveal() override;
    void OnUpdate(float elapseSeconds, float realElapseSeconds) override;

    void OnPointerDown(engine::PointerEventData& e) override;
    void OnBeginDrag(engine::PointerEventData&) override {}
    void OnDrag(engine::PointerEventData& e) override;
    void OnEndDrag(engine::PointerEventData& e) override;

    void GotoWorkout();

private:
    void MoveTo(engine::Vec2 screenPoint);

    engine::Vec3 offsetPosition_{};
    engine::Vec2 lastPoint_{};
    bool firstFrame_ = true;
};

// Registers "View_D03_1", "View_D09_1" and "View_D09_2".
void RegisterCinemaTemplates();
