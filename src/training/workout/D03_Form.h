#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backend/records/CourseRecords.h"
#include "framework/Event.h"
#include "pose/core/DetectRedis.h"
#include "pose/core/DetectRedisIndex.h"
#include "pose/workout/FeedBack.h"
#include "pose/workout/HearCalculation.h"
#include "pose/workout/MatchPose.h"
#include "pose/workout/Replay.h"
#include "shell/UIViewForm.h"
#include "training/workout/WorkoutFigures.h"
#include "training/workout/WorkoutWidgets.h"

class FitnessVideo;
namespace Morvexa {
class DrawBonesUGUI;
class DrawBonesTipsUGUI;
}  // namespace Morvexa
namespace engine {
class Button;
class Dropdown;
class RawImage;
class RectTransform;
class Text;
}  // namespace engine

// The state of every workout page.
enum class ED03State { Play = 0, Pause = 1 };

// The motion-mode workout: trains along one course video while the camera
// pose is scored against the coach, pausing and moving on by button or by
// held poses; at the end of the video it hands the figures and the replay
// units to the results page.
class D03_Form : public UIViewForm {
public:
    static constexpr float PoseStep = 0.05f;
    // The heart-rate belt pop-up of the pop-up kit.
    static constexpr const char* BeltPopupName = "UIPopup_D02_3";

    // Parts of the page (built by the template).
    Morvexa::FeedBack* FeedBackComp = nullptr;
    Morvexa::Replay* ReplayComp = nullptr;
    Morvexa::HearCalculation* HearCalculation = nullptr;
    MatchPose* MatchPoseRight = nullptr;
    MatchPose* MatchPoseLeft = nullptr;
    MatchPose* MatchPoseQuit = nullptr;
    MatchPose* MatchPoseContinue = nullptr;
    engine::RawImage* CameraImage = nullptr;
    Morvexa::DrawBonesUGUI* CameraDrawBones = nullptr;       // the user, over the camera picture
    Morvexa::DrawBonesTipsUGUI* TipsDrawBones = nullptr;     // the coming unit's target pose
    Morvexa::DrawBonesTipsUGUI* PauseTipsDrawBones = nullptr;  // the user, while paused
    ::FitnessVideo* FitnessVideo = nullptr;
    engine::Dropdown* ResolutionDropDown = nullptr;
    engine::Text* DataCal = nullptr;
    engine::Text* DataHeartRate = nullptr;
    engine::Text* ScoreText = nullptr;
    engine::Text* CourseNameText = nullptr;
    engine::Text* CurrentCourseVideoText = nullptr;
    engine::RectTransform* DataExerciseIntensity = nullptr;
    engine::GameObject* ScorePanel = nullptr;  // holds ScoreText; shown while a replay unit runs
    engine::GameObject* PauseUI = nullptr;
    engine::Button* PauseButton = nullptr;
    engine::GameObject* ResolveButton = nullptr;
    ::ScoreAnimation* ScoreAnimation = nullptr;

    // Run by PlayCourse before playback resumes.
    std::vector<std::function<void()>> OnPlayCourse;

    ED03State state() const { return state_; }
    const std::vector<float>& FeedBackOffsetScoreList() const { return offsetScores_; }
    const std::vector<float>& FeedBackAngleScoreList() const { return angleScores_; }
    const std::map<std::string, std::string>& AccuracyMap() const { return accuracyMap_; }

    void PlayCourse();
    void PauseCourse();
    void OpenViewD06(std::vector<std::shared_ptr<Morvexa::ReplayResults>> replays);
    float GetCal() const;
    void SaveDataToServer();

    void OnInit(const std::any& userData) override;
    void OnOpen(const std::any& userData) override;
    void OnClose(bool isShutdown, const std::any& userData) override;
    void OnReveal() override;
    void OnUpdate(float elapseSeconds, float realElapseSeconds) override;
    void InternalSetVisible(bool visible) override;
    void OnButtonClickMessage(const engine::UIButtonMessage& msg) override;
    void Back() override;

    // The end of the video (the player's play-complete callback).
    void OnPlayComplete();

private:
    const backend::TMorvexaVideo* CurrentVideo() const;
    PlayLogInputs LogInputs() const;
    void StoreHandOver(const backend::TMorvexaUserVideoPlayLog& log);
    void OnPose(const void* sender, fw::GameEventArgs& e);
    void OnPlayStarted();
    void OnFeedBackStart(Morvexa::FeedBackResults& results);
    void OnFeedBackFrame(Morvexa::FeedBackResults& results, const std::string& key);
    void OnFeedBackFinish(Morvexa::FeedBackResults& results);
    void OnMatchEnd(MatchPose* matcher, bool success);
    void StartPlayback(const backend::VideoUrls& urls);
    void OnResolutionChanged(int index);
    // The coach's frame of `time` (nearest 100 ms) as normalised keypoints;
    // none without a model or a frame there.
    std::optional<std::vector<Morvexa::KeyPoint>> CoachKeyPoints(float time) const;
    void FillReplayOverlay();

    ED03State state_ = ED03State::Play;
    std::vector<float> offsetScores_;
    std::vector<float> angleScores_;
    std::map<std::string, std::string> accuracyMap_;
    std::shared_ptr<Morvexa::DetectRedis> model_;
    Morvexa::DetectRedisIndex modelIndex_;  // of model_
    int videoDuration_ = 0;
    bool firstOpen_ = true;
    float poseTimer_ = 0;
    float videoTime_ = 0;
    int playCompleteToken_ = 0;
    int playStartedToken_ = 0;
    // Answers of requests made while an earlier opening of the page waited
    // are dropped: server replies check this generation.
    int openGeneration_ = 0;
};
