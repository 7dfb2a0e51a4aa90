/*
 * Runs a course-video workout from opening to exit. OnOpen requests the play addresses, the reply
 * starts the player, the first frame starts the training statistics, and OnUpdate counts calories
 * while state_ is Play. The video's end stores a complete log and opens the results; Back stores
 * and posts a partial one. Both must read the figures before the page is hidden, because a change
 * of visibility clears them. The last part adds the cinema page's navigation and its handling of
 * lost focus.
 */
#include "training/cinema/VideoWorkoutForm.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <exception>

#include "backend/api/MorvexaWebAPI.h"
#include "engine/canvas/Screen.h"
#include "engine/core/Log.h"
#include "engine/core/Templates.h"
#include "engine/popup/PopupKit.h"
#include "engine/popup/UIPopup.h"
#include "framework/DataNodeComponent.h"
#include "services/analytics/CourseBPM.h"
#include "services/mobile/ThirdPartySdkManager.h"
#include "shell/DataNodeVariables.h"
#include "shell/GameEntry.h"
#include "shell/MorvexaConfig.h"
#include "shell/UIFormAssetNames.h"
#include "shell/UIStack.h"
#include "training/cinema/CourseVideoUtils.h"
#include "training/handover/PlayLogOutbox.h"
#include "training/handover/WorkoutHandOver.h"
#include "training/navigation/JumpCourseUtility.h"
#include "training/video/VideoManager.h"
#include "training/workout/WorkoutFigures.h"
#include "ui/behaviours/DisplayBehaviours.h"

namespace {

constexpr const char* kChannel = "training";
constexpr const char* kBluetoothPopup = "UIPopup_D02_3";

// A widget that no longer exists is skipped, so callers need no check of their own.
void SetText(const engine::Weak<engine::Text>& text, const std::string& value) {
    if (auto* t = text.Get()) t->set_text(value);
}

void SetActive(const engine::Weak<engine::GameObject>& go, bool active) {
    if (auto* g = go.Get()) g->SetActive(active);
}

// V is the variable type the node holds and T the plain value wrapped into it. Without the data
// node component the value is dropped silently.
template <class V, class T>
void StoreNode(const char* name, T value) {
    if (auto* node = GameEntry::DataNode.Get()) node->SetData(name, fw::MakeVar<V>(std::move(value)));
}

}  // namespace

// Gives 0 for whatever is not wholly a finite number, so a bad record adds no calories instead of
// spoiling the sum. "12.5 " with trailing blanks still gives 12.5.
float VideoWorkoutForm::ParseCalorie(const std::string& text) {
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const float value = std::strtof(begin, &end);
    // The finite test is needed besides the others because strtof accepts the words "inf" and
    // "nan" without an error.
    if (end == begin || errno == ERANGE || !std::isfinite(value)) return 0;
    // "12 kcal" or "12abc" is not a number either: the whole text must be one.
    while (*end == ' ' || *end == '\t') ++end;
    return *end == '\0' ? value : 0;
}

void VideoWorkoutForm::OnInit(const std::any& userData) {
    UIViewForm::OnInit(userData);
    // The pause button works through this listener and has no branch in OnButtonClickMessage. It
    // is added once here, not in OnOpen, where each reopening would add another.
    if (auto* button = PauseButton.Get()) button->onClick.AddListener([this] { PauseCourse(); });
    if (auto* dropdown = ResolutionDropDown.Get())
        if (auto* touch = dropdown->GetComponent<PointerDownRelay>()) touch->onPointerDown = [this] { PauseCourse(); };
}

