// The sample course under assets/: the video, the scoring model and the user
// track must fit together as the workout page uses them.

#include "CaptureFixture.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/camera/VideoFileImageSource.h"
#include "platform/pose_detector/LandmarkTrack.h"
#include "pose/core/DetectRedis.h"
#include "pose/core/EngineUtils.h"
#include "pose/core/MatchEngine.h"

namespace fs = std::filesystem;
using namespace Morvexa;

namespace {

// A set but empty MORVEXA_ASSETS counts as unset, so the source tree's assets folder is used.
// MORVEXA_SOURCE_DIR is joined to "/assets" at compile time, so it must be defined as a string
// literal.
fs::path CourseFolder() {
    const char* assets = std::getenv("MORVEXA_ASSETS");
    return fs::path(assets && *assets ? assets : MORVEXA_SOURCE_DIR "/assets") / "courses/sample";
}

// A file that cannot be opened gives an empty string and no error here; the parser that receives
// the text has to report it.
std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// What the workout page does to the model on receipt: x becomes 640 - x and
// the left and right keypoints swap places; angles are dropped.
SSIModel MirrorCoachFrame(SSIModel frame) {
    // The frame came in by value, so the fixture's model keeps its angles and can still be
    // compared unmirrored. The stored angles describe the unmirrored pose and would contradict the
    // points once these move.
    frame.angle.reset();
    for (auto& p : frame.keypoints) p[0] = 640.0f - p[0];
    // A reflection alone would leave the left arm's data under the right arm's indices, so the
    // scorer would compare opposite limbs. For example, x 200 at keypoint 4 becomes 440 and then
    // moves to keypoint 7. The frame needs at least 18 keypoints, since 17 is the highest index
    // touched.
    for (auto [a, b] : {std::pair{14, 15}, {16, 17}, {2, 5}, {3, 6}, {4, 7}, {8, 11}, {9, 12}, {10, 13}})
        std::swap(frame.keypoints[static_cast<size_t>(a)], frame.keypoints[static_cast<size_t>(b)]);
    return frame;
}

// The angles are computed from the keypoints even when the frame stores its own, so mirrored and
// plain coach go through the same calculation.
std::vector<BoneAngle> CoachAngles(const SSIModel& frame) {
    return EngineUtils::GetBonesAngle(std::span<const TrackPoint>(frame.keypoints));
}

// Both flip arguments are false: the user's landmarks stay as recorded, and the mirroring in the
// comparison is done on the coach's side alone.
std::vector<BoneAngle> UserAngles(const platform::NormalizedLandmarkList& landmarks) {
    auto core = PoseTrackingSolution::ToLandmarks(landmarks);
    auto keypoints = EngineUtils::CvtNativePointToMarkPoints(*core, false, false);
    return EngineUtils::GetBonesAngle(std::span<const KeyPoint>(keypoints));
}

// Loads the model and the user track afresh for each test. A failed ASSERT in SetUp keeps the test
// body from running, so the bodies use both without checking them again.
class SampleCourse : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        model = DetectRedis::Parse(ReadText(CourseFolder() / "detect_redis.json"), &error);
        ASSERT_TRUE(model) << error;
        auto loaded = platform::LandmarkTrack::Load(CourseFolder() / "user_landmarks.json", &error);
        ASSERT_TRUE(loaded) << error;
        track = std::move(*loaded);
    }
    std::shared_ptr<DetectRedis> model;
    platform::LandmarkTrack track;
};

}  // namespace

