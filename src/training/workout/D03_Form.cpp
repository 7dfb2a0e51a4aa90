/*
 * Scores the user's moves against the course video. OnOpen requests the scoring model and the
 * video addresses separately, and playback starts when the addresses arrive. While it runs,
 * OnUpdate reads the video time and asks for poses; OnPose passes the answers to the gesture
 * matchers, FeedBackComp and ReplayComp, and finished feedback units collect in offsetScores_,
 * angleScores_ and accuracyMap_ through OnFeedBackFinish. state_ tells play from pause and decides
 * which gestures count. OnPlayComplete turns the collected scores into a play log and opens the
 * results; OnClose drops the player and bus subscriptions and empties the collections.
 */
#include "training/workout/D03_Form.h"

#include <cmath>
#include <exception>

#include "backend/api/MorvexaWebAPI.h"
#include "engine/canvas/Dropdown.h"
#include "engine/canvas/Image.h"
#include "engine/canvas/RectTransform.h"
#include "engine/canvas/Text.h"
#include "engine/core/Log.h"
#include "engine/core/GameObject.h"
#include "engine/core/Templates.h"
#include "engine/canvas/Button.h"
#include "engine/popup/PopupKit.h"
#include "engine/popup/UIPopup.h"
#include "framework/DataNodeComponent.h"
#include "framework/EventComponent.h"
#include "framework/UIComponent.h"
#include "pose/capture/PoseControlComponent.h"
#include "pose/core/CatchEngine.h"
#include "pose/core/EngineUtils.h"
#include "pose/overlay/DrawBonesUGUI.h"
#include "pose/overlay/ReplayCameraComponent.h"
#include "services/mobile/ThirdPartySdkManager.h"
#include "services/userdata/UserDataConfigComponent.h"
#include "shell/helpers/BrakmoorExtension.h"
#include "services/analytics/CourseBPM.h"
#include "shell/DataNodeVariables.h"
#include "shell/GameEntry.h"
#include "shell/MorvexaConfig.h"
#include "shell/OnCatchPoseEvent.h"
#include "shell/UIFormAssetNames.h"
#include "shell/UIStack.h"
#include "training/handover/PlayLogOutbox.h"
#include "training/handover/WorkoutHandOver.h"
#include "training/navigation/JumpCourseUtility.h"
#include "training/replay/ReplayRecordVideo.h"
#include "training/video/FitnessVideo.h"
#include "training/video/VideoManager.h"
#include "ui/behaviours/DisplayBehaviours.h"

namespace {

constexpr const char* kChannel = "training";

void SetText(engine::Text* text, const std::string& value) {
    if (text) text->set_text(value);
}

void SetActive(engine::GameObject* go, bool active) {
    if (go) go->SetActive(active);
}

template <class C>
void SetActive(C* component, bool active) {
    if (component) component->gameObject()->SetActive(active);
}

void SetText(const engine::Weak<engine::Text>& text, const std::string& value) {
    if (auto* t = text.Get()) t->set_text(value);
}

// V is the node's variable type and is named by the caller, since it can't be deduced from the
// value. Without a data node the value is dropped.
template <class V, class T>
void StoreNode(const char* name, T value) {
    if (auto* node = GameEntry::DataNode.Get()) node->SetData(name, fw::MakeVar<V>(std::move(value)));
}

}  // namespace

// Points into the data node's course details, so use it at once and do not keep it across a change
// of that entry. With 3 videos the indices 0 to 2 are valid; -1 or 3 gives null, as does a missing
// entry.
const backend::TMorvexaVideo* D03_Form::CurrentVideo() const {
    auto* node = GameEntry::DataNode.Get();
    auto* info = node ? node->GetData<VarCourseDetailsInfo>(DataNoteConfig::CurrentCourseDetailsInfo) : nullptr;
    auto* index = node ? node->GetData<fw::VarInt32>(DataNoteConfig::CurrentCourseDetailsInfoVideoIndex) : nullptr;
    if (!info || !index || index->Value < 0 || static_cast<std::size_t>(index->Value) >= info->Value.videoList.size())
        return nullptr;
    return &info->Value.videoList[static_cast<std::size_t>(index->Value)];
}