void VideoWorkoutForm::OnOpen(const std::any& userData) {
    UIViewForm::OnOpen(userData);
    // Marks the replies that belong to this opening. Opening and closing both raise the count:
    // open gives 1, close 2, reopen 3, so a late reply carrying 1 is ignored and cannot start the
    // wrong video.
    const int generation = ++openGeneration_;
    urlFailed_ = false;
    videoDuration_ = 0;
    const backend::TMorvexaVideo* video = CourseVideoUtils::GetCurrentVideoInfo();
    // The reply may come after the page is destroyed, so the callbacks hold a weak reference and
    // test it before the generation.
    engine::Weak<VideoWorkoutForm> self(this);
    MorvexaWebAPI::GetVideUrls(
        video ? video->uuid : std::string(), UrlType(),
        [self, generation](const backend::CourseVideoUrls& reply) {
            if (!self || self->openGeneration_ != generation) return;
            // Stored as well as used, because OnResolutionChanged later takes the other addresses
            // from this node.
            StoreNode<VarVideoUrls>(DataNoteConfig::CurrentVideoURLS, reply.data);
            self->StartPlayback(reply.data);
        },
        [self, generation](const backend::ResponseData&) {
            if (!self || self->openGeneration_ != generation) return;
            self->OnUrlFailure();
        });

    if (auto* player = GameEntry::Video.Get()) {
        // Both callbacks capture this page, so the tokens are kept for OnClose to unsubscribe
        // with.
        playCompleteToken_ = player->OnPlayCompleteEvent.Subscribe([this] { OnPlayComplete(); });
        playStartedToken_ = player->OnFirstFrameReady.Subscribe([this] { OnPlayStarted(); });
    }
    state_ = ED03State::Play;

    SetActive(PauseUI, false);
    SetText(CourseNameText, video ? video->videoName : std::string());
    const auto* course = CourseVideoUtils::GetCurrentCourseInfo();
    // The index counts from 0 and the text from 1: index 1 in a course of 5 reads "2/5". Without a
    // course or video the text is empty.
    SetText(CurrentCourseVideoText,
            course && video ? std::to_string(CourseVideoUtils::GetCurrentVideoIndex() + 1) + "/" +
                                  std::to_string(course->videoList.size())
                            : std::string());
    SetActive(ResolveButton, video && !video->videoResolveTeachingList.empty());
    SetText(DataCal, "0");
    SetText(DataHeartRate, "0");
    // The needle's rest position, the same angle OnUpdate computes for a percentage of 0.
    if (auto* dial = DataExerciseIntensity.Get()) dial->localEulerAngles = {0, 0, 125};
}

void VideoWorkoutForm::StartPlayback(const backend::VideoUrls& urls) {
    auto* player = GameEntry::Video.Get();
    if (!player) return;
    std::optional<std::string> label;
    if (auto* dropdown = ResolutionDropDown.Get()) {
        // Listeners come off before the list is filled and a value selected, so that this set-up
        // is not taken for the user's choice. Removing them also leaves a single listener after a
        // repeated start.
        dropdown->onValueChanged.RemoveAllListeners();
        player->SetVideoDropdownUI(*dropdown, urls);
        label = player->SwitchDropdown(*dropdown, urls, std::nullopt);
        dropdown->onValueChanged.AddListener([this](int index) { OnResolutionChanged(index); });
    } else {
        // Without a drop-down the label comes straight from the addresses, so the video can still
        // play.
        label = player->GetExistsVideoResolution(urls, std::nullopt);
    }
    const auto url = label ? VideoManager::GetVideoURL(urls, *label) : std::nullopt;
    // A record without a playable address counts as a failed request.
    if (!url) return OnUrlFailure();
    player->PlayVideo(url, true);
}

void VideoWorkoutForm::OnUrlFailure() {
    // Nothing will play: the loading pop-up (which only a first frame hides
    // and which takes every touch) must not come up, nor stay.
    urlFailed_ = true;
    if (auto* stack = GameEntry::UIStack.Get()) {
        stack->HideLoadingPop();
        stack->ShowToastPop("Get URL Error!");
    }
}

void VideoWorkoutForm::OnResolutionChanged(int index) {
    auto* dropdown = ResolutionDropDown.Get();
    auto* player = GameEntry::Video.Get();
    auto* node = GameEntry::DataNode.Get();
    auto* urls = node ? node->GetData<VarVideoUrls>(DataNoteConfig::CurrentVideoURLS) : nullptr;
    // Covers a choice made before the reply has stored the addresses, and an index outside the
    // current options.
    if (!dropdown || !player || !urls || index < 0 || index >= static_cast<int>(dropdown->options.size())) return;
    // The option's text is itself the key to the address, so the list must show the labels that
    // GetVideoURL knows.
    const std::string label = dropdown->options[static_cast<std::size_t>(index)].text;
    player->SwitchVideoResolution(VideoManager::GetVideoURL(urls->Value, label));
    player->SetDefaultVideoResolution(label);
}

