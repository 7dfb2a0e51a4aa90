#pragma once

#include <any>
#include <optional>
#include <string>
#include <vector>

#include "backend/records/CourseRecords.h"
#include "engine/canvas/Button.h"
#include "engine/canvas/CanvasGroup.h"
#include "engine/canvas/Image.h"
#include "engine/canvas/ScrollRect.h"
#include "engine/canvas/Text.h"
#include "engine/canvas/Toggle.h"
#include "engine/canvas/UiEvent.h"
#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "shell/UIViewForm.h"
#include "ui/lists/FixedLists.h"

class CourseSectionItem;
class CourseSecitionGroup;

// An event with the row that raised it.
using CourseSectionEvent = engine::UiEvent<CourseSectionItem*>;

// One video of the course as a selectable row (pooled as "CourseLink"):
// name, duration, the mode tags, and the ranking and explanation buttons.
class CourseSectionItem : public engine::Component, public engine::IReferenceOwner {
public:
    backend::TMorvexaVideo Info;
    engine::Weak<engine::Toggle> Toggle;
    engine::Weak<engine::Text> Name;
    engine::Weak<engine::Text> Duration;
    engine::Weak<engine::GameObject> SmartTag, ARTag, OnlineBattleTag;
    engine::Weak<engine::Button> RankBtn, ExplainBtn;
    engine::Weak<CourseSecitionGroup> SecitionGroup;

    // Fills the row; the toggle is set before its listener is attached, so
    // the first row's initial selection raises nothing.
    void SetInfo(const backend::TMorvexaVideo& video, bool selected, engine::ToggleGroup* group);

    std::unique_ptr<engine::Component> Clone() const override;
    void RemapReferences(const engine::ReferenceMap& map) override;

private:
    void RemoveListeners();
    engine::ListenerId toggleListener_ = 0, rankListener_ = 0, explainListener_ = 0;
};

// The section container: one pooled row per video in a radio group.
class CourseSecitionGroup : public engine::Component, public engine::IReferenceOwner {
public:
    std::vector<backend::TMorvexaVideo> CousrseSectionItems;
    engine::Weak<engine::ToggleGroup> ToggleGroup;
    CourseSectionEvent OnSelectCourseItemEvent;
    CourseSectionEvent OnExplainClickEvent;
    CourseSectionEvent OnRankClickEvent;

    void CreateItem(const std::vector<backend::TMorvexaVideo>& videos);

    std::unique_ptr<engine::Component> Clone() const override;
    void RemapReferences(const engine::ReferenceMap& map) override;
};

// The strip of avatars of users who trained the course: with more than 3
// it scrolls on by one every 3 s, wrapping at the end.
class UserIcons : public engine::Component, public engine::IReferenceOwner {
public:
    static constexpr double kStepSeconds = 3;
    static constexpr float kScrollSeconds = 1.5f;
    static constexpr int kVisible = 3;

    engine::Weak<MorvexaOSA> osa;
    int currentInd = 0;

    void SetIcons(std::vector<std::string> urls);
    // Empties the strip and stops the rotation.
    void Clear();

    // The rotation stops with the page's object; it picks up again when
    // the page is shown.
    void OnEnable() override;

    std::unique_ptr<engine::Component> Clone() const override;
    void RemapReferences(const engine::ReferenceMap& map) override;

private:
    void StartRotation();
    engine::Routine Rotate();
    engine::RoutineHandle rotation_;
};

// A panel over the video picture that a tap fades in or out.
class VideoControlPanel : public engine::Component, public engine::IReferenceOwner {
public:
    engine::Weak<engine::CanvasGroup> _canvasGroup;
    bool IsShow = true;
    float _duration = 0.4f;

    void Switch();

    std::unique_ptr<engine::Component> Clone() const override;
    void RemapReferences(const engine::ReferenceMap& map) override;
};

// The same, switching its Content on and off instead of itself.
class ShowHidePanel : public engine::Component, public engine::IReferenceOwner {
public:
    engine::Weak<engine::GameObject> Content;
    engine::Weak<engine::CanvasGroup> _canvasGroup;
    bool IsShow = true;
    float _duration = 0.4f;

    void Switch();

    std::unique_ptr<engine::Component> Clone() const override;
    void RemapReferences(const engine::ReferenceMap& map) override;
};

// The course details page: the course with all its videos, a preview of
// the selected one, the videos as sections, avatars, two related courses,
// and the ways on (training, teaching segments, ranking, battle, sharing).
// Several of these pages can be stacked (a recommended card opens another);
// each keeps its own course and gives it back to the shared data nodes
// when it is shown again.
class CourseDetailsC04 : public UIViewForm {
public:
    engine::Weak<engine::ScrollRect> pageScroll;
    engine::Weak<engine::Image> CoverImage;
    engine::Weak<engine::Text> CourseName, Calories, Difficulty, CourseDuration, CourseDetails;
    engine::Weak<engine::Image> TeacherIcon;
    engine::Weak<engine::Text> TeacherName, TeacherInfo;
    engine::Weak<engine::GameObject> displayUGUI;
    engine::Weak<engine::Button> PlayBtn, PauseBtn;
    engine::Weak<UserIcons> userIcons;
    engine::Weak<CourseSecitionGroup> SecitionGroup;
    engine::Weak<engine::GameObject> CourseRecommendParent;
    engine::Weak<engine::GameObject> _OnlineBattleButton;
    engine::Weak<engine::GameObject> _StartCourseButton;
    engine::Weak<engine::GameObject> _SectionsTitle;

    std::optional<backend::CourseDetailsResponseData> CourseDetailsInfo;
    backend::CourseToShowInfo _courseToShowInfo;
    bool _firstOpen = false;

    // Total seconds of a "hh:mm:ss" text; a part that is not a number counts 0.
    static int DurationSeconds(const std::string& text);

    // The selected video: the shared index in the shared course; null when
    // either is missing or the index is outside the list.
    static const backend::TMorvexaVideo* GetSelectedVideoInfo();
    // The page's own index (what it last wrote or followed).
    int selectedIndex() const { return index_; }
    bool hasReply() const { return CourseDetailsInfo.has_value(); }

    void OnOpen(const std::any& userData) override;
    void OnClose(bool isShutdown, const std::any& userData) override;
    void InternalSetVisible(bool visible) override;
    void OnButtonClickMessage(const engine::UIButtonMessage& msg) override;

    static void RegisterTemplate();

private:
    void ClearHeader();
    void ReceiveData(const backend::CourseDetailsResponseData& reply);
    void SetInfo(const backend::TMorvexaCourse& course);
    void ShowRecommendations(const backend::CourseToShowListInfo& reply);
    void OnSelectItem(CourseSectionItem* row);
    void ShowCreateOnlineBattleRoomPopup(const backend::TMorvexaVideo& videoInfo);
    void WriteNodes();
    bool NodesHoldThisCourse() const;
    void RebuildLayout();
    void UpdateBattleButton(const backend::TMorvexaVideo* video);
    void Unsubscribe();

    int serial_ = 0;  // one per open; answers of an earlier open are dropped
    int index_ = 0;
    std::vector<int> videoSubscriptions_;
    std::vector<engine::ListenerId> sectionSubscriptions_;
    engine::ListenerId playListener_ = 0, pauseListener_ = 0;
};
