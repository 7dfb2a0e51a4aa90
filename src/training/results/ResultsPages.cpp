/*
 * Runs the two results screens shown after training and builds their widgets in code. The builders
 * registered at the end create each page's object tree and fill its weak handles; OnOpen then
 * pairs titles with views by index, shows the summary and starts the countdown to the next course.
 * Taps, buttons, swipes and held poses hide that countdown, and paging goes through ShowView,
 * which keeps CurrentViewIndex, titles and views in step. D06 adds recorded clips and camera
 * gestures; D06_1 has the summary and heart views alone and picks its next course by course type.
 */
#include "training/results/ResultsPages.h"

#include <cmath>
#include <filesystem>
#include <tuple>
#include <string>

#include "engine/canvas/RectTransform.h"
#include "engine/canvas/Screen.h"
#include "engine/core/Log.h"
#include "engine/core/Templates.h"
#include "engine/core/App.h"
#include "framework/DataNodeComponent.h"
#include "pose/core/CatchEngine.h"
#include "pose/pointer/PoseAccess.h"
#include "shell/OnCatchPoseEvent.h"
#include "shell/DataNodeVariables.h"
#include "shell/GameEntry.h"
#include "shell/MorvexaConfig.h"
#include "shell/UIFormAssetNames.h"
#include "shell/UIStack.h"
#include "training/navigation/JumpCourseUtility.h"
#include "training/results/ResultsUpload.h"
#include "training/video/VideoManager.h"
#include "ui/behaviours/VideoDisplayGlue.h"
#include "ui/charts/Charts.h"
#include "ui/theme/PageKit.h"

namespace {
constexpr const char* kChannel = "results";

// An expired or unset handle is skipped, so callers need not test the widget first.
void SetActive(const engine::Weak<engine::GameObject>& go, bool active) {
    if (auto* g = go.Get()) g->SetActive(active);
}

// The chosen video's name and "n/m" from the course the details page left.
void FillCourseTexts(const engine::Weak<engine::Text>& name, const engine::Weak<engine::Text>& process) {
    // Both values come from the shared data node. If either is missing, the two texts keep what
    // they had.
    auto* course = GameEntry::DataNode->GetData<VarCourseDetailsInfo>(DataNoteConfig::CurrentCourseDetailsInfo);
    auto* index = GameEntry::DataNode->GetData<fw::VarInt32>(DataNoteConfig::CurrentCourseDetailsInfoVideoIndex);
    if (!course || !index) return;
    const auto& videos = course->Value.videoList;
    const int i = index->Value;
    // The stored index counts from zero and the text from one: index 2 in a list of 8 shows "3/8".
    // The name is written only when the index lies inside the list.
    if (auto* t = name.Get(); t && i >= 0 && i < static_cast<int>(videos.size())) t->set_text(videos[i].videoName);
    if (auto* t = process.Get()) t->set_text(std::to_string(i + 1) + "/" + std::to_string(videos.size()));
}
}  // namespace

namespace {
// A standing body in picture coordinates (0..1, y down), keypoint order.
std::vector<Morvexa::KeyPoint> Body(float turnDegrees) {
    static constexpr float kStanding[14][2] = {
        {0.50f, 0.15f}, {0.50f, 0.25f}, {0.42f, 0.25f}, {0.40f, 0.38f}, {0.40f, 0.50f}, {0.58f, 0.25f},
        {0.60f, 0.38f}, {0.60f, 0.50f}, {0.45f, 0.52f}, {0.45f, 0.68f}, {0.45f, 0.85f}, {0.55f, 0.52f},
        {0.55f, 0.68f}, {0.55f, 0.85f}};
    // Each point is turned about the picture's centre (0.5, 0.5). Because y runs down, a positive
    // angle turns the body clockwise as seen. The first point (0.50, 0.15) lies 0.35 above the
    // centre, so 180 degrees takes it to (0.50, 0.85) and -90 degrees to (0.15, 0.50).
    const float a = turnDegrees * 3.14159265f / 180.0f, c = std::cos(a), s = std::sin(a);
    // The list has 20 entries but the table fills the first 14; the last six keep a zero position
    // and a zero second value, where the filled ones get 0.9.
    std::vector<Morvexa::KeyPoint> points(20, Morvexa::KeyPoint({0, 0, 0}, 0));
    for (int i = 0; i < 14; ++i) {
        const float x = kStanding[i][0] - 0.5f, y = kStanding[i][1] - 0.5f;
        points[i] = Morvexa::KeyPoint({0.5f + x * c - y * s, 0.5f + x * s + y * c, 0}, 0.9f);
    }
    return points;
}

// OnOpen subscribes and OnClose unsubscribes with a handler made here, so both are bound to the
// same page and method. Binding differently in one place would leave the two handlers without a
// match.
fw::EventHandler PoseHandler(D06* page) { return fw::EventHandler::Bind(page, &D06::OnCatchPose); }
}  // namespace

// Target poses for the two hands-free commands, the standing body turned by half a turn and by a
// quarter turn. BuildD06 turns them into the matchers' target data.
std::vector<Morvexa::KeyPoint> ResultsSavePoseKeyPoints() { return Body(180); }
std::vector<Morvexa::KeyPoint> ResultsStartNextPoseKeyPoints() { return Body(-90); }