void VideoWorkoutForm::OnReveal() {
    UIViewForm::OnReveal();
    engine::Screen::set_orientation(engine::ScreenOrientation::LandscapeLeft);
    SetCameraBackGroundColor(bgBlack, true);
    // Each reveal starts the loading delay anew and lets the pop-up appear once more.
    loadingTimer_ = 0;
    loadingShown_ = false;
}

void VideoWorkoutForm::OnUpdate(float elapseSeconds, float realElapseSeconds) {
    UIViewForm::OnUpdate(elapseSeconds, realElapseSeconds);
    // A hidden page neither advances the loading timer nor counts calories.
    if (!Visible()) return;
    auto* player = GameEntry::Video.Get();
    loadingTimer_ += elapseSeconds;
    // The pop-up needs a full second without a started video and comes at most once per reveal.
    // With updates of 0.25 s, the fourth one shows it.
    if (loadingTimer_ >= LoadingDelay && !loadingShown_ && !VideoManager::isStartPlay && !urlFailed_) {
        loadingShown_ = true;
        if (auto* stack = GameEntry::UIStack.Get()) stack->ShowCourseLoading("Loading...");
    }
    const backend::TMorvexaVideo* video = CourseVideoUtils::GetCurrentVideoInfo();
    // Time is passed on just in the Play state, so a pause adds no calories. The video's calorie
    // figure and length go along with it.
    if (state_ == ED03State::Play && HearCalculation && player)
        HearCalculation->Calculation(elapseSeconds, video ? ParseCalorie(video->calorie) : 0.0f,
                                     static_cast<float>(player->length()));
    // Calculation and overlay are brought in line with state_ on each visible update, so
    // PauseCourse and PlayCourse need not tell them.
    if (HearCalculation) HearCalculation->IsStarted = state_ == ED03State::Play;
    if (auto* overlay = FitnessVideo.Get()) overlay->isPlay = state_ == ED03State::Play;
    // The belt reports -1 when it has no reading: never shown.
    SetText(DataHeartRate, HeartRateDisplay::Text(HeartRateDisplay::RawHeartRate()));
    // Maps the percentage onto a sweep of 250 degrees: 0 gives 125, 0.5 gives 0 and 1 gives -125.
    if (auto* dial = DataExerciseIntensity.Get(); dial && HearCalculation)
        dial->localEulerAngles = {0, 0, -(HearCalculation->AvgHeartPercentage() * 250.0f - 125.0f)};
    SetText(DataCal, FormatFixed(HearCalculation ? HearCalculation->GetCal() : 0.0f, 0));
}

void VideoWorkoutForm::OnPlayStarted() {
    auto* player = GameEntry::Video.Get();
    // Read at the first frame and kept, since a finished log reports this length as its play time.
    // Fractions of a second are cut off.
    videoDuration_ = player ? static_cast<int>(player->length()) : 0;
    if (const auto* video = CourseVideoUtils::GetCurrentVideoInfo()) {
        // Name and time are filled in before the two calls below, which begin the training record.
        CourseBPM::courseBarName = video->videoName;
        CourseBPM::courseBarTime = DurationTextSeconds(video->duration);
    }
    CourseBPM::SetStartTimeEvent();
    CourseBPM::CourseSarttraining();
}

// The counterpart of PauseCourse. Panel, state and player have to change together, or the page
// would count calories over a standing picture.
void VideoWorkoutForm::PlayCourse() {
    SetActive(PauseUI, false);
    state_ = ED03State::Play;
    if (auto* player = GameEntry::Video.Get()) player->PlayVideo();
}

// The pause button, the resolution list, the Bluetooth button and lost focus all come here. A
// repeated call just sets the same state again.
void VideoWorkoutForm::PauseCourse() {
    state_ = ED03State::Pause;
    SetActive(PauseUI, true);
    if (auto* player = GameEntry::Video.Get()) player->PauseVideo();
    if (auto* overlay = FitnessVideo.Get()) overlay->ShowMenu();
}