// Connects the form's own components. These subscriptions are not dropped in OnClose, so they
// belong here and not in OnOpen, which would add another set at each opening.
void D03_Form::OnInit(const std::any& userData) {
    UIViewForm::OnInit(userData);
    if (FeedBackComp) {
        FeedBackComp->OnStartFeedBack.Subscribe([this](auto& r) { OnFeedBackStart(r); });
        FeedBackComp->OnAddFeedBackFrame.Subscribe([this](auto& r, const std::string& k) { OnFeedBackFrame(r, k); });
        FeedBackComp->OnFinishFeedBack.Subscribe([this](auto& r) { OnFeedBackFinish(r); });
    }
    if (ReplayComp) {
        ReplayComp->OnStartReplay.Subscribe([this](Morvexa::ReplayResults& r) {
            SetActive(ScorePanel, true);
            if (r.ReplayUnitRedis)
                engine::Log::Info("開始回放:" + std::to_string(r.ReplayUnitRedis->startTime) + " -- " +
                                      std::to_string(r.ReplayUnitRedis->endTime),
                                  kChannel);
        });
        ReplayComp->OnFinishReplay.Subscribe([this](Morvexa::ReplayResults& r) {
            SetActive(ScorePanel, false);
            if (r.ReplayUnitRedis)
                engine::Log::Info("結束回放:" + std::to_string(r.ReplayUnitRedis->startTime) + " -- " +
                                      std::to_string(r.ReplayUnitRedis->endTime),
                                  kChannel);
        });
    }
    for (MatchPose* m : {MatchPoseRight, MatchPoseLeft, MatchPoseQuit, MatchPoseContinue})
        if (m) m->OnEndMatchEvent.Subscribe([this, m](bool success) { OnMatchEnd(m, success); });
    if (PauseButton) PauseButton->onClick.AddListener([this] { PauseCourse(); });
    if (ResolutionDropDown)
        if (auto* touch = ResolutionDropDown->GetComponent<PointerDownNotice>()) touch->OnDown = [this] { PauseCourse(); };
}