// Connects the gesture sources to page actions. OnClose does not undo these subscriptions, so they
// must not be repeated for each opening: a second set would move two views for one swipe.
void D06::OnInit(const std::any& userData) {
    UIViewForm::OnInit(userData);
    // Which hand each detector follows and how far a swipe goes are the
    // layout's settings (the template's).
    for (auto* swipe : {&SpeedMotionMatchRight, &SpeedMotionMatchLeft})
        swipe->OnMoved.Subscribe([this](Morvexa::MotionDirection d) { OnSwipe(d); });
    if (auto* save = MatchPoseSave.Get())
        save->OnEndMatchEvent.Subscribe([this](bool held) {
            // The event also reports a match that was not held; acting on it would save a clip
            // from a pose the user merely passed through.
            if (!held) return;
            HideCountDown();
            SaveVideo();
        });
    if (auto* next = MatchPoseStartNext.Get())
        next->OnEndMatchEvent.Subscribe([this](bool held) {
            if (!held) return;
            HideCountDown();
            JumpCourseUtility::GotoNextSmartCourse(this, false);
        });
}

// The content follows the hand as on a touch screen: a swipe to the left brings the next view, one
// to the right the previous. Other directions just stop the countdown.
void D06::OnSwipe(Morvexa::MotionDirection direction) {
    HideCountDown();
    if (direction == Morvexa::MotionDirection::Left)
        ShowNextView();
    else if (direction == Morvexa::MotionDirection::Right)
        ShowLastView();
}

// Hands one camera frame to the swipe detectors, the two pose matchers and the hint skeletons.
// Frames that arrive while the page is hidden, or that carry no pose, are dropped, so a covered
// page cannot page or save.
void D06::OnCatchPose(const void*, fw::GameEventArgs& e) {
    if (!Visible()) return;
    auto* pose = dynamic_cast<OnCatchPoseEvent*>(&e);
    if (!pose || !pose->PhotoSSI) return;
    const auto& points = pose->PhotoSSI->keypoints;
    SpeedMotionMatchRight.AddFrame(points);
    SpeedMotionMatchLeft.AddFrame(points);
    for (auto* matcher : {MatchPoseSave.Get(), MatchPoseStartNext.Get()})
        if (matcher) matcher->SetMatchFrame(pose->PhotoSSI);
    // There is one skeleton per clip view, and all of them get the frame, including those in views
    // that are not showing.
    for (auto& weak : DrawBones)
        if (auto* bones = weak.Get()) bones->Draw(&points, true, true);
}

void D06::InternalSetVisible(bool visible) {
    UIViewForm::InternalSetVisible(visible);
    // Clips loop while the page is seen; nothing else the player plays may
    // (a looping workout video would never end).
    if (auto* video = GameEntry::Video.Get()) video->set_loop(visible);
    // The camera runs only while the page can be seen: its gestures need it.
    if (visible)
        PoseAccess::Init(false);
    else
        PoseAccess::CloseCamera();
}

namespace {
// The view to show after a title tap: the first title that is on (0 when none).
int FirstTitleOn(const std::vector<engine::Weak<engine::Toggle>>& titles) {
    // This relies on the toggle group leaving a single title on. If two were on, the lower index
    // would win, whichever was tapped.
    for (int i = 0; i < static_cast<int>(titles.size()); ++i)
        if (auto* t = titles[i].Get(); t && t->isOn()) return i;
    return 0;
}

void BindTitles(const std::vector<engine::Weak<engine::Toggle>>& titles, const std::function<void(bool)>& onChange) {
    for (const auto& weak : titles)
        if (auto* title = weak.Get()) {
            // Titles outlive one opening of the page, so the listeners of the last opening are
            // cleared first; otherwise each reopening would add another call per tap.
            title->onValueChanged.RemoveAllListeners();
            title->onValueChanged.AddListener(onChange);
        }
}
}  // namespace

// Finds the replay part of a view so that ShowView can start and stop it without knowing its kind.
// A missing view, or one with none of the three components, gives null.
IReplayView* D06::ReplayViewOf(engine::UIView* view) {
    if (!view) return nullptr;
    if (auto* v = view->GetComponent<PlayReplayVideo>()) return v;
    if (auto* v = view->GetComponent<PlayReplayHeart>()) return v;
    if (auto* v = view->GetComponent<PlayReplayOver>()) return v;
    return nullptr;
}

