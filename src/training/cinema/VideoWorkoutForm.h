#pragma once

#include <any>
#include <functional>
#include <string>

#include "backend/api/MorvexaWebAPICourse.h"
#include "backend/records/PlayLogRecords.h"
#include "engine/canvas/Button.h"
#include "engine/canvas/Dropdown.h"
#include "engine/canvas/EventInterfaces.h"
#include "engine/canvas/RectTransform.h"
#include "engine/canvas/Text.h"
#include "engine/core/Routine.h"
#include "pose/workout/HearCalculation.h"
#include "shell/UIViewForm.h"
#include "training/results/ResultsPages.h"
#include "training/video/FitnessVideo.h"
#include "training/workout/D03_Form.h"

// Tells of a press on its object (the resolution drop-down pauses the
// workout when touched); the object's other handlers get the press too.
class PointerDownRelay : public engine::Component, public engine::IPointerDownHandler {
public:
    std::function<void()> onPointerDown;
    void OnPointerDown(engine::PointerEventData&) override {
        if (onPointerDown) onPointerDown();
    }
};

// The workout pages that play a course video without scoring: the cinema
// page and the AR coach page. This holds everything they share (the play
// addresses, the loading pop-up, calories and heart rate, pause and
// continue, the end of the video into the results page, the early exit's
// partial log); each page says how it differs.
class VideoWorkoutForm : public UIViewForm {
public:
    static constexpr float LoadingDelay = 1.0f;

    Morvexa::HearCalculation* HearCalculation = nullptr;
    engine::Weak<::FitnessVideo> FitnessVideo;  // the control overlay
    engine::Weak<engine::Text> DataCal, DataHeartRate, CourseNameText, CurrentCourseVideoText;
    engine::Weak<engine::RectTransform> DataExerciseIntensity;
    engine::Weak<engine::GameObject> PauseUI, ResolveButton;
    engine::Weak<engine::Button> PauseButton;
    engine::Weak<engine::Dropdown> ResolutionDropDown;

    ED03State state() const { return state_; }
    int videoDuration() const { return videoDuration_; }
    bool urlFailed() const { return urlFailed_; }

    void PlayCourse();
    void PauseCourse();
    // The log of the workout so far (an early exit) or of the whole video.
    backend::TMorvexaUserVideoPlayLog MakePlayLog(bool finished) const;

    void OnInit(const std::any& userData) override;
    void OnOpen(const std::any& userData) override;
    void OnClose(bool isShutdown, const std::any& userData) override;
    void OnReveal() override;
    void OnUpdate(float elapseSeconds, float realElapseSeconds) override;
    void InternalSetVisible(bool visible) override;
    void OnButtonClickMessage(const engine::UIButtonMessage& msg) override;
    void Back() override;

    // The player's play-complete callback.
    void OnPlayComplete();

    // The video's calorie figure: a number text, else 0.
    static float ParseCalorie(const std::string& text);

protected:
    // What tells the two pages apart.
    virtual VideoURLsType UrlType() const = 0;
    virtual const char* PlayStyle() const = 0;
    virtual ::CourseType ResultsCourseType() const = 0;
    virtual void GotoLastVideo() = 0;
    virtual void GotoNextVideo() = 0;

private:
    void StartPlayback(const backend::VideoUrls& urls);
    void OnUrlFailure();
    void OnPlayStarted();
    void OnResolutionChanged(int index);
    void StoreHandOver(const backend::TMorvexaUserVideoPlayLog& log);

    ED03State state_ = ED03State::Play;
    int videoDuration_ = 0;
    float loadingTimer_ = 0;
    bool loadingShown_ = false;
    bool urlFailed_ = false;
    int playCompleteToken_ = 0;
    int playStartedToken_ = 0;
    int openGeneration_ = 0;
};

// The cinema page: the course video alone, full screen.
class D03_1_Form : public VideoWorkoutForm {
public:
    void OnOpen(const std::any& userData) override;
    // The app loses focus when its window is minimised or hidden: the
    // workout pauses. Coming back from the cast page resumes after 1 s.
    void OnApplicationFocus(bool focus) override;

    static constexpr float CastResumeDelay = 1.0f;

protected:
    VideoURLsType UrlType() const override { return VideoURLsType::Normal; }
    const char* PlayStyle() const override { return "0"; }
    ::CourseType ResultsCourseType() const override { return ::CourseType::Normal; }
    void GotoLastVideo() override;
    void GotoNextVideo() override;

private:
    engine::Routine ResumeAfterCast();
    engine::RoutineHandle resume_;
};