void D03_Form::OnOpen(const std::any& userData) {
    UIViewForm::OnOpen(userData);
    engine::Log::Info("体感模式已开启", kChannel);
    firstOpen_ = true;
    // Marks the replies of this opening. If it is 5, closing makes it 6, and a late reply that
    // still carries 5 is dropped instead of filling a closed or reopened form.
    const int generation = ++openGeneration_;
    // The heart figures start afresh with each workout (not on every cover:
    // the settings page on top must not restart the calories).
    if (HearCalculation) HearCalculation->ClearData();
    if (auto* bus = GameEntry::Event.Get())
        bus->Subscribe(OnCatchPoseEvent::EventId(), fw::EventHandler::Bind(this, &D03_Form::OnPose));

    const backend::TMorvexaVideo* video = CurrentVideo();
    const std::string videoUuid = video ? video->uuid : std::string();
    engine::Weak<D03_Form> self(this);
    MorvexaWebAPI::GetSSIModel(
        videoUuid,
        [self, generation](const backend::SSIResponeData& reply) {
            if (!self || self->openGeneration_ != generation || !reply.data) return;
            engine::Log::Info("flip Video  SSI x ", kChannel);
            // The mirroring changes the model in place, so it works on a copy of the reply and
            // comes before the model is shared with the data node, the index, FeedBackComp and
            // ReplayComp.
            auto model = std::make_shared<Morvexa::DetectRedis>(*reply.data);
            MirrorScoringModel(*model);
            StoreNode<VarDetectRedis>(DataNoteConfig::CurrentSSI, model);
            self->model_ = model;
            // The index gets a plain pointer; model_ above keeps the model alive for it.
            self->modelIndex_.Build(model.get());
            if (self->FeedBackComp) self->FeedBackComp->Init(model);
            if (self->ReplayComp) self->ReplayComp->Init(model);
        },
        [](const backend::ResponseData& reply) {
            if (auto* stack = GameEntry::UIStack.Get()) stack->ShowToastPop("Network Error!");
            engine::Log::Error("ssi請求失敗 " + reply.msg, kChannel);
        });
    MorvexaWebAPI::GetVideUrls(
        videoUuid, VideoURLsType::Smart,
        [self, generation](const backend::CourseVideoUrls& reply) {
            if (!self || self->openGeneration_ != generation) return;
            StoreNode<VarVideoUrls>(DataNoteConfig::CurrentVideoURLS, reply.data);
            self->StartPlayback(reply.data);
        },
        [](const backend::ResponseData&) {
            // The loading pop-up goes with the toast: left up it would take
            // every touch while nothing plays.
            if (auto* stack = GameEntry::UIStack.Get()) {
                stack->HideLoadingPop();
                stack->ShowToastPop("Get URL Error!");
            }
        });

    if (auto* pose = GameEntry::PoseControl.Get()) pose->Init(false);
    // The scene's clip recorder: one clip per replay unit for the results page.
    if (ReplayComp) ReplayComp->ReplayRecord = engine::GameObject::FindObjectOfType<ReplayRecordVideo>();
    if (auto* player = GameEntry::Video.Get()) {
        playCompleteToken_ = player->OnPlayCompleteEvent.Subscribe([this] { OnPlayComplete(); });
        playStartedToken_ = player->OnFirstFrameReady.Subscribe([this] { OnPlayStarted(); });
    }
    state_ = ED03State::Play;
    FillReplayOverlay();
    SetActive(TipsDrawBones, false);

    SetActive(PauseUI, false);
    SetActive(ScorePanel, false);
    SetText(CourseNameText, video ? video->videoName : std::string());
    auto* node = GameEntry::DataNode.Get();
    auto* info = node ? node->GetData<VarCourseDetailsInfo>(DataNoteConfig::CurrentCourseDetailsInfo) : nullptr;
    auto* index = node ? node->GetData<fw::VarInt32>(DataNoteConfig::CurrentCourseDetailsInfoVideoIndex) : nullptr;
    // The index counts from 0 and the display from 1: index 2 of 8 videos reads 3/8.
    SetText(CurrentCourseVideoText, info && index ? std::to_string(index->Value + 1) + "/" +
                                                        std::to_string(info->Value.videoList.size())
                                                  : std::string());
    SetActive(ResolveButton, video && !video->videoResolveTeachingList.empty());
    SetText(DataCal, "0");
    SetText(DataHeartRate, "0");
    if (DataExerciseIntensity) DataExerciseIntensity->localEulerAngles = {0, 0, 125};
    SetText(ScoreText, "00");
}

// Name, calories and accuracy are overwritten even without user info, so these texts of an earlier
// workout don't stay on the view; the picture changes only when info is there.
void D03_Form::FillReplayOverlay() {
    auto* view = GameEntry::ReplayCamera.Get();
    if (!view) return;
    auto* user = GameEntry::UserData.Get();
    const auto info = user ? user->GetUserInfo() : std::nullopt;
    if (auto* icon = view->Icon.Get(); icon && info) BrakmoorExtension::SetWebImage(icon, info->userInfo.userHeadOssPath);
    SetText(view->UserName, info ? info->userInfo.name : std::string());
    SetText(view->Kcal, "");
    SetText(view->Accuracy, "");
}

// Runs when the addresses arrive. With a dropdown, the label comes from the entry SwitchDropdown
// picks; without one, from the resolutions that exist in urls. That label then selects the
// address.
void D03_Form::StartPlayback(const backend::VideoUrls& urls) {
    auto* player = GameEntry::Video.Get();
    if (!player) return;
    std::string label;
    if (ResolutionDropDown) {
        player->SetVideoDropdownUI(*ResolutionDropDown, urls);
        label = player->SwitchDropdown(*ResolutionDropDown, urls, std::nullopt).value_or("");
        // Added after the dropdown is filled and set, so those steps don't reach
        // OnResolutionChanged.
        ResolutionDropDown->onValueChanged.AddListener([this](int index) { OnResolutionChanged(index); });
    } else {
        label = player->GetExistsVideoResolution(urls, std::nullopt);
    }
    const auto url = VideoManager::GetVideoURL(urls, label);
    if (!url) {
        // A record without a playable address: the same as a failed request.
        if (auto* stack = GameEntry::UIStack.Get()) {
            stack->HideLoadingPop();
            stack->ShowToastPop("Get URL Error!");
        }
        return;
    }
    player->PlayVideo(url, true);
}

