#pragma once

#include <functional>
#include <string>

#include "backend/records/CourseRecords.h"
#include "engine/anim/Timer.h"
#include "engine/canvas/Image.h"
#include "engine/canvas/ScrollRect.h"
#include "engine/canvas/Text.h"
#include "engine/canvas/UiEvent.h"
#include "engine/core/Component.h"
#include "engine/media/Texture.h"
#include "engine/popup/UIButtonMessage.h"

class UIViewForm;
namespace engine {
class WebCamTexture;
}

// The countdown ring of the calibration step and the results pages: the
// ring fills as the seconds pass, the number shows the whole seconds left,
// and the callback runs once at zero.
class CircularProgressBar : public engine::Component {
public:
    static constexpr const char* kCalibrationFailReason =
        "规定时间内没有按界面提示做相同姿势，无法进入体感模式进行训练";

    engine::Weak<engine::Image> ImageBar;
    engine::Weak<engine::Text> NumberText;
    float _currentTime = -1;
    float _totalTime = -1;
    float _duration = 0;
    std::function<void()> _OnTrigger;

    // Starts a countdown of `time` seconds and shows the ring.
    void Show(int time, std::function<void()> onTrigger);
    // Stops without calling back and hides the ring.
    void Hide();

    void Update() override;
};

// The click handler of every course card: opens the course details page
// with the card's course and sends the course-click analytics.
class ButtonJumpUtility {
public:
    static constexpr const char* kCourseCardButton = "CourseToShow";
    static constexpr const char* kDetailsPage = "View_CourseDetails";

    // The message of the last course card handled.
    static inline engine::UIButtonMessage msgBtn;

    // The course of the card whose button was clicked: the course card
    // behaviour wires this; null when the object carries no card.
    static inline std::function<const backend::CourseToShowInfo*(engine::GameObject* buttonObject)> CourseOfCard;
    // The details request; MorvexaWebAPI::GetCourseTransInfo (no failure
    // callback) unless a test replaces it.
    static inline std::function<void(const std::string& courseUuid,
                                     std::function<void(const backend::CourseDetailsResponseData&)> onOK)>
        RequestCourseDetails;

    static void GoToCourseDetial(const engine::UIButtonMessage& msg, UIViewForm* uiForm);
    static void BMPCourseClick(const engine::UIButtonMessage& msg);
    static void ReceiveData(const backend::CourseDetailsResponseData& courseDetailsInfo);
};

// The end-of-list trigger of paged course lists: raised once when the list
// is scrolled below endValue, then again only after SetCanTriggerEnd.
class DragEnd : public engine::Component {
public:
    static constexpr float kRearmSeconds = 0.01f;

    engine::Weak<engine::ScrollRect> _scrollRect;
    float endValue = 0.1f;
    engine::UiEvent<> OnDragToEnd;
    bool _canTriggerEnd = false;

    // Arms the trigger 0.01 s of game time from now.
    void SetCanTriggerEnd();

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    void OnScroll(engine::Vec2 position);
    engine::ListenerId listener_ = 0;
    engine::TimerPtr rearm_;
};

// Cuts a text to its box and ends it with the localised "see more".
class TextSL : public engine::Component {
public:
    static constexpr int kPaddingSpaces = 100;

    void SetText();
    static void SetTextWithEllipsis(engine::Text* textComponent, const std::string& value);
};

// Copies a picture into a smaller one, scaled to the target size.
class ResizeTool {
public:
    // `mipmap` and `filter` are not used. A target too small for
    // targetX x targetY is left alone and the failure logged.
    static void Resize(const engine::Texture& source, engine::Texture& target, int targetX, int targetY,
                       bool mipmap = false, int filter = 0);
    static void Resize(const engine::WebCamTexture& source, engine::Texture& target, int targetX, int targetY,
                       bool mipmap = false, int filter = 0);
};

// Template names of the course list rows in the named object pool.
struct FitnessPrefabName {
    static constexpr const char* SearchLable = "SearchLable";
    static constexpr const char* SearchLableHistory = "SearchLableHistory";
    static constexpr const char* FitnessC01Item = "FitnessC01Item";
    static constexpr const char* CourseToShowItem = "CourseToShowItem";
    static constexpr const char* FitnessC03LableGroupItem = "FitnessC03LableGroupItem";
    static constexpr const char* CourseLink = "CourseLink";
    static constexpr const char* DecompositionTeaching = "DecompositionTeaching";
};
