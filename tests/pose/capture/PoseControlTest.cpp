/*
 * Drives PoseControlComponent through camera, solution and detector and checks what a page can
 * rely on: one request at a time, one answer for each accepted request, and none for a request
 * dropped by a close. Most tests call SetUpCapture and StartCamera, then GetPose, and step frames
 * until the handler has filled answers. Several step on after the answer, so that a second one
 * would have time to show up. The last three make the start itself fail and check that later
 * requests are refused or that the loop has ended.
 */
#include "CaptureFixture.h"

using namespace capture_test;
using Morvexa::RunningMode;

TEST_F(CaptureTest, BeforeInitEverythingIsRefused) {
    SetUpCapture();
    engine::LogCapture log;
    EXPECT_FALSE(pose->CanGetPose());
    EXPECT_FALSE(pose->GetPose(1.0f));
    EXPECT_TRUE(log.Contains("Get pose error! not open camera!"));
    pose->CloseCamera();
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "close camera error: PoseTracking is not inited!"));
    EXPECT_EQ(pose->PoseTrackingSolution(), nullptr);
    EXPECT_EQ(pose->camScreenController(), nullptr);
    EXPECT_TRUE(pose->FullBodyMode);
}

TEST_F(CaptureTest, SecondRequestWhilePendingIsRefusedAndTheFirstStays) {
    SetUpCapture();
    ASSERT_TRUE(StartCamera());
    engine::LogCapture log;
    EXPECT_TRUE(pose->GetPose(2.0f));
    // 2.05 floors to the same key as 2.0, yet the call is refused rather than merged into the
    // pending request.
    EXPECT_FALSE(pose->GetPose(2.05f));
    EXPECT_TRUE(log.Contains("PoseTracking is runing! please wait for the run to finish calling"));
    EXPECT_TRUE(pose->PoseTrackIsRuning());
    EXPECT_FALSE(pose->CanGetPose());

    ASSERT_TRUE(StepUntil([&] { return !answers.empty(); }));
    StepFrames(10);
    ASSERT_EQ(answers.size(), 1u) << "exactly one answer per accepted request";
    EXPECT_EQ(answers[0].stamp, "00:00:02:000");
    EXPECT_FALSE(pose->PoseTrackIsRuning());
    EXPECT_TRUE(pose->CanGetPose());
}

TEST_F(CaptureTest, RequestKeyIsTheTimeFlooredToTheHundredMillisecondStep) {
    SetUpCapture();
    ASSERT_TRUE(StartCamera());
    // 12.349 s is 12349 ms; floored to the step of 100 that gives 12300, written as 00:00:12:300.
    ASSERT_TRUE(pose->GetPose(12.349f));
    EXPECT_EQ(pose->PoseTrackingSolution()->PoseQueue.TryPeek(), "00:00:12:300");
    ASSERT_TRUE(StepUntil([&] { return !answers.empty(); }));
    EXPECT_EQ(answers[0].stamp, "00:00:12:300");
    ASSERT_TRUE(answers[0].pose);
    EXPECT_EQ(answers[0].pose->strmp, "00:00:12:300");
    EXPECT_EQ(answers[0].sender, pose->PoseTrackingSolution());
}

TEST_F(CaptureTest, NoPictureReachesTheDetectorWithoutAPendingRequest) {
    SetUpCapture();
    ASSERT_TRUE(StartCamera());
    StepFrames(120);
    EXPECT_EQ(detector->FrameCount(), 0u) << "the camera plays, the detector idles";

    ASSERT_TRUE(pose->GetPose(1.0f));
    ASSERT_TRUE(StepUntil([&] { return !answers.empty(); }));
    StepFrames(5);  // late answers of extra pictures settle
    const size_t afterAnswer = detector->FrameCount();
    // More than one picture may go out before the first answer is back, so the count has a lower
    // bound and no exact value.
    EXPECT_GE(afterAnswer, 1u);
    StepFrames(120);
    EXPECT_EQ(detector->FrameCount(), afterAnswer);
}

