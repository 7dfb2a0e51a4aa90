// The motion workout against the stand-in backend, as the app runs it
// without a camera of its own: the sample course's camera video as the
// camera, the replay detector answering with the sample user's recording at
// the video time asked for, the real course player and the real clip
// recorder. Calibration opens the workout, the workout scores the whole
// video and hands its figures and clips to the results.

#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/audio/AudioOutput.h"
#include "engine/audio/AudioListener.h"
#include "engine/camera/WebCamDevice.h"
#include "engine/io/Resources.h"
#include "engine/render/Offscreen.h"
#include "pose/overlay/DrawBonesUGUI.h"
#include "engine/video/FfmpegVideoPlayer.h"
#include "pose/capture/PoseControlComponent.h"
#include "pose/capture/PoseTrackingTemplate.h"
#include "pose/capture/WebCamSource.h"
#include "pose/overlay/ReplayCameraComponent.h"
#include "framework/DataNodeComponent.h"
#include "shell/DataNodeVariables.h"
#include "shell/UIFormAssetNames.h"
#include "training/course/CourseFixture.h"
#include "training/replay/ReplayCameraView.h"
#include "training/replay/ReplayRecordVideo.h"
#include "training/workout/D01_4_1_Form.h"
#include "training/workout/D03_Form.h"
#include "training/workout/ResultsProbe.h"
#include "training/workout/WorkoutTemplates.h"
#include "ui/behaviours/VideoDisplayGlue.h"

namespace {

namespace fs = std::filesystem;

fs::path SampleCourse() { return engine::Resources::DefaultRoot() / "courses/sample"; }

class WorkoutEndToEnd : public course_test::CourseFixture {
protected:
    void RegisterTemplates() override {
        RegisterWorkoutTemplates();
        ResultsProbe::Received.reset();
        engine::Templates::Register(UIFormAssetNames::View_D06,
                                    [](engine::GameObject& root) { root.AddComponent<ResultsProbe>(); });
        Morvexa::PoseTrackingSetup setup;
        setup.runningMode = Morvexa::RunningMode::Sync;
        setup.detector = Morvexa::ReplayDetectorFactory(SampleCourse() / "user_landmarks.json");
        Morvexa::RegisterPoseTrackingTemplate(setup);
    }

    void SetUp() override {
        engine::WebCamDevices::Reset();
        engine::WebCamDevices::SetSystemDevicesEnabled(false);
        engine::WebCamDevices::Add(engine::WebCamDevices::VideoFile(SampleCourse() / "course.mp4", "Recorded workout"));
        Morvexa::WebCamSource::ResetPermission();
        engine::Audio::Start(h.app(), {true, engine::AudioFormat{48000, engine::SpeakerMode::Stereo}});
        CourseFixture::SetUp();
        if (HasFatalFailure()) return;
        // The real player in place of the scripted one.
        engine::GameObject* videoObject = video->gameObject();
        engine::GameObject::DestroyImmediate(player);
        player = nullptr;
        videoObject->AddComponent<engine::FfmpegVideoPlayer>();
        engine::GameObject::Create("Listener")->AddComponent<engine::AudioListener>();
        pose = engine::GameObject::Create("Pose Control")->AddComponent<Morvexa::PoseControlComponent>();
        view = engine::GameObject::Create("Replay Camera")->AddComponent<ReplayCameraComponent>();
        BuildReplayCameraView(*view);
        recorder = engine::GameObject::Create("Replay Record")->AddComponent<ReplayRecordVideo>();
        recorder->folder = folder.File("clips");
        h.Step();
        GameEntry::PoseControl = pose;
        GameEntry::ReplayCamera = view;
        VideoDisplayGlue::Manager = []() -> IVideoManager* { return GameEntry::Video.Get(); };
    }
    void TearDown() override {
        VideoDisplayGlue::Manager = nullptr;
        CourseFixture::TearDown();
        engine::Audio::Stop();
        engine::WebCamDevices::Reset();
        engine::WebCamDevices::SetSystemDevicesEnabled(true);
    }