TEST_F(SampleCourse, FilesDescribeOneShortCourse) {
    // With exceptions turned off, unreadable text gives a discarded value; that is not an object,
    // so the next line fails the test instead of throwing.
    auto info = nlohmann::json::parse(ReadText(CourseFolder() / "course.json"), nullptr, false);
    ASSERT_TRUE(info.is_object());
    EXPECT_EQ(info["video"], "course.mp4");

    std::string error;
    auto video = engine::VideoFileImageSource::Probe(CourseFolder() / "course.mp4", &error);
    ASSERT_TRUE(video) << error;
    EXPECT_EQ(video->width, 640);
    EXPECT_EQ(video->height, 480);
    EXPECT_NEAR(video->frameRate, 30, 0.01);
    EXPECT_LT(fs::file_size(CourseFolder() / "course.mp4"), 400u * 1024u);

    ASSERT_EQ(model->detectBlockRediss.size(), 4u);
    size_t frames = 0;
    for (const auto& block : model->detectBlockRediss) {
        EXPECT_FALSE(block.feedbacks.empty());
        ASSERT_EQ(block.replays.size(), 1u);
        for (const auto& unit : block.feedbacks) EXPECT_EQ(unit.ratio.size(), 10u);
        for (const auto& [key, frame] : block.replays[0].ssiModel) {
            // Counted across the blocks, so the total below also fails when one move has lost
            // frames to another.
            ++frames;
            ASSERT_EQ(frame.keypoints.size(), 20u) << key;
            for (const auto& p : frame.keypoints) {
                EXPECT_GE(p[0], 0);
                EXPECT_LE(p[0], 640);
                EXPECT_GE(p[1], 0);
                EXPECT_LE(p[1], 480);
            }
        }
    }
    EXPECT_EQ(frames, 80u) << "a coach frame every 100 ms of the 8 s";
    // Every request key of the video finds its coach frame.
    for (float t = 0; t < 7.95f; t += 0.05f) EXPECT_NE(EngineUtils::GetSSIFromVideoSSI(model.get(), t), nullptr) << t;

    EXPECT_NEAR(track.Duration(), 8.0, 1e-6);
    EXPECT_FALSE(track.FrameAt(0.1)->landmarks) << "the user steps in after 0.2 s";
    EXPECT_EQ(track.FrameAt(1.0)->landmarks->size(), 33u);
}

TEST_F(SampleCourse, UserTrackMatchesTheMirroredCoachNotTheCoachAsIs) {
    // Per move: the mean score of the user against the mirrored and against
    // the plain coach. Side reach (1) and knee lift (3) are one-sided.
    for (size_t m = 0; m < model->detectBlockRediss.size(); ++m) {
        double mirrored = 0, plain = 0;
        int count = 0;
        for (const auto& [key, frame] : model->detectBlockRediss[m].replays[0].ssiModel) {
            // The coach frame's key is a time as text; turned into seconds, it picks the user's
            // frame for the same moment.
            const auto* seen = track.FrameAt(EngineUtils::CvtTime2Float(key));
            // Moments without a person are left out of both sums and of the count, so they don't
            // pull the means down.
            if (!seen || !seen->landmarks) continue;
            const auto user = UserAngles(*seen->landmarks);
            mirrored += MatchEngine::AngleScore(user, CoachAngles(MirrorCoachFrame(frame))).Avg();
            plain += MatchEngine::AngleScore(user, CoachAngles(frame)).Avg();
            ++count;
        }
        // Besides asking for enough shared frames, this stops the divisions below from running
        // with a count of zero.
        ASSERT_GT(count, 15) << m;
        mirrored /= count;
        plain /= count;
        EXPECT_GT(mirrored, 80) << "move " << m << ": the user copies the coach like a mirror";
        // Indices count from 0. On a one-sided move the wrong side must cost over 10 points: with
        // a mirrored mean of 95, the plain mean has to be below 85. For the other moves the plain
        // score is left unchecked.
        if (m == 1 || m == 3) {
            EXPECT_LT(plain, mirrored - 10) << "move " << m << ": plain " << plain << ", mirrored " << mirrored;
        }
    }
}