// Does nothing for an index outside the options or while no addresses are stored. The option's
// text is the label used for the lookup, so the texts must match the labels GetVideoURL knows.
void D03_Form::OnResolutionChanged(int index) {
    auto* player = GameEntry::Video.Get();
    auto* node = GameEntry::DataNode.Get();
    auto* urls = node ? node->GetData<VarVideoUrls>(DataNoteConfig::CurrentVideoURLS) : nullptr;
    if (!player || !urls || !ResolutionDropDown || index < 0 ||
        static_cast<std::size_t>(index) >= ResolutionDropDown->options.size())
        return;
    const std::string label = ResolutionDropDown->options[static_cast<std::size_t>(index)].text;
    player->SwitchVideoResolution(VideoManager::GetVideoURL(urls->Value, label));
    player->SetDefaultVideoResolution(label);
}

// Turns the time into the model's key and looks up the frame there. Gives nothing before the model
// has arrived, after OnClose, or where the model has no frame at that key. The result is a
// separate list, so callers may change it without touching the model.
std::optional<std::vector<Morvexa::KeyPoint>> D03_Form::CoachKeyPoints(float time) const {
    if (!model_) return std::nullopt;
    const Morvexa::SSIModel* frame = modelIndex_.Frame(Morvexa::EngineUtils::CvtTime2StringNormalize(time));
    if (!frame) return std::nullopt;
    return Morvexa::EngineUtils::CvtVideoPoints2PhotoPoints(frame->keypoints);
}

void D03_Form::OnReveal() {
    UIViewForm::OnReveal();
    SetCameraBackGroundColor(bgBlack, true);
    // Only the first reveal after OnOpen shows the loading pop-up; a return from a page on top
    // does not.
    if (firstOpen_)
        if (auto* stack = GameEntry::UIStack.Get()) stack->ShowCourseLoading("Loading...");
    firstOpen_ = false;
}

void D03_Form::OnUpdate(float elapseSeconds, float realElapseSeconds) {
    UIViewForm::OnUpdate(elapseSeconds, realElapseSeconds);
    auto* player = GameEntry::Video.Get();
    // Refreshed before anything else uses it: the pose request below and the coach lookup in
    // OnPose both take their time from here.
    videoTime_ = player ? static_cast<float>(player->time()) : 0.0f;
    auto* pose = GameEntry::PoseControl.Get();
    if (CameraImage && pose && pose->camScreenController()) {
        auto texture = pose->camScreenController()->GetCurrentTexture();
        if (texture && CameraImage->texture() != texture) CameraImage->set_texture(texture);
        CameraImage->set_enabled(texture != nullptr);
    }
    const backend::TMorvexaVideo* video = CurrentVideo();
    if (state_ == ED03State::Play && HearCalculation && player) {
        // atof gives 0 for text that is no number, but reads words such as nan or inf as those
        // values; the finite check keeps them out of the calorie calculation.
        const float calorie = video ? static_cast<float>(std::atof(video->calorie.c_str())) : 0.0f;
        HearCalculation->Calculation(elapseSeconds, std::isfinite(calorie) ? calorie : 0.0f,
                                     static_cast<float>(player->length()));
    }
    poseTimer_ += elapseSeconds;
    if (poseTimer_ >= PoseStep) {
        // Restarts at 0 without carrying the rest over, so requests are at least PoseStep apart.
        // If a pose can't be taken now, the next try is a full step later.
        poseTimer_ = 0;
        if (pose && pose->CanGetPose()) pose->GetPose(videoTime_);
    }
    if (HearCalculation) HearCalculation->IsStarted = state_ == ED03State::Play;
    if (FitnessVideo) FitnessVideo->isPlay = state_ == ED03State::Play;
    SetText(DataHeartRate, HeartRateDisplay::Text(HeartRateDisplay::RawHeartRate()));
}