void D06::OnOpen(const std::any& userData) {
    UIViewForm::OnOpen(userData);
    PoseAccess::Subscribe(OnCatchPoseEvent::EventId(), PoseHandler(this));
    // A record left from an earlier opening must not survive when the new data holds neither
    // accepted type.
    openData.reset();
    // The motion workout hands a shared record; a plain one is taken too.
    if (const auto* shared = std::any_cast<std::shared_ptr<D06_OpenData>>(&userData); shared && *shared)
        openData = **shared;
    else if (const auto* data = std::any_cast<D06_OpenData>(&userData))
        openData = *data;
    else
        engine::Log::Error("the results page was opened without its clip lists: summary and heart rate only",
                           kChannel);

    PostResultsPlayLog(this, OverView.Get() ? OverView.Get()->GetComponent<PlayReplayOver>() : nullptr);

    // Titles and Views are parallel lists, and an index means the same page in both: 0 summary, 1
    // heart rate, then good clips, then bad clips. With two good clips and one bad one, the bad
    // clip is index 4. UpdateButtons relies on clips starting at 2.
    Titles = {OverToggle, HeartToggle};
    Views = {OverView, HeartView};
    // Every slot is hidden here because slots without a clip do not enter Views, and the later
    // loop over Views would miss them.
    for (int i = 0; i < kClipSlots; ++i)
        for (auto* view : {OkViews[i].Get(), FailViews[i].Get()})
            if (view) view->SetVisible(false);
    if (auto* heart = HeartView.Get() ? HeartView.Get()->GetComponent<PlayReplayHeart>() : nullptr)
        heart->SetData(this, {});
    // Fills the fixed slots from a clip list. Slots beyond the list get their title switched off
    // and stay out of the paging order; clips beyond kClipSlots are not shown.
    auto addClips = [&](const std::vector<ReplayData>& clips, engine::Weak<engine::Toggle>* titles,
                        engine::Weak<engine::UIView>* views) {
        for (int i = 0; i < kClipSlots; ++i) {
            auto* title = titles[i].Get();
            if (!title) continue;
            const bool used = i < static_cast<int>(clips.size());
            title->gameObject()->SetActive(used);
            if (!used) continue;
            // Title and view are pushed together, even if the view handle is empty, to keep the
            // two lists the same length.
            Titles.push_back(titles[i]);
            Views.push_back(views[i]);
            if (auto* view = views[i].Get())
                if (auto* clip = view->GetComponent<PlayReplayVideo>()) clip->SetData(this, clips[i]);
        }
    };
    addClips(openData ? openData->GoodReplay : std::vector<ReplayData>{}, OkTitle, OkViews);
    addClips(openData ? openData->BadReplay : std::vector<ReplayData>{}, FailTitle, FailViews);

    auto* group = toggleGroup.Get();
    for (auto& weak : Titles) {
        auto* title = weak.Get();
        if (!title) continue;
        title->set_group(group);
        // Changed without notifying, because listeners from an earlier opening may still be
        // attached and would call ShowView and stop the countdown.
        title->SetIsOnWithoutNotify(false);
    }
    for (auto& weak : Views)
        if (auto* view = weak.Get()) view->SetVisible(false);
    // The first view is set up by hand: ShowView returns early when asked for the index that is
    // already current, so it could not show view 0 here.
    CurrentViewIndex = 0;
    if (auto* first = Titles[0].Get()) first->SetIsOnWithoutNotify(true);
    if (auto* view = Views[0].Get()) {
        view->gameObject()->SetActive(true);
        view->SetVisible(true);
    }
    BindTitles(Titles, [this](bool on) { OnTitleChanged(on); });

    FillCourseTexts(CourseNameText, ProcessText);
    // Left alone, the page moves on by itself. The automatic step and the held pose pass false to
    // GotoNextSmartCourse, while the button passes true.
    if (auto* ring = AutoNextCountDown.Get())
        ring->Show(static_cast<int>(kAutoNextSeconds), [this] { JumpCourseUtility::GotoNextSmartCourse(this, false); });
    engine::Screen::set_sleepTimeout(engine::SleepTimeout::NeverSleep);
    UpdateButtons();
}

// Orientation and sleep timeout belong to the whole app, not to this page, so they are set again
// on each reveal in case another page changed them.
void D06::OnReveal() {
    UIViewForm::OnReveal();
    engine::Screen::set_orientation(engine::ScreenOrientation::LandscapeLeft);
    SetCameraBackGroundColor(bgBlack, true);
    engine::Screen::set_sleepTimeout(engine::SleepTimeout::NeverSleep);
}

void D06::OnClose(bool isShutdown, const std::any& userData) {
    UIViewForm::OnClose(isShutdown, userData);
    PoseAccess::Unsubscribe(OnCatchPoseEvent::EventId(), PoseHandler(this));
    // Playback stops before the recordings are deleted further down, so the player is not left on
    // a file that is being removed. Looping is switched off as well, since the player is shared
    // with other pages.
    if (auto* video = GameEntry::Video.Get()) {
        video->set_loop(false);
        video->Stop();
    }
    // With both lists empty, paging and saving end at their range checks, whatever
    // CurrentViewIndex still holds.
    Titles.clear();
    Views.clear();
    for (int i = 0; i < kClipSlots; ++i) {
        for (auto* title : {OkTitle[i].Get(), FailTitle[i].Get()})
            if (title) title->gameObject()->SetActive(false);
        for (auto* view : {OkViews[i].Get(), FailViews[i].Get()})
            if (view) view->SetVisible(false);
    }
    if (auto* ring = AutoNextCountDown.Get()) ring->Hide();
    // The clips were recorded for this page only; saved ones were copied.
    if (openData)
        for (const auto& unit : openData->AllVideo) {
            if (!unit || unit->RecordVideoPath.empty()) continue;
            // The error_code form does not throw on a filesystem error, so one file that is
            // missing or locked does not keep the remaining ones from being removed.
            std::error_code ec;
            std::filesystem::remove(unit->RecordVideoPath, ec);
        }
    openData.reset();
}

void D06::OnUpdate(float elapseSeconds, float realElapseSeconds) {
    UIViewForm::OnUpdate(elapseSeconds, realElapseSeconds);
    if (!Visible()) return;
    // The counter moves only while SkipOneFrame is set. Counts 0, 2, 4 go on and 1, 3, 5 return,
    // which halves both the button refresh and the pose requests.
    if (SkipOneFrame && (frame_++ % 2) == 1) return;
    UpdateButtons();
    // Unpaced: the next pose is asked for as soon as the last one came.
    auto* app = engine::App::Current();
    // Requests are made only while the page is visible. The answer comes back later through
    // OnCatchPose; without a running app the time passed is zero.
    PoseAccess::GetPose(app ? static_cast<float>(app->time().realtimeSinceStartup) : 0.0f);
}