    // The course and video as the details page leaves them in the nodes.
    void ChooseSampleVideo() {
        bool done = false;
        MorvexaWebAPI::GetCourseTransInfo(
            "course-sample",
            [&](const backend::CourseDetailsResponseData& r) {
                GameEntry::DataNode->SetData(DataNoteConfig::CurrentCourseDetailsInfo,
                                             fw::MakeVar<VarCourseDetailsInfo>(r.data));
                done = true;
            },
            [&](const backend::ResponseData& f) {
                ADD_FAILURE() << f.msg;
                done = true;
            });
        Wait([&] { return done; });
        GameEntry::DataNode->SetData(DataNoteConfig::CurrentCourseDetailsInfoVideoIndex, fw::MakeVar<fw::VarInt32>(0));
    }

    // Frames of a thirtieth of a second; the worker threads (decoder,
    // detector, clip encoder) catch up before each, so nothing depends on
    // how fast this machine is.
    bool RunUntil(const std::function<bool()>& done, double seconds) {
        const double end = h.app().time().unscaledTime + seconds;
        while (h.app().time().unscaledTime < end) {
            if (done()) return true;
            h.PumpUntil([&] { return recorder->pendingFrames() < 4; }, 30, 0);
            h.Step(1.0f / 30);
        }
        return done();
    }

    Morvexa::PoseControlComponent* pose = nullptr;
    ReplayCameraComponent* view = nullptr;
    ReplayRecordVideo* recorder = nullptr;
};

TEST_F(WorkoutEndToEnd, CalibrationThenTheSampleCourseScoredAndHandedOver) {
    ChooseSampleVideo();
    stack->PushAndOpen(UIFormAssetNames::View_D01_4_1);
    h.Step();
    ASSERT_TRUE(dynamic_cast<D01_4_1_Form*>(stack->CurrentPanel()));
    // The sample user raises the arms and holds them: the workout opens.
    D03_Form* workout = nullptr;
    ASSERT_TRUE(RunUntil([&] { return (workout = dynamic_cast<D03_Form*>(stack->CurrentPanel())) != nullptr; }, 30))
        << "the start pose was never held";
    ASSERT_TRUE(RunUntil([&] { return GameEntry::Video->isPlaying(); }, 10)) << "the course video plays";
    EXPECT_TRUE(workout->CameraImage->texture()) << "the camera picture shows";
    // A look at the page while a move is scored.
    if (const char* dir = std::getenv("MORVEXA_TEST_SCREENSHOTS"); dir && *dir) {
        RunUntil([&] { return workout->TipsDrawBones->gameObject()->activeSelf(); }, 5);
        RunUntil([] { return false; }, 0.5);
        engine::Canvas::ForceUpdateCanvases();
        engine::OffscreenRenderer shot(engine::Screen::width(), engine::Screen::height());
        shot.Render(engine::Color::Black());
        fs::create_directories(dir);
        shot.SavePng(fs::path(dir) / "workout-scoring.png");
    }

    ASSERT_TRUE(RunUntil([&] { return ResultsProbe::Received != nullptr; }, 40)) << "the results page opens at the end";
    auto* log = GameEntry::DataNode->GetData<VarTMorvexaUserVideoPlayLog>(VarTMorvexaUserVideoPlayLog::VarName);
    ASSERT_TRUE(log);
    EXPECT_GT(log->Value.totalScore, 60) << "the user copies the coach: far above an unscored 33";
    EXPECT_GT(log->Value.accuracyScore, 50);
    EXPECT_EQ(log->Value.courseUuid, "course-sample");
    EXPECT_EQ(log->Value.videoUuid, "video-sample");
    EXPECT_EQ(log->Value.isComplete, "1");
    EXPECT_GE(nlohmann::json::parse(log->Value.accuracyMap).size(), 2u);
    EXPECT_TRUE(GameEntry::DataNode->GetData<VarD06_HeartData>(VarD06_HeartData::VarName));

    // One clip per replay unit, each a file the results can play.
    const auto& units = ResultsProbe::Received->AllVideo;
    ASSERT_FALSE(units.empty());
    for (const auto& unit : units) {
        ASSERT_FALSE(unit->RecordVideoPath.empty());
        EXPECT_TRUE(fs::exists(unit->RecordVideoPath));
        EXPECT_GT(fs::file_size(unit->RecordVideoPath), 1000u);
    }
    EXPECT_FALSE(ResultsProbe::Received->GoodReplay.empty()) << "well-copied moves give good clips";
    EXPECT_FALSE(recorder->recording());
}

}  // namespace
