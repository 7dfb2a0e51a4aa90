#pragma once

#include <memory>
#include <string>

#include "backend/records/CourseRecords.h"
#include "engine/canvas/Image.h"
#include "engine/canvas/Text.h"
#include "engine/canvas/Toggle.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "framework/Event.h"

// A picture from the web that draws nothing until it has one, so the
// placeholder below it shows while it loads (or when there is none).
class WebPicture : public engine::Image {
public:
    // A copy stays a web picture (a plain image would draw white while
    // its picture loads, or for a row without one).
    std::unique_ptr<engine::Component> Clone() const override;

protected:
    void OnPopulateMesh(engine::VertexHelper& vh) override;
};

// The course card of every course list: cover, name, coach, show labels,
// the custom-label badge and the favourite toggle. Its button is the child
// "CourseToShow"; the page holding the card hands that click to
// ButtonJumpUtility::GoToCourseDetial. A favourite change goes to the server,
// and on success is announced through OnCollectEvent, which every card of the
// same course follows without a request of its own.
class CourseToShowItemUI : public engine::Component, public engine::IReferenceOwner {
public:
    static constexpr const char* DOT = "·";
    // Joins the labels of every card (one buffer for all, as cards are
    // filled one after the other on the main thread).
    static std::string& ShareStringBuilder();

    engine::Weak<engine::Image> _courseImage;
    engine::Weak<engine::Text> _coursetName;
    engine::Weak<engine::Text> _teacherNickName;
    engine::Weak<engine::Text> _courseLables;
    engine::Weak<engine::Toggle> _collect;
    engine::Weak<engine::GameObject> _customLabelObject;
    engine::Weak<engine::Text> _customLabelText;

    // The record shown (empty before the first fill).
    const backend::CourseToShowInfo& courseToShowInfo() const { return _courseInfo; }
    bool hasCourseInfo() const { return hasInfo_; }
    // Stores the record and fills the card.
    void SetCourseToShowInfo(const backend::CourseToShowInfo& info);
    // Stores the record without filling; ShowInfo does that.
    void SetCourseInfoOnly(const backend::CourseToShowInfo& info);
    // Fills the card from the record; nothing without one.
    void ShowInfo();

    // True while a favourite change waits for the server's answer: the
    // toggle takes no input then, so two flips can never race.
    bool collectPending() const { return pending_; }

    void Awake() override;
    void OnDestroy() override;
    std::unique_ptr<engine::Component> Clone() const override;
    void RemapReferences(const engine::ReferenceMap& map) override;

private:
    void OnCollectChanged(bool value);
    void SubscribeCollectEvents();
    void SetPending(bool pending);

    backend::CourseToShowInfo _courseInfo;
    bool hasInfo_ = false;
    bool pending_ = false;
    bool subscribed_ = false;
    // Counts fills, so an answer that comes back after a refill leaves the
    // new record's toggle alone.
    int fill_ = 0;
    fw::EventHandler collectHandler_;
};

// The card templates, by their pool names: "CourseToShowItem" (the course
// lists) and "CourseToShowItem1" (the details page's recommendations); also
// lets ButtonJumpUtility find the card of a tapped "CourseToShow" button.
void RegisterCourseCardTemplates();