// Indices 0 and 1 are the summary and heart views, which offer training again; from 2 on they are
// clips, which can be saved. The conditions are exact opposites because both buttons occupy the
// same place in the bar.
void D06::UpdateButtons() {
    SetActive(SaveBtn, CurrentViewIndex > 1);
    SetActive(ReplayBtn, CurrentViewIndex < 2);
}

// One action can pass here more than once: a swipe hides the ring in OnSwipe and again in
// ShowView, so hiding a hidden ring has to be harmless.
void D06::HideCountDown() {
    if (auto* ring = AutoNextCountDown.Get()) ring->Hide();
}

// Buttons are told apart by the object names given in BuildD06; a name changed on one side alone
// would leave its button doing nothing but stopping the countdown.
void D06::OnButtonClickMessage(const engine::UIButtonMessage& msg) {
    HideCountDown();
    const auto& name = msg.ButtonName;
    if (name == "DownPage") {
        ShowNextView();
    } else if (name == "UpPage") {
        ShowLastView();
    } else if (name == "SaveVideo") {
        SaveVideo();
    } else if (name == "ReplayCourse") {
        auto* index = GameEntry::DataNode->GetData<fw::VarInt32>(DataNoteConfig::CurrentCourseDetailsInfoVideoIndex);
        // Without a stored index the replay falls back to the first video of the course.
        JumpCourseUtility::GotoCourseWithPose(this, index ? index->Value : 0);
    } else if (name == "NextCourse") {
        JumpCourseUtility::GotoNextSmartCourse(this, true);
    }
}

// Switching titles reports one going off and one going on. Only the second is acted on, so a tap
// changes the view once.
void D06::OnTitleChanged(bool on) {
    if (!on) return;
    HideCountDown();
    ShowView(FirstTitleOn(Titles));
}

void D06::ShowNextView() {
    const int n = static_cast<int>(Titles.size());
    // Wraps at the end: with five views, index 4 goes to 0. The test for n avoids a division by
    // zero once OnClose has emptied the lists.
    if (n > 0) ShowView((CurrentViewIndex + 1) % n);
}

void D06::ShowLastView() {
    const int n = static_cast<int>(Titles.size());
    // Adding n keeps the left side from going negative, as -1 % 5 is -1 in C++. From index 0 of 5
    // this gives (0 - 1 + 5) % 5 = 4.
    if (n > 0) ShowView((CurrentViewIndex - 1 + n) % n);
}

// The single path for changing views, shared by swipes, buttons and titles. An index that is
// current or out of range stops the countdown and changes nothing else.
void D06::ShowView(int index) {
    HideCountDown();
    if (index == CurrentViewIndex || index < 0 || index >= static_cast<int>(Views.size())) return;
    // The slide direction comes from comparing indices, not from the command given: 1 to 2 slides
    // forward, while the wrap from the last view to 0 slides back.
    const bool forward = index > CurrentViewIndex;
    if (auto* current = Views[CurrentViewIndex].Get()) {
        // The offset has to be set before Hide, which plays the animation with it. The leaving
        // view goes left on a forward step, and the next one enters from the right.
        current->hideAnimation.offset = {forward ? -kPageOffset : kPageOffset, 0};
        current->Hide();
        if (auto* replay = ReplayViewOf(current)) replay->Hide();
    }
    // The title is lit without notifying, since its listener would call ShowView again. The group
    // is then told which title is on so that the others can go off.
    if (auto* title = Titles[index].Get()) title->SetIsOnWithoutNotify(true);
    if (auto* group = toggleGroup.Get(); group && Titles[index].Get()) group->NotifyToggleOn(Titles[index].Get(), false);
    if (auto* next = Views[index].Get()) {
        next->gameObject()->SetActive(true);
        next->showAnimation.offset = {forward ? kPageOffset : -kPageOffset, 0};
        next->Show();
        if (auto* replay = ReplayViewOf(next)) replay->Show();
    }
    // UpdateButtons reads this index, so it has to be stored first.
    CurrentViewIndex = index;
    UpdateButtons();
}

void D06::SaveVideo() {
    if (CurrentViewIndex < 0 || CurrentViewIndex >= static_cast<int>(Views.size())) return;
    auto* view = Views[CurrentViewIndex].Get();
    // The summary and heart views have no clip component, so a save pose held on them does
    // nothing. The same happens where the platform supplied no gallery function.
    auto* clip = view ? view->GetComponent<PlayReplayVideo>() : nullptr;
    if (!clip || !GameEntry::Share.saveVideoToGallery) return;
    // The callback captures nothing from the page and looks up the UI stack when it runs, so the
    // result can still be shown after the page has closed.
    GameEntry::Share.saveVideoToGallery(clip->data.RecordVideoPath, "MorvexaVideo", "MorvexaVideo", [](bool ok) {
        if (auto* stack = GameEntry::UIStack.Get())
            stack->ShowToastPop(GameEntry::GetLocalText(ok ? "Saved successfully" : "Saved fail"));
    });
}

// ---- D06_1 ----