// Reads the current course, video and calorie figures without changing the page. Missing course or
// video data leaves the matching uuid at its default.
backend::TMorvexaUserVideoPlayLog VideoWorkoutForm::MakePlayLog(bool finished) const {
    backend::TMorvexaUserVideoPlayLog log;
    if (const auto* course = CourseVideoUtils::GetCurrentCourseInfo()) log.courseUuid = course->courseInfo.uuid;
    if (const auto* video = CourseVideoUtils::GetCurrentVideoInfo()) log.videoUuid = video->uuid;
    log.playStyle = PlayStyle();
    log.deviceCode = "deviceCode";
    const float calories = HearCalculation ? HearCalculation->GetCal() : 0.0f;
    // Converting a NaN or an infinity to int is undefined, hence the test. The fraction is
    // dropped: 37.9 becomes 37.
    log.calorieScore = std::isfinite(calories) ? static_cast<int>(calories) : 0;
    log.calorieVideo = log.calorieDevice = log.calorieScore;
    log.difficultyScore = log.accuracyScore = log.totalScore = 0;
    log.amountExercise = "0";
    log.accuracyMap = "{}";
    if (finished) {
        log.playTime = videoDuration_;
        log.isComplete = "1";
    } else {
        // A workout left early reports the video time reached and the share
        // played, on both pages: a full-length "1" would count the workout
        // as finished in the records and rankings.
        auto* player = GameEntry::Video.Get();
        const double time = player ? player->time() : 0;
        const double length = player ? player->length() : 0;
        // An unusable or negative player time is logged as 0 seconds.
        log.playTime = std::isfinite(time) && time > 0 ? static_cast<int>(time) : 0;
        // The share has one decimal: 300 s of a 600 s video gives "0.5". A length of 0 would
        // divide by zero, so it gives "0".
        log.isComplete = length > 0 ? FormatFixed(static_cast<float>(time / length), 1) : "0";
    }
    return log;
}

// Leaves the log and heart data in the data nodes for the page that follows. Without a calculation
// an empty heart record is stored, replacing what an earlier workout left.
void VideoWorkoutForm::StoreHandOver(const backend::TMorvexaUserVideoPlayLog& log) {
    StoreNode<VarTMorvexaUserVideoPlayLog>(VarTMorvexaUserVideoPlayLog::VarName, log);
    StoreNode<VarD06_HeartData>(VarD06_HeartData::VarName,
                                HearCalculation ? MakeD06_HeartData(*HearCalculation) : D06_HeartData{});
}

void VideoWorkoutForm::OnPlayComplete() {
    if (!Visible()) return;
    // Stored before the page closes: hiding it runs ClearData, and the calories would then read as
    // cleared.
    StoreHandOver(MakePlayLog(true));
    if (auto* stack = GameEntry::UIStack.Get())
        stack->CloseAndOpen(UIFormAssetNames::View_D06_1, ResultsCourseType());
}

void VideoWorkoutForm::Back() {
    // Saving must not trap the user on the page: an exception is logged and the stack still goes
    // back.
    try {
        const auto log = MakePlayLog(false);
        StoreHandOver(log);
        PostPlayLog(log);
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("saving the partial workout failed: ") + e.what(), kChannel);
    }
    if (auto* stack = GameEntry::UIStack.Get()) stack->Back();
}

void VideoWorkoutForm::OnButtonClickMessage(const engine::UIButtonMessage& msg) {
    UIViewForm::OnButtonClickMessage(msg);
    const std::string& name = msg.ButtonName;
    auto* stack = GameEntry::UIStack.Get();
    if (name == "LastVideo") {
        GotoLastVideo();
    } else if (name == "NextVideo") {
        GotoNextVideo();
    } else if (name == "QuitCourse") {
        if (stack) stack->Back();
    } else if (name == "ContinueCourse") {
        PlayCourse();
    }
    if (name == "BluetoothPop") {
        // Paused first, so the workout does not run on behind the pop-up, even if the pop-up
        // cannot be created.
        PauseCourse();
        if (auto* popup = engine::PopupKit::Create(kBluetoothPopup)) popup->Show();
    }
    if (name == "ResolveButton") {
        // The next page receives the video itself, so without one the workout stays open.
        if (const auto* video = CourseVideoUtils::GetCurrentVideoInfo(); video && stack)
            stack->CloseAndOpen(UIFormAssetNames::GetAssetBundleName(UIFormAssetNames::View_CourseResolve), *video);
    }
    if (name == "ScreencastHelp") {
        if (auto* sdk = ThirdPartySdkManager::Instance()) sdk->OpenCastPage();
    }
    if (name == "Feedback") {
        // Checked before closing, so that a missing template leaves the workout on screen instead
        // of closing it for a page that cannot be built.
        if (engine::Templates::Has(UIFormAssetNames::UIView_E04_1_1_Feedback) && stack)
            stack->CloseAndOpen(UIFormAssetNames::UIView_E04_1_1_Feedback);
        else
            engine::Log::Info("the feedback form is not part of this build yet", kChannel);
    }
}