void D03_Form::OnPose(const void*, fw::GameEventArgs& e) {
    if (!Visible()) return;
    auto& event = static_cast<OnCatchPoseEvent&>(e);
    const Morvexa::PhotoSSIDataPtr& photo = event.PhotoSSI;
    if (photo) {
        if (CameraDrawBones) {
            SetActive(CameraDrawBones, true);
            CameraDrawBones->Draw(&photo->keypoints, true, true);
        }
        // During play only the quit matcher gets the frame, so exercise moves aren't tested
        // against the other gestures; in a pause all four get it.
        if (state_ == ED03State::Play) {
            if (MatchPoseQuit) MatchPoseQuit->SetMatchFrame(photo);
        } else {
            for (MatchPose* m : {MatchPoseRight, MatchPoseLeft, MatchPoseQuit, MatchPoseContinue})
                if (m) m->SetMatchFrame(photo);
        }
    } else {
        engine::Log::Debug("pose answer without a pose at " + event.stamp, kChannel);
        SetActive(CameraDrawBones, false);
    }
    if (state_ == ED03State::Pause && PauseTipsDrawBones) {
        SetActive(PauseTipsDrawBones, photo != nullptr);
        if (photo) PauseTipsDrawBones->Draw(&photo->keypoints, true, true);
    }
    auto* player = GameEntry::Video.Get();
    // From here on only a running video counts: poses taken in a pause would be scored against a
    // coach who isn't moving.
    if (!player || !player->isPlaying()) return;
    auto coach = CoachKeyPoints(videoTime_);
    if (photo) {
        if (FeedBackComp) FeedBackComp->WritePhotoSSI(photo);
        if (ReplayComp) ReplayComp->WritePhotoSSI(photo);
    } else {
        // A moment without a pose is written too, as the record GetNonePhotoSSI makes for the
        // answer's stamp, so the gap reaches both components instead of being skipped.
        if (FeedBackComp) FeedBackComp->WritePhotoSSI(Morvexa::CatchEngine::GetNonePhotoSSI(event.stamp));
        if (ReplayComp) ReplayComp->WritePhotoSSI(Morvexa::CatchEngine::GetNonePhotoSSI(event.stamp));
    }
    // The replay view refits the user's points onto the coach in place.
    if (auto* view = GameEntry::ReplayCamera.Get()) view->DrawBones(coach ? &*coach : nullptr, photo ? &photo->keypoints : nullptr);
}

void D03_Form::OnFeedBackStart(Morvexa::FeedBackResults& results) {
    if (!TipsDrawBones) return;
    SetActive(TipsDrawBones, true);
    if (!results.FeedbackUnitRedis) return;
    // The pose the unit ends on, centred in the hint box.
    if (auto coach = CoachKeyPoints(results.FeedbackUnitRedis->endTime)) {
        const auto centred = Morvexa::EngineUtils::NomriziPhotoSSI(*coach);
        TipsDrawBones->Draw(&centred, false, true);
    }
}

void D03_Form::OnFeedBackFrame(Morvexa::FeedBackResults& results, const std::string& key) {
    // An unknown key or a frame without angle scores skips the colouring only; the intensity
    // display below still updates.
    if (auto it = results.FeedBackFrames.find(key); it != results.FeedBackFrames.end() && it->second &&
                                                    it->second->anglesScore) {
        if (CameraDrawBones) CameraDrawBones->SetBoneScoreColor(*it->second->anglesScore);
        if (auto* view = GameEntry::ReplayCamera.Get()) view->SetBoneColor(*it->second->anglesScore);
    }
    // Maps the heart percentage to an angle from 125 to -125: 0 gives 125, the start value set in
    // OnOpen, 0.5 gives 0 and 1 gives -125.
    if (DataExerciseIntensity && HearCalculation)
        DataExerciseIntensity->localEulerAngles = {0, 0, -(HearCalculation->LastHeartPercentage() * 250.0f - 125.0f)};
}

