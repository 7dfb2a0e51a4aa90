#pragma once

#include <any>
#include <functional>
#include <vector>

#include "backend/records/CourseRecords.h"
#include "engine/canvas/Button.h"
#include "engine/canvas/Image.h"
#include "engine/canvas/ScrollRect.h"
#include "engine/canvas/Text.h"
#include "engine/canvas/Toggle.h"
#include "engine/core/Component.h"
#include "shell/UIViewForm.h"

// One teaching segment as a selectable row (pooled as "DecompositionTeaching").
class CourseResolveItem : public engine::Component, public engine::IReferenceOwner {
public:
    engine::Weak<engine::Toggle> Toggle;
    engine::Weak<engine::Image> VideoCover;
    engine::Weak<engine::Text> CourseName, VideoDuration;
    engine::Weak<engine::Button> PlayBtn, PauseBtn;
    backend::TMorvexaVideoResolveTeaching info;
    std::function<void(CourseResolveItem*)> OnSelect;

    void Init(const backend::TMorvexaVideoResolveTeaching& segment, engine::ToggleGroup* group, bool selected);

    void Awake() override;
    void OnDestroy() override;
    std::unique_ptr<engine::Component> Clone() const override;
    void RemapReferences(const engine::ReferenceMap& map) override;

private:
    void ShowPlaying(bool playing);
    engine::ListenerId toggleListener_ = 0, playListener_ = 0, pauseListener_ = 0;
    int onPlay_ = 0, onPause_ = 0;
    bool bound_ = false;
};

// The teaching segments of one course video: the segments as rows, the
// chosen one in the player with play and pause on the page and its row.
// `Details` shows the chosen segment's description; when the page comes
// back (from the screen-cast help, say) the player stays stopped until the
// user chooses a row, as after any stop.
class CourseResolveC04 : public UIViewForm {
public:
    engine::Weak<engine::ScrollRect> Scroll;
    engine::Weak<engine::GameObject> ListContent;
    engine::Weak<engine::ToggleGroup> ToggleGroup;
    engine::Weak<engine::Text> Details;
    engine::Weak<engine::Image> CoveImage;
    engine::Weak<engine::Button> PlayBtn, PauseBtn;
    backend::TMorvexaVideo info;

    void OnOpen(const std::any& userData) override;
    void OnClose(bool isShutdown, const std::any& userData) override;
    void InternalSetVisible(bool visible) override;
    void OnUpdate(float elapseSeconds, float realElapseSeconds) override;
    void OnButtonClickMessage(const engine::UIButtonMessage& msg) override;

    static void RegisterTemplate();

private:
    void OnSelectItem(CourseResolveItem* row);
    void Unsubscribe();
    int onPlay_ = 0, onPause_ = 0;
    engine::ListenerId playListener_ = 0, pauseListener_ = 0;
    bool subscribed_ = false;
    // The first segment is opened at the page's first update: the page
    // below stops the player as it is covered, after this page's open.
    bool openFirstOnShow_ = false;
    void OpenFirstSegment();
};