TEST_F(SampleCourse, VideoCameraAndReplayDetectorAnswerWithTheRecordedLandmarks) {
    // The device list is shared by the process, so it is emptied and the system's cameras are
    // switched off before the recording is added as a camera.
    engine::WebCamDevices::Reset();
    engine::WebCamDevices::SetSystemDevicesEnabled(false);
    engine::WebCamDevices::Add(engine::WebCamDevices::VideoFile(CourseFolder() / "course.mp4", "Recorded workout"));
    Morvexa::WebCamSource::ResetPermission();
    PoseTrackingSetup setup;
    setup.runningMode = RunningMode::Sync;
    setup.detector = ReplayDetectorFactory(CourseFolder() / "user_landmarks.json");
    RegisterPoseTrackingTemplate(setup);

    testing_support::HeadlessApp h;
    h.BootFramework();
    h.Step();
    std::vector<capture_test::Answer> answers;
    int key = 0;
    // The handler copies what it needs out of the event into answers, in order of arrival. That
    // order is what later pairs answer i with request i.
    h.Event()->Subscribe(OnCatchPoseEvent::EventId(), fw::EventHandler(&key, [&](const void*, fw::GameEventArgs& e) {
                             auto& pe = static_cast<OnCatchPoseEvent&>(e);
                             answers.push_back({pe.stamp, pe.PhotoSSI, {}, pe.PoseValue, nullptr, {}});
                         }));
    auto* pose = engine::GameObject::Create("PoseControl")->AddComponent<PoseControlComponent>();
    h.Step();
    pose->Init(false);
    ASSERT_TRUE(h.RunUntil([&] { return pose->CanGetPose(); }, 10, 1.0f / 30));

    // The page asks for video times far from the camera picture's own time
    // (and past the recording's end): the answer follows the time asked for.
    const double length = track.Duration() + 1.0 / track.frameRate;
    std::vector<double> asked;
    // At most 240 steps of 1/30 s, or 8 s, are spent, so a camera that gives no picture ends the
    // loop instead of hanging the test.
    for (int step = 0; step < 240 && asked.size() < 12; ++step) {
        const auto frame = pose->camScreenController()->GetCurrentFrame();
        // The first request lies 0.7 s past one full length and each further one 0.3 s later, so
        // the twelve wrap to about 0.7, 1.0 and so on up to 4.0 s.
        const float videoTime = static_cast<float>(length) + 0.7f + 0.3f * static_cast<float>(asked.size());
        // A time is noted only when GetPose accepts the request; noting refused ones would shift
        // the pairing with the answers. The noted time goes through the key text and back, so it
        // carries the same rounding as a key.
        if (!frame.Empty() && pose->CanGetPose() && pose->GetPose(videoTime))
            asked.push_back(std::fmod(EngineUtils::CvtTime2Float(EngineUtils::CvtTime2StringFloor(videoTime)), length));
        h.Step(1.0f / 30);
    }
    // One more step gives the last request a chance to be answered before the answers are counted.
    h.Step(1.0f / 30);
    ASSERT_GE(answers.size(), 10u);
    for (size_t i = 0; i < answers.size(); ++i) {
        const auto* recorded = track.FrameAt(asked[i]);
        ASSERT_TRUE(recorded) << asked[i];
        bool matched = false;
        if (!recorded->landmarks) {
            matched = !answers[i].landmarks && !answers[i].pose;
        } else {
            // The floats are compared exactly because the replay should hand back recorded values,
            // not recomputed ones. One coordinate of the first landmark and one of the last stand
            // for the list.
            matched = answers[i].landmarks && answers[i].landmarks->size() == 33 &&
                      (*answers[i].landmarks)[0].x == (*recorded->landmarks)[0].x &&
                      (*answers[i].landmarks)[32].y == (*recorded->landmarks)[32].y && answers[i].pose;
        }
        EXPECT_TRUE(matched) << "answer " << i << " at " << asked[i];
    }
    // Puts the shared device list and the templates back, so later tests in the same process don't
    // run against the recorded camera.
    engine::WebCamDevices::Reset();
    engine::WebCamDevices::SetSystemDevicesEnabled(true);
    engine::Templates::Clear();
}