void D03_Form::OnFeedBackFinish(Morvexa::FeedBackResults& results) {
    const float angle = results.GetAvgAngleScoreWithBoneOffset().Avg();
    const float calories = GetCal();
    const float offset = results.GetOffsetScore();
    // Both lists get one entry per unit, so they stay equally long, and they hold the raw values;
    // ShownUnitScore changes only what is displayed.
    offsetScores_.push_back(offset);
    angleScores_.push_back(angle);
    const float shown = ShownUnitScore(angle);
    SetText(DataCal, FormatFixed(calories < 1 ? 0.0f : calories, 0));
    if (ScoreAnimation) ScoreAnimation->SetScore(shown);
    SetText(ScoreText, FormatFixed(shown, 0));
    const float accuracy = ReplayComp ? ReplayComp->accuracy() : 0.0f;
    if (auto* view = GameEntry::ReplayCamera.Get()) {
        // Copies the text set above, so this must follow the update of DataCal; without DataCal
        // the overlay's figure is blank.
        SetText(view->Kcal, DataCal ? DataCal->text() : std::string());
        SetText(view->Accuracy, FormatFixed(accuracy, 0));
    }
    auto* player = GameEntry::Video.Get();
    AddAccuracyOnce(accuracyMap_, HoursMinutesSeconds(player ? static_cast<float>(player->time()) : 0.0f), accuracy);
    // A unit closed by the end of the video never pauses: the results page
    // comes next.
    if (shown == 0 && !results.FeedBackFrames.empty() && !results.FinishedAtVideoEnd) PauseCourse();
}

// The quit gesture works in two steps: the first pauses, a second one during the pause goes back.
// The other three act only in a pause, and failed matches are ignored.
void D03_Form::OnMatchEnd(MatchPose* matcher, bool success) {
    if (!success) return;
    if (matcher == MatchPoseQuit) {
        if (state_ == ED03State::Play) PauseCourse();
        else if (auto* stack = GameEntry::UIStack.Get()) stack->Back();
    } else if (state_ == ED03State::Pause) {
        if (matcher == MatchPoseContinue) PlayCourse();
        else if (matcher == MatchPoseLeft) JumpCourseUtility::GotoLastSmartCourse(this, false);
        else if (matcher == MatchPoseRight) JumpCourseUtility::GotoNextSmartCourse(this, false);
    }
}

void D03_Form::OnPlayStarted() {
    auto* player = GameEntry::Video.Get();
    // The length is read once the first frame is ready and cut to whole seconds: 754.8 becomes
    // 754. OnPlayComplete puts it into the play log.
    videoDuration_ = player ? static_cast<int>(player->length()) : 0;
    if (const auto* video = CurrentVideo()) {
        CourseBPM::courseBarName = video->videoName;
        CourseBPM::courseBarTime = DurationTextSeconds(video->duration);
    }
    CourseBPM::SetStartTimeEvent();
    CourseBPM::CourseSarttraining();
}

// The callbacks run before state_ and the player change. A standard exception in one is logged and
// the others still run, so it can't keep the video from starting.
void D03_Form::PlayCourse() {
    for (auto& callback : OnPlayCourse) {
        try {
            if (callback) callback();
        } catch (const std::exception& e) {
            engine::Log::Error(std::string("play-course callback failed: ") + e.what(), kChannel);
        }
    }
    SetActive(PauseUI, false);
    state_ = ED03State::Play;
    if (auto* player = GameEntry::Video.Get()) player->PlayVideo();
}