TEST_F(CaptureTest, AnswerWithoutThirtyThreeLandmarksCarriesNoPose) {
    SetUpCapture();
    ASSERT_TRUE(StartCamera());
    // Just the list of 33 gives a pose. Lists of 32 and 34 still report their count, and no list
    // at all reports no count.
    struct Case {
        std::optional<platform::NormalizedLandmarkList> landmarks;
        bool expectPose;
        std::optional<size_t> expectCount;
    };
    const std::vector<Case> cases = {
        {platform::ScriptedPoseDetector::StandingPose(), true, 33},
        {platform::NormalizedLandmarkList(32), false, 32},
        {std::nullopt, false, std::nullopt},
        {platform::NormalizedLandmarkList(34), false, 34},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        detector->Push(cases[i].landmarks);
        gate.Close();  // only the scripted answer, no extra pictures
        ASSERT_TRUE(pose->GetPose(static_cast<float>(i)));
        ASSERT_TRUE(StepUntil([&] { return answers.size() == i + 1; })) << i;
        // Pictures sent after the pushed answer was used up are held at the gate. Opening it lets
        // them finish, and the size check shows that they add no answer of their own.
        gate.Open();
        StepFrames(3);
        ASSERT_EQ(answers.size(), i + 1) << i;
        EXPECT_EQ(answers[i].pose != nullptr, cases[i].expectPose) << i;
        EXPECT_EQ(answers[i].landmarkCount, cases[i].expectCount) << i;
        if (cases[i].expectPose) {
            EXPECT_EQ(answers[i].pose->keypoints.size(), 20u);
            EXPECT_EQ(answers[i].pose->angle.size(), 10u);
            // Keypoints keep the detector's orientation: the nose is landmark 0 as is.
            EXPECT_FLOAT_EQ(answers[i].pose->keypoints[0].Position.x, (*cases[i].landmarks)[0].x);
        }
    }
}

TEST_F(CaptureTest, AsyncAnswerFromTheDetectorThreadArrivesOnTheMainThread) {
    SetUpCapture(RunningMode::Async);
    ASSERT_TRUE(StartCamera());
    ASSERT_TRUE(pose->GetPose(3.0f));
    ASSERT_TRUE(StepUntil([&] { return !answers.empty(); }));
    const auto frames = detector->Frames();
    ASSERT_FALSE(frames.empty());
    EXPECT_NE(frames[0].thread, std::this_thread::get_id()) << "the detector ran on its own thread";
    EXPECT_EQ(answers[0].thread, std::this_thread::get_id()) << "the page got it on the main thread";
}

class RunningModeTest : public CaptureTest, public ::testing::WithParamInterface<RunningMode> {};

TEST_P(RunningModeTest, EachRequestIsAnsweredOnceWithItsKey) {
    SetUpCapture(GetParam());
    ASSERT_TRUE(StartCamera());
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(pose->GetPose(1.0f + static_cast<float>(i)));
        ASSERT_TRUE(StepUntil([&] { return answers.size() == static_cast<size_t>(i + 1); })) << i;
        // An answer in the list does not by itself mean that the next GetPose is accepted, so the
        // loop also waits for CanGetPose.
        ASSERT_TRUE(StepUntil([&] { return pose->CanGetPose(); }));
    }
    StepFrames(10);
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_EQ(answers[0].stamp, "00:00:01:000");
    EXPECT_EQ(answers[2].stamp, "00:00:03:000");
    for (const auto& a : answers) {
        EXPECT_TRUE(a.pose);
        EXPECT_EQ(a.thread, std::this_thread::get_id());
    }
}

INSTANTIATE_TEST_SUITE_P(AllModes, RunningModeTest,
                         ::testing::Values(RunningMode::Async, RunningMode::NonBlockingSync, RunningMode::Sync),
                         [](const auto& param) {
                             // Each name becomes the end of the test's name, as in
                             // EachRequestIsAnsweredOnceWithItsKey/Async, and gtest requires the
                             // names to be unique.
                             switch (param.param) {
                                 case RunningMode::Async: return std::string("Async");
                                 case RunningMode::NonBlockingSync: return std::string("NonBlockingSync");
                                 default: return std::string("Sync");
                             }
                         });

TEST_F(CaptureTest, RequestPendingAtCloseIsDroppedNotAnsweredAfterTheNextInit) {
    SetUpCapture(RunningMode::Async);
    ASSERT_TRUE(StartCamera());
    gate.Close();
    ASSERT_TRUE(pose->GetPose(5.0f));
    // A plain step, because StepFrames would then wait for the detector to go idle, which the
    // closed gate prevents.
    h.Step();  // the picture goes to the detector, which holds on to it
    // Makes sure that the detector's thread has really taken the picture before the close;
    // otherwise the close could come first and the test would prove less.
    ASSERT_TRUE(gate.WaitForWaiter());
    pose->CloseCamera();
    EXPECT_FALSE(pose->PoseTrackIsRuning());
    gate.Open();  // the held picture is answered now, after the close
    StepFrames(10);

    engine::LogCapture log;
    EXPECT_FALSE(pose->GetPose(6.0f)) << "paused camera";
    EXPECT_TRUE(log.Contains("Get pose error! not open camera!"));

    ASSERT_TRUE(StartCamera());  // another page opens the camera
    StepFrames(30);
    // Neither the late result nor the frames of the newly opened camera may raise an event for the
    // key of 5 seconds.
    EXPECT_TRUE(answers.empty()) << "the old request must not reach the new page";
    ASSERT_TRUE(pose->GetPose(7.0f));
    ASSERT_TRUE(StepUntil([&] { return !answers.empty(); }));
    StepFrames(5);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].stamp, "00:00:07:000");
}