void VideoWorkoutForm::InternalSetVisible(bool visible) {
    UIViewForm::InternalSetVisible(visible);
    // Runs on showing as well as hiding, so each appearance starts from cleared figures. Anything
    // that needs the old ones must read them earlier.
    if (HearCalculation) HearCalculation->ClearData();
    if (!visible)
        if (auto* player = GameEntry::Video.Get()) player->Stop();
}

void VideoWorkoutForm::OnClose(bool isShutdown, const std::any& userData) {
    UIViewForm::OnClose(isShutdown, userData);
    // Makes replies still under way stale, since their generation no longer matches.
    ++openGeneration_;
    if (auto* player = GameEntry::Video.Get()) {
        player->OnPlayCompleteEvent.Unsubscribe(playCompleteToken_);
        player->OnFirstFrameReady.Unsubscribe(playStartedToken_);
    }
    playCompleteToken_ = playStartedToken_ = 0;
    // The listener captures this page and must not outlive the opening; StartPlayback adds a new
    // one next time.
    if (auto* dropdown = ResolutionDropDown.Get()) dropdown->onValueChanged.RemoveAllListeners();
    if (auto* overlay = FitnessVideo.Get()) {
        // The overlay's totals are copied before CourseEndtraining below, which ends the record.
        // Seconds are cut to whole ones: 61.8 becomes 61.
        CourseBPM::trainTime = std::trunc(overlay->trainTime);
        CourseBPM::trainProgress = overlay->trainProgress;
        CourseBPM::ifFinish = overlay->ifFinish;
    }
    CourseBPM::CourseEndtraining();
}

// ---- D03_1_Form ----

void D03_1_Form::OnOpen(const std::any& userData) {
    engine::Log::Info("影院模式已开启", kChannel);
    VideoWorkoutForm::OnOpen(userData);
    SetCameraBackGroundColor(bgBlack, true);
    // Watching a video involves few touches, so the screen would otherwise go dark during the
    // workout.
    engine::Screen::set_sleepTimeout(engine::SleepTimeout::NeverSleep);
}

void D03_1_Form::GotoLastVideo() { JumpCourseUtility::GotoLastNormalCourse(this); }
void D03_1_Form::GotoNextVideo() { JumpCourseUtility::GotoNextNormalCourse(this); }

// A return from the cast page resumes after a delay. Other visible cases pause, including a return
// without the cast page, after which the user continues from the panel.
void D03_1_Form::OnApplicationFocus(bool focus) {
    if (!Visible()) return;
    auto* sdk = ThirdPartySdkManager::Instance();
    if (focus && sdk && sdk->isOpenPage) {
        // Replaces a wait already running, so two of them cannot both resume the workout.
        if (resume_.IsRunning()) StopCoroutine(resume_);
        resume_ = StartCoroutine(ResumeAfterCast());
        return;
    }
    // Losing focus again within the waiting second cancels the resume; otherwise the video would
    // start while the app is in the background.
    if (resume_.IsRunning()) StopCoroutine(resume_);
    // Through the page's pause, so the calories stop and the pause panel
    // shows: the player alone would leave the page counting.
    PauseCourse();
}

engine::Routine D03_1_Form::ResumeAfterCast() {
    co_await engine::WaitSeconds(CastResumeDelay);
    // Cleared after the wait, not before: if the wait is cancelled the flag stays set, and the
    // next return still counts as coming from the cast page.
    if (auto* sdk = ThirdPartySdkManager::Instance()) sdk->isOpenPage = false;
    PlayCourse();
}