// Besides the player this sets state_, which opens the pause gestures in OnPose and stops the
// calorie calculation in OnUpdate, so pausing the player alone is not enough.
void D03_Form::PauseCourse() {
    state_ = ED03State::Pause;
    SetActive(PauseUI, true);
    if (auto* player = GameEntry::Video.Get()) player->PauseVideo();
    if (FitnessVideo) FitnessVideo->ShowMenu();
    if (auto* stack = GameEntry::UIStack.Get()) stack->HideLoadingPop();
}

float D03_Form::GetCal() const { return HearCalculation ? HearCalculation->GetCal() : 0.0f; }

// Common to the finished and the partial log. What is missing keeps its default, so a log can be
// made even without a course entry or ReplayComp.
PlayLogInputs D03_Form::LogInputs() const {
    PlayLogInputs in;
    auto* node = GameEntry::DataNode.Get();
    if (auto* info = node ? node->GetData<VarCourseDetailsInfo>(DataNoteConfig::CurrentCourseDetailsInfo) : nullptr)
        in.courseUuid = info->Value.courseInfo.uuid;
    if (const auto* video = CurrentVideo()) in.videoUuid = video->uuid;
    in.calories = GetCal();
    in.replayAccuracy = ReplayComp ? ReplayComp->accuracy() : 0.0f;
    in.accuracyMap = accuracyMap_;
    return in;
}

// Writes both entries together: without HearCalculation a default D06_HeartData replaces the
// earlier one, so the log isn't paired with another workout's heart data.
void D03_Form::StoreHandOver(const backend::TMorvexaUserVideoPlayLog& log) {
    StoreNode<VarTMorvexaUserVideoPlayLog>(VarTMorvexaUserVideoPlayLog::VarName, log);
    StoreNode<VarD06_HeartData>(VarD06_HeartData::VarName,
                                HearCalculation ? MakeD06_HeartData(*HearCalculation) : D06_HeartData{});
}

void D03_Form::OnPlayComplete() {
    if (!Visible()) return;
    // Units still open end with the video, so the last one counts.
    if (FeedBackComp) FeedBackComp->FinishAtVideoEnd();
    if (ReplayComp) ReplayComp->FinishAtVideoEnd();
    // Must follow both FinishAtVideoEnd calls, since a unit they close can still add its scores
    // through OnFeedBackFinish.
    const WorkoutScores scores = ComputeWorkoutScores(offsetScores_, angleScores_);
    engine::Log::Info("offset " + std::to_string(scores.OffsetPercentage) + " angle " +
                          std::to_string(scores.AngleScore) + " total " + std::to_string(scores.Total),
                      kChannel);
    // Stored before OpenViewD06, because closing this form empties the scores and the accuracy
    // map.
    StoreHandOver(MakeFinishedPlayLog(LogInputs(), scores, videoDuration_));
    // Filled with clones, because OnClose clears ReplayComp while the results page still needs the
    // replays.
    std::vector<std::shared_ptr<Morvexa::ReplayResults>> replays;
    if (ReplayComp)
        for (const auto& unit : ReplayComp->detectionReplayResults())
            if (unit) replays.push_back(unit->Clone());
    OpenViewD06(std::move(replays));
}

void D03_Form::OpenViewD06(std::vector<std::shared_ptr<Morvexa::ReplayResults>> replays) {
    if (auto* stack = GameEntry::UIStack.Get())
        stack->CloseAndOpen(UIFormAssetNames::View_D06, std::make_shared<D06_OpenData>(std::move(replays)));
}

// A standard exception is logged and not passed on, so Back still leaves the page. Without a
// player, time and length are both 0.
void D03_Form::SaveDataToServer() {
    try {
        auto* player = GameEntry::Video.Get();
        const float time = player ? static_cast<float>(player->time()) : 0.0f;
        const float length = player ? static_cast<float>(player->length()) : 0.0f;
        const auto log = MakePartialPlayLog(LogInputs(), ComputeWorkoutScores(offsetScores_, angleScores_), time, length);
        StoreHandOver(log);
        PostPlayLog(log);
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("saving the partial workout failed: ") + e.what(), kChannel);
    }
}

// Saves first: leaving the page closes it, and OnClose clears the scores the log is made from.
void D03_Form::Back() {
    SaveDataToServer();
    if (auto* stack = GameEntry::UIStack.Get()) stack->Back();
}