TEST_F(CaptureTest, CameraRunsAtTheModeInitAsksForAlsoAfterASwitch) {
    SetUpCapture();
    ASSERT_TRUE(StartCamera(false));
    auto* solution = pose->PoseTrackingSolution();
    ASSERT_NE(Camera(), nullptr);
    // The device's own default for width 640 would be 640 x 360.
    EXPECT_EQ(Camera()->textureWidth(), 640);
    EXPECT_EQ(Camera()->textureHeight(), 480);
    EXPECT_EQ(Camera()->preferableDefaultWidth, 640);
    EXPECT_EQ(Camera()->sourceName(), "Front camera");

    auto ask = [&](float t) {
        // Asks once and returns the size of the last picture the detector saw. The count is taken
        // first because answers from earlier calls stay in the list.
        const size_t before = answers.size();
        EXPECT_TRUE(pose->GetPose(t));
        EXPECT_TRUE(StepUntil([&] { return answers.size() > before; }));
        StepFrames(3);
        const auto frames = detector->Frames();
        return std::pair(frames.back().width, frames.back().height);
    };
    EXPECT_EQ(ask(1.0f), std::pair(640, 480));
    EXPECT_EQ(solution->texturePool().textureWidth(), 640);

    pose->CloseCamera();
    // The argument picks the mode: false asks for 640 x 480 and true for 1280 x 720. Pool and
    // pictures have to follow the change on the resumed solution.
    ASSERT_TRUE(StartCamera(true));
    EXPECT_EQ(pose->PoseTrackingSolution(), solution) << "the same solution is resumed";
    EXPECT_EQ(Camera()->textureWidth(), 1280);
    EXPECT_EQ(Camera()->textureHeight(), 720);
    EXPECT_EQ(ask(2.0f), std::pair(1280, 720));
    EXPECT_EQ(solution->texturePool().textureWidth(), 1280);
    EXPECT_EQ(solution->texturePool().textureHeight(), 720);

    pose->CloseCamera();
    ASSERT_TRUE(StartCamera(false));
    EXPECT_EQ(ask(3.0f), std::pair(640, 480));
}

TEST_F(CaptureTest, CameraTextureIsNoneUntilPlayedAndKeptWhilePaused) {
    SetUpCapture();
    pose->Init(false);
    auto* camera = pose->PoseTrackingSolution()->GetComponent<Morvexa::WebCamSource>();
    // Init has returned but no frame has been stepped, so nothing has played yet.
    EXPECT_EQ(camera->GetWebCamTexture(), nullptr);
    // CanGetPose stands first so that Camera() is not used before the capture is up.
    ASSERT_TRUE(StepUntil([&] { return pose->CanGetPose() && Camera()->textureWidth() > 16; }));
    auto live = Camera()->GetWebCamTexture();
    ASSERT_NE(live, nullptr);
    EXPECT_EQ(live->Width(), 640);
    pose->CloseCamera();
    StepFrames(2);
    EXPECT_FALSE(Camera()->isPlaying());
    // Compares pointers: closing pauses the camera but keeps the very same texture object.
    EXPECT_EQ(Camera()->GetWebCamTexture(), live);
}

TEST_F(CaptureTest, RefusedPermissionEndsTheLoop) {
    SetUpCapture();
    // Set after SetUpCapture, which clears the handler.
    engine::WebCamDevices::SetPermissionHandler([] { return false; });
    engine::LogCapture log;
    pose->Init(false);
    StepFrames(60);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Not permitted to access cameras"));
    EXPECT_FALSE(pose->CanGetPose());
    // The solution exists but its loop has ended, so a request is refused just as before Init.
    EXPECT_FALSE(pose->PoseTrackingSolution()->isRunning());
    EXPECT_FALSE(pose->GetPose(1.0f));
}

TEST_F(CaptureTest, NoCameraAtAllEndsTheLoop) {
    SetUpCapture();
    engine::WebCamDevices::Reset();  // nothing left to choose
    engine::LogCapture log;
    pose->Init(false);
    StepFrames(60);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Cannot initialize WebCamTexture because WebCamDevice is not selected"));
    EXPECT_FALSE(pose->PoseTrackingSolution()->isRunning());
}

TEST_F(CaptureTest, UnknownTemplateLeavesTheComponentUninitialised) {
    SetUpCapture();
    pose->PoseTrackingSolutionPrefab = "Assets/Nowhere/Missing.prefab";
    engine::LogCapture log;
    pose->Init(false);
    // A failed Init leaves the pointer null, and GetPose then answers false instead of using it.
    EXPECT_EQ(pose->PoseTrackingSolution(), nullptr);
    EXPECT_FALSE(pose->GetPose(1.0f));
}