void D06_1::OnOpen(const std::any& userData) {
    UIViewForm::OnOpen(userData);
    engine::Screen::set_sleepTimeout(engine::SleepTimeout::NeverSleep);
    // The page's own CourseType member hides the enum inside its methods, hence the leading
    // colons. The cast accepts exactly that enum, not a plain integer.
    if (const auto* type = std::any_cast<::CourseType>(&userData)) {
        CourseType = *type;
    } else {
        CourseType = ::CourseType::Smart;
        engine::Log::Error("the results page was opened without a course type: next and train again do nothing",
                           kChannel);
    }
    PostResultsPlayLog(nullptr, OverView.Get() ? OverView.Get()->GetComponent<PlayReplayOver>() : nullptr);
    // Two entries are all this page has, so the valid indices are 0 and 1 and there is no next or
    // previous paging.
    Titles = {OverToggle, HeartToggle};
    Views = {OverView, HeartView};
    if (auto* heart = HeartView.Get() ? HeartView.Get()->GetComponent<PlayReplayHeart>() : nullptr)
        heart->SetData(nullptr, {});
    auto* group = toggleGroup.Get();
    for (auto& weak : Titles)
        if (auto* title = weak.Get()) {
            title->set_group(group);
            title->SetIsOnWithoutNotify(false);
        }
    CurrentViewIndex = 0;
    if (auto* first = Titles[0].Get()) first->SetIsOnWithoutNotify(true);
    for (auto& weak : Views)
        if (auto* view = weak.Get()) view->SetVisible(false);
    if (auto* view = Views[0].Get()) {
        view->gameObject()->SetActive(true);
        view->SetVisible(true);
    }
    BindTitles(Titles, [this](bool on) { OnTitleChanged(on); });
    FillCourseTexts(CourseNameText, ProcessText);
    // When the ring runs out, it takes the same route as the next button, so the course type
    // decides the target in both cases.
    if (auto* ring = AutoNextCountDown.Get()) ring->Show(static_cast<int>(D06::kAutoNextSeconds), [this] { NextCourse(); });
}

void D06_1::OnReveal() {
    UIViewForm::OnReveal();
    SetCameraBackGroundColor(bgBlack, true);
    engine::Screen::set_sleepTimeout(engine::SleepTimeout::NeverSleep);
}

void D06_1::OnClose(bool isShutdown, const std::any& userData) {
    UIViewForm::OnClose(isShutdown, userData);
    if (auto* video = GameEntry::Video.Get()) video->Stop();
    Titles.clear();
    Views.clear();
    HideCountDown();
}

void D06_1::HideCountDown() {
    if (auto* ring = AutoNextCountDown.Get()) ring->Hide();
}

// Only AR and Normal lead anywhere. The Smart value that OnOpen falls back to matches neither
// branch, so nothing happens for it.
void D06_1::NextCourse() {
    if (CourseType == ::CourseType::AR)
        JumpCourseUtility::GotoNextARCourse(this);
    else if (CourseType == ::CourseType::Normal)
        JumpCourseUtility::GotoNextNormalCourse(this);
}

// Handles the two buttons from BuildD06_1. The course type picks the replay route just as
// NextCourse picks the next one, and a missing index means video 0.
void D06_1::OnButtonClickMessage(const engine::UIButtonMessage& msg) {
    HideCountDown();
    if (msg.ButtonName == "NextCourse") {
        NextCourse();
    } else if (msg.ButtonName == "ReplayCourse") {
        auto* index = GameEntry::DataNode->GetData<fw::VarInt32>(DataNoteConfig::CurrentCourseDetailsInfoVideoIndex);
        const int i = index ? index->Value : 0;
        if (CourseType == ::CourseType::AR)
            JumpCourseUtility::GotoARCourse(this, i);
        else if (CourseType == ::CourseType::Normal)
            JumpCourseUtility::GotoNormalCourse(this, i);
    }
}

void D06_1::OnTitleChanged(bool on) {
    if (!on) return;
    HideCountDown();
    ShowView(FirstTitleOn(Titles));
}

// Moves opposite to D06: the leaving view goes right when paging forward.
void D06_1::ShowView(int index) {
    HideCountDown();
    if (index == CurrentViewIndex || index < 0 || index >= static_cast<int>(Views.size())) return;
    const bool forward = index > CurrentViewIndex;
    // The old title is switched off by hand because this version does not notify the toggle group;
    // without it both titles would stay lit.
    if (auto* title = Titles[CurrentViewIndex].Get()) title->SetIsOnWithoutNotify(false);
    if (auto* current = Views[CurrentViewIndex].Get()) {
        current->hideAnimation.offset = {forward ? D06::kPageOffset : -D06::kPageOffset, 0};
        current->Hide();
    }
    if (auto* title = Titles[index].Get()) title->SetIsOnWithoutNotify(true);
    if (auto* next = Views[index].Get()) {
        next->gameObject()->SetActive(true);
        next->showAnimation.offset = {forward ? -D06::kPageOffset : D06::kPageOffset, 0};
        next->Show();
    }
    CurrentViewIndex = index;
}