void D03_Form::OnButtonClickMessage(const engine::UIButtonMessage& msg) {
    UIViewForm::OnButtonClickMessage(msg);
    const std::string& name = msg.ButtonName;
    auto* stack = GameEntry::UIStack.Get();
    if (name == "LastVideo") {
        JumpCourseUtility::GotoLastSmartCourse(this, true);
    } else if (name == "NextVideo") {
        JumpCourseUtility::GotoNextSmartCourse(this, true);
    } else if (name == "QuitCourse") {
        if (stack) stack->Back();
    } else if (name == "ContinueCourse") {
        PlayCourse();
    }
    if (name == "BluetoothPop") {
        PauseCourse();
        if (auto* popup = engine::PopupKit::Create(BeltPopupName)) popup->Show();
    }
    if (name == "ResolveButton") {
        if (const auto* video = CurrentVideo(); video && stack)
            stack->CloseAndOpen(UIFormAssetNames::GetAssetBundleName(UIFormAssetNames::View_CourseResolve), *video);
    }
    if (name == "ScreencastHelp")
        if (auto* sdk = ThirdPartySdkManager::Instance()) sdk->OpenCastPage();
    if (name == "Feedback") {
        // Opens the form only if its template is registered; otherwise the click leaves just a log
        // line and the course goes on.
        if (engine::Templates::Has(UIFormAssetNames::UIView_E04_1_1_Feedback) && stack)
            stack->CloseAndOpen(UIFormAssetNames::UIView_E04_1_1_Feedback);
        else
            engine::Log::Info("the feedback form is not part of this build yet", kChannel);
    }
    if (name == "setting") {
        if (stack) stack->PushAndOpen(UIFormAssetNames::View_D02_2);
        // Needed besides the hiding, which only stops the player: this also sets state_ and shows
        // the pause panel, so the user returns to a paused course.
        PauseCourse();
    }
}

// Being shown again doesn't resume the video, and state_ stays as it was.
void D03_Form::InternalSetVisible(bool visible) {
    UIViewForm::InternalSetVisible(visible);
    if (!visible)
        if (auto* player = GameEntry::Video.Get()) player->PauseVideo();
}

void D03_Form::OnClose(bool isShutdown, const std::any& userData) {
    UIViewForm::OnClose(isShutdown, userData);
    if (auto* pose = GameEntry::PoseControl.Get()) pose->CloseCamera();
    if (auto* player = GameEntry::Video.Get()) {
        player->OnPlayCompleteEvent.Unsubscribe(playCompleteToken_);
        player->OnFirstFrameReady.Unsubscribe(playStartedToken_);
    }
    playCompleteToken_ = playStartedToken_ = 0;
    if (auto* bus = GameEntry::Event.Get())
        bus->Unsubscribe(OnCatchPoseEvent::EventId(), fw::EventHandler::Bind(this, &D03_Form::OnPose));
    // From here on, replies still on their way to this opening are dropped.
    ++openGeneration_;
    offsetScores_.clear();
    angleScores_.clear();
    if (FeedBackComp) FeedBackComp->Clear();
    if (ReplayComp) ReplayComp->Clear();
    // The index goes first, since it was built on a plain pointer to the model.
    modelIndex_.Reset();
    model_.reset();
    accuracyMap_.clear();
    if (HearCalculation) HearCalculation->ClearData();
    // StartPlayback adds its listener at each opening; left in place they would pile up and one
    // choice would switch the resolution several times.
    if (ResolutionDropDown) ResolutionDropDown->onValueChanged.RemoveAllListeners();
    // The training figures must be copied before the end report below; 93.7 s is cut to 93.
    if (FitnessVideo) {
        CourseBPM::trainTime = std::trunc(FitnessVideo->trainTime);
        CourseBPM::trainProgress = FitnessVideo->trainProgress;
        CourseBPM::ifFinish = FitnessVideo->ifFinish;
    }
    CourseBPM::CourseEndtraining();
}