namespace {

// This name links two places: the skeleton asks for its points by it, and RegisterResultsTemplates
// registers the builder under it.
constexpr const char* kHintPointTemplate = "Assets/_Brakmoor/Prefab/Fitness/Results/HintBonePoint.prefab";

// Creates a child of fixed size. The same anchor serves as minimum and maximum, so the size does
// not follow the parent, and pos is measured from that anchor: {0.5, 1} with {0, -70} lies 70
// units below the middle of the top edge.
engine::RectTransform* Place(engine::GameObject& parent, const std::string& name, engine::Vec2 anchor,
                             engine::Vec2 size, engine::Vec2 pos) {
    auto* rect = engine::GameObject::Create(name, &parent)->ReplaceTransform<engine::RectTransform>();
    rect->SetPlacement(anchor, anchor, size, pos);
    return rect;
}

// Builds a captioned box and returns the value text, not the box, so the caller can store it and
// fill it later. Until then it reads "--".
engine::Text* Figure(engine::GameObject& parent, const std::string& name, const std::string& caption, engine::Vec2 pos) {
    auto* box = Place(parent, name + "Box", {0.5f, 0.5f}, {360, 140}, pos)->gameObject();
    theme::MakeRounded(*box, theme::color::Surface, theme::radius::Large);
    auto* label = theme::AddLabel(*box, "Caption", GameEntry::GetLocalText(caption), theme::TextRole::Caption,
                                  theme::color::TextSecondary, engine::TextAnchor::UpperCenter);
    label->rectTransform()->Stretch(0, 16, 0, 0);
    auto* value = theme::AddLabel(*box, name, "--", theme::TextRole::Heading, theme::color::TextPrimary,
                                  engine::TextAnchor::MiddleCenter);
    value->rectTransform()->Stretch(0, 40, 0, 0);
    return value;
}

engine::UIView* AddView(engine::GameObject& parent, const std::string& name) {
    auto* rect = Place(parent, name, {0.5f, 0.5f}, {1400, 640}, {0, -20});
    auto* view = rect->gameObject()->AddComponent<engine::UIView>();
    // Both animations last equally long because ShowView runs them together, one view leaving as
    // the other enters. ShowView itself sets just their offsets.
    view->showAnimation.duration = view->hideAnimation.duration = 0.3f;
    return view;
}

// Children are drawn in the order they are added: the highlight covers the background, and the
// label stays readable on top. Neither takes touches, so taps reach the background that belongs to
// the toggle.
engine::Toggle* AddTitle(engine::GameObject& row, const std::string& name, const std::string& label, float x) {
    auto* rect = Place(row, name, {0.5f, 0.5f}, {200, 72}, {x, 0});
    auto* back = theme::MakeRounded(*rect->gameObject(), theme::color::SurfaceHigh, theme::radius::Medium);
    auto* toggle = rect->gameObject()->AddComponent<engine::Toggle>();
    toggle->targetGraphic = back;
    auto* mark = theme::AddPanel(*rect->gameObject(), "On", theme::color::Primary, theme::radius::Medium, {200, 72});
    mark->raycastTarget = false;
    toggle->graphic = mark;
    auto* text = theme::AddLabel(*rect->gameObject(), "Label", label, theme::TextRole::Body, theme::color::TextPrimary,
                                 engine::TextAnchor::MiddleCenter);
    text->raycastTarget = false;
    return toggle;
}

engine::UIView* BuildSummary(engine::GameObject& views) {
    auto* over = AddView(views, "OverView");
    auto* summary = over->gameObject()->AddComponent<PlayReplayOver>();
    summary->DurationText = Figure(*over->gameObject(), "Duration", "Duration", {-400, 160});
    summary->ScoreText = Figure(*over->gameObject(), "Score", "Score", {0, 160});
    summary->CaloriesText = Figure(*over->gameObject(), "Calories", "Calories", {400, 160});
    summary->RankText = Figure(*over->gameObject(), "Rank", "Ranking", {-200, -40});
    summary->CaloriesHamburgerText = Figure(*over->gameObject(), "Food", "Equals", {200, -40});
    // The icon sits inside the Food box: that box is centred at 200 and 360 wide, so it ends at
    // 380, while the icon spans 282 to 378. It is added after the box to be drawn over it.
    auto* icon = Place(*over->gameObject(), "FoodIcon", {0.5f, 0.5f}, {96, 96}, {330, -40});
    summary->CaloriesIcon = icon->gameObject()->AddComponent<engine::Image>();
    // Zero alpha keeps the icon invisible until its colour is changed.
    summary->CaloriesIcon.Get()->set_color(engine::Color(1, 1, 1, 0));
    // Each entry carries the address of the summary's handle, so the badge made in the loop can be
    // stored through it. The label serves as object name and as text key, and both badges start
    // hidden.
    for (auto [mark, label, x] : {std::tuple{&summary->NewRank, "New ranking", -200.0f},
                                  std::tuple{&summary->NewScore, "New record", 200.0f}}) {
        auto* go = Place(*over->gameObject(), label, {0.5f, 0.5f}, {240, 56}, {x, -180})->gameObject();
        theme::MakeRounded(*go, theme::color::Primary, theme::radius::Medium);
        theme::AddLabel(*go, "Text", GameEntry::GetLocalText(label), theme::TextRole::Caption,
                        theme::color::TextPrimary, engine::TextAnchor::MiddleCenter);
        go->SetActive(false);
        *mark = go;
    }
    return over;
}

engine::UIView* BuildHeart(engine::GameObject& views) {

    auto* heartView = AddView(views, "HeartView");
    auto* heart = heartView->gameObject()->AddComponent<PlayReplayHeart>();
    auto* hg = heartView->gameObject();
    heart->lianchart1 = Place(*hg, "Zones", {0.5f, 0.5f}, {600, 280}, {-360, 140})->gameObject()->AddComponent<charts::BarChart>();
    heart->lianchart2 = Place(*hg, "Curve", {0.5f, 0.5f}, {600, 280}, {360, 140})->gameObject()->AddComponent<charts::LineChart>();
    heart->lianchart3 = Place(*hg, "MaxRing", {0.5f, 0.5f}, {200, 200}, {-360, -180})->gameObject()->AddComponent<charts::RingChart>();
    heart->lianchart4 = Place(*hg, "AvgRing", {0.5f, 0.5f}, {200, 200}, {360, -180})->gameObject()->AddComponent<charts::RingChart>();
    // The two boxes are 360 wide and overlap sideways, -280 to 80 and -80 to 280, so they are
    // staggered in height: the upper one ends at -210, where the lower one begins.
    heart->maxHeartText = Figure(*hg, "MaxHeart", "Max heart rate", {-100, -140});
    heart->avgHeartText = Figure(*hg, "AvgHeart", "Average heart rate", {100, -280});
    return heartView;
}

// The parts both results pages share: header texts, the title row with the
// summary and heart titles, the two views, the countdown ring.
template <class Page>
std::pair<engine::GameObject*, engine::GameObject*> BuildCommon(engine::GameObject& root, Page* page) {

    auto* header = Place(root, "Header", {0.5f, 1}, {1800, 100}, {0, -70})->gameObject();
    page->CourseNameText = theme::AddLabel(*header, "CourseName", "", theme::TextRole::Heading);
    // The two header texts share an 1800 wide strip. The name leaves 600 free on the right and the
    // progress text 1200 on the left, so they meet at 1200 without overlapping.
    page->CourseNameText.Get()->rectTransform()->Stretch(0, 0, 600, 0);
    page->ProcessText = theme::AddLabel(*header, "Process", "", theme::TextRole::Body, theme::color::TextSecondary,
                                        engine::TextAnchor::MiddleRight);
    page->ProcessText.Get()->rectTransform()->Stretch(1200, 0, 0, 0);

    auto* row = Place(root, "Titles", {0.5f, 1}, {1800, 80}, {0, -170})->gameObject();
    page->toggleGroup = row->AddComponent<engine::ToggleGroup>();
    page->OverToggle = AddTitle(*row, "Over", GameEntry::GetLocalText("Summary"), -770);
    page->HeartToggle = AddTitle(*row, "Heart", GameEntry::GetLocalText("Heart rate"), -560);
    auto* views = Place(root, "Views", {0.5f, 0.5f}, {1920, 1080}, {0, 0})->gameObject();
    page->OverView = BuildSummary(*views);
    page->HeartView = BuildHeart(*views);

    auto* ringRect = Place(root, "AutoNext", {1, 0}, {120, 120}, {-110, 240});
    auto* ring = ringRect->gameObject()->AddComponent<CircularProgressBar>();
    // A radius of 60 on a 120 square makes a full circle. The number is added after it so that the
    // digits are drawn on top.
    auto* fill = theme::AddPanel(*ringRect->gameObject(), "Bar", theme::color::Primary, 60, {120, 120});
    fill->raycastTarget = false;
    ring->ImageBar = fill;
    ring->NumberText = theme::AddLabel(*ringRect->gameObject(), "Number", "", theme::TextRole::Heading,
                                       theme::color::TextPrimary, engine::TextAnchor::MiddleCenter);
    page->AutoNextCountDown = ring;
    // Returned so that BuildD06 can add clip titles and clip views to the same containers.
    return {row, views};
}

// A hint skeleton in a corner of a clip view: the user's pose as the camera
// sees it, so the user can tell the gestures are being watched.
Morvexa::DrawBonesTipsUGUI* HintSkeleton(engine::GameObject& view) {
    // Anchored to the top right corner: half of 220 is 110 and half of 260 is 130, so the offsets
    // leave a margin of 20 on both sides.
    auto* box = Place(view, "HintBones", {1, 1}, {220, 260}, {-130, -150})->gameObject();
    theme::MakeRounded(*box, theme::color::Surface, theme::radius::Medium)->raycastTarget = false;
    auto* area = Place(*box, "Bones", {0.5f, 0.5f}, {180, 220}, {})->gameObject();
    std::vector<engine::Weak<engine::Image>> lines;
    // One line image per entry of the bone table, in the same order, since the drawing component
    // gets them as a plain list. They start with zero length and take no touches.
    for (std::size_t i = 0; i < Morvexa::DrawBonesTipsUGUI::DrawBones.size(); ++i) {
        auto* line = Place(*area, "Line" + std::to_string(i), {0, 0}, {6, 0}, {})->gameObject();
        auto* image = line->AddComponent<engine::Image>();
        image->set_color(theme::color::Success);
        image->raycastTarget = false;
        lines.emplace_back(image);
    }
    auto* bones = area->AddComponent<Morvexa::DrawBonesTipsUGUI>();
    bones->PointPrefab = kHintPointTemplate;
    bones->_Lines = std::move(lines);
    return bones;
}

void BuildD06(engine::GameObject& root) {
    theme::SetUpPage(root, UIViewForm::bgBlack);
    auto* page = root.AddComponent<D06>();
    page->UIDirection = UIDirection::Horizontal;
    // Each detector follows its own hand, so one swipe pages once.
    page->SpeedMotionMatchRight.Hand = Morvexa::MotionHand::RightHand;
    page->SpeedMotionMatchLeft.Hand = Morvexa::MotionHand::LeftHand;
    page->SpeedMotionMatchRight.moveDistance = page->SpeedMotionMatchLeft.moveDistance = 0.2f;
    auto [row, views] = BuildCommon(root, page);
    for (int i = 0; i < D06::kClipSlots; ++i) {
        // Titles are 200 wide and 210 apart. Good ones start at -350 and bad ones at 280, which
        // leaves room for three good slots at -350, -140 and 70; a fourth would land on the first
        // bad title.
        page->OkTitle[i] = AddTitle(*row, "Good" + std::to_string(i + 1),
                                    GameEntry::GetLocalText("Good") + " " + std::to_string(i + 1), -350 + 210.0f * i);
        page->FailTitle[i] = AddTitle(*row, "Bad" + std::to_string(i + 1),
                                      GameEntry::GetLocalText("Bad") + " " + std::to_string(i + 1), 280 + 210.0f * i);
        // Clip titles stay hidden until OnOpen finds a clip for their slot.
        page->OkTitle[i].Get()->gameObject()->SetActive(false);
        page->FailTitle[i].Get()->gameObject()->SetActive(false);
    }


    // The view arrays decay to pointers inside the pairs, so writing slots[i] at the end of the
    // loop fills the page's own members and not copies.
    for (int i = 0; i < D06::kClipSlots; ++i)
        for (auto [slots, prefix] : {std::pair{page->OkViews, "Good"}, std::pair{page->FailViews, "Bad"}}) {
            auto* view = AddView(*views, std::string(prefix) + "View" + std::to_string(i + 1));
            auto* clip = view->gameObject()->AddComponent<PlayReplayVideo>();
            // The clip itself, as the course player shows it.
            auto* screen = Place(*view->gameObject(), "Clip", {0.5f, 0.5f}, {720, 405}, {-100, 100});
            auto* display = screen->gameObject()->AddComponent<DisplayUGUI>();
            screen->gameObject()->AddComponent<AutoAddMediaPlayerToUGUI>()->displayUGUI = display;
            clip->AccuracyText = Figure(*view->gameObject(), "Accuracy", "Accuracy", {-400, -200});
            clip->StartTimeText = Figure(*view->gameObject(), "Start", "Start", {0, -200});
            clip->EndTimeText = Figure(*view->gameObject(), "End", "End", {400, -200});
            page->DrawBones.emplace_back(HintSkeleton(*view->gameObject()));
            slots[i] = view;
        }

    auto* bar = Place(root, "Buttons", {0.5f, 0}, {1800, 120}, {0, 90})->gameObject();
    theme::AddSecondaryButton(*bar, "UpPage", GameEntry::GetLocalText("Previous"), {-780, 0}, {200, 96});
    theme::AddSecondaryButton(*bar, "DownPage", GameEntry::GetLocalText("Next"), {-560, 0}, {200, 96});
    // Save and train again are placed on the same spot; UpdateButtons shows one of them at a time.
    page->SaveBtn = theme::AddSecondaryButton(*bar, "SaveVideo", GameEntry::GetLocalText("Save video"), {180, 0}, {360, 96})->gameObject();
    page->ReplayBtn = theme::AddSecondaryButton(*bar, "ReplayCourse", GameEntry::GetLocalText("Train again"), {180, 0}, {360, 96})->gameObject();
    theme::AddPrimaryButton(*bar, "NextCourse", GameEntry::GetLocalText("Next video"), {620, 0}, {440, 96});

    for (auto [slot, name, points] : {std::tuple{&page->MatchPoseSave, "MatchPoseSave", ResultsSavePoseKeyPoints()},
                                      std::tuple{&page->MatchPoseStartNext, "MatchPoseStartNext",
                                                 ResultsStartNextPoseKeyPoints()}}) {
        // The matchers are children of the page root, so they live as long as the page. Each gets
        // its target as JSON; if no target can be made from the points, that matcher is left
        // without one.
        auto* matcher = engine::GameObject::Create(name, &root)->AddComponent<MatchPose>();
        if (auto target = Morvexa::CatchEngine::GetPhotoSSI(points, "")) matcher->_orgSSIData = {target->ToJsonString()};
        *slot = matcher;
    }
}

// Reuses the common parts and adds just two buttons. Their names match those on D06, but D06_1
// handles them in its own click method.
void BuildD06_1(engine::GameObject& root) {
    theme::SetUpPage(root, UIViewForm::bgBlack);
    auto* page = root.AddComponent<D06_1>();
    BuildCommon(root, page);
    auto* bar = Place(root, "Buttons", {0.5f, 0}, {1800, 120}, {0, 90})->gameObject();
    theme::AddSecondaryButton(*bar, "ReplayCourse", GameEntry::GetLocalText("Train again"), {180, 0}, {360, 96});
    theme::AddPrimaryButton(*bar, "NextCourse", GameEntry::GetLocalText("Next video"), {620, 0}, {440, 96});
}

}  // namespace

// Has to run before either page is opened by name, as the builders become known to the engine
// here. The hint point is registered too, an 18 unit square with radius 9, which makes it a dot.
void RegisterResultsTemplates() {
    engine::Templates::Register(kHintPointTemplate, [](engine::GameObject& root) {
        auto* rect = root.ReplaceTransform<engine::RectTransform>();
        rect->set_sizeDelta({18, 18});
        theme::MakeRounded(root, theme::color::Success, 9)->raycastTarget = false;
    });
    engine::Templates::Register(UIFormAssetNames::View_D06, BuildD06);
    engine::Templates::Register(UIFormAssetNames::View_D06_1, BuildD06_1);
}
