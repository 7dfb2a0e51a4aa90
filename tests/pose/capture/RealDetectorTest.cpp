// End to end with the real pose models: a short video of a person (made
// here from a photo) as the camera, through PoseControlComponent in Sync
// mode, answered with landmarks that follow the person.

#include "CaptureFixture.h"

#include <cmath>
#include <filesystem>
#include <unistd.h>

#include "engine/camera/VideoFileWriter.h"
#include "platform/pose_detector/ReplayPoseDetector.h"
#include "platform/pose_detector/model/ModelPoseDetector.h"
#include "pose/capture/DetectorChoice.h"
#include "pose/core/EngineUtils.h"
#include "support/PosePhotos.h"

namespace fs = std::filesystem;
using namespace Morvexa;

namespace {

constexpr int kFrames = 30;
constexpr int kFrameRate = 10;
constexpr int kWidth = 640, kHeight = 480;

// Frame k shows the photo shifted right, grown and turned a little more.
struct Placement {
    // Shift in pixels, size as a factor and turn in radians.
    float dx, scale, angle;
};
Placement PlacementOf(int k) { return {60.0f + 4.0f * static_cast<float>(k), 0.9f + 0.004f * static_cast<float>(k), 0.008f * static_cast<float>(k)}; }

// Where a point (px, py) of the photo lands in frame k.
std::pair<float, float> Place(int k, float px, float py, const testing_support::Picture& photo) {
    // Scales and turns about the photo's centre, then shifts. In frame 0 a point 10 pixels right
    // of the centre lands at cx + 60 + 9. RenderFrame applies the inverse, so a change here has to
    // be made there too.
    const auto p = PlacementOf(k);
    const float cx = static_cast<float>(photo.width) / 2, cy = static_cast<float>(photo.height) / 2;
    const float x = (px - cx) * p.scale, y = (py - cy) * p.scale;
    return {cx + p.dx + std::cos(p.angle) * x - std::sin(p.angle) * y, cy + std::sin(p.angle) * x + std::cos(p.angle) * y};
}

// Goes over the pixels of the frame and looks each one up in the photo, so that growing and
// turning leave no holes. Pixels that fall outside the photo keep the fill value.
std::vector<std::uint8_t> RenderFrame(int k, testing_support::Picture& photo) {
    std::vector<std::uint8_t> out(static_cast<std::size_t>(kWidth * kHeight * 4), 128);
    const auto p = PlacementOf(k);
    const float cx = static_cast<float>(photo.width) / 2, cy = static_cast<float>(photo.height) / 2;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            // Back from the frame to the photo.
            const float fx = static_cast<float>(x) + 0.5f - cx - p.dx, fy = static_cast<float>(y) + 0.5f - cy;
            // Undoes the turn with the opposite angle, then the scale, and moves the origin back
            // to the photo's corner: the steps of Place in reverse.
            const float sx = (std::cos(p.angle) * fx + std::sin(p.angle) * fy) / p.scale + cx;
            const float sy = (-std::sin(p.angle) * fx + std::cos(p.angle) * fy) / p.scale + cy;
            // floor and not a plain cast: -0.3 would be cast to 0 and pass the range check as
            // column 0, while floor gives -1.
            const int ix = static_cast<int>(std::floor(sx)), iy = static_cast<int>(std::floor(sy));
            std::uint8_t* dst = out.data() + (static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)) * 4;
            if (ix < 0 || iy < 0 || ix >= photo.width || iy >= photo.height) continue;
            std::copy_n(photo.At(ix, iy), 4, dst);
        }
    return out;
}

TEST(RealDetector, AVideoOfAPersonIsFollowedThroughThePoseCapture) {
    if (!testing_support::HavePoseModels()) GTEST_SKIP() << "no models in " << testing_support::PoseModelFolder() << " (./dev test fetches them)";
    auto photo = testing_support::StandingPersonPhoto();
    ASSERT_FALSE(photo.rgba.empty());

    // Where the photo's nose and hips are, found once on the photo itself.
    auto reference = std::make_shared<platform::ModelPoseDetector>(2);
    platform::PoseDetectorOptions options;
    for (const auto& name : reference->RequiredModelFiles(0)) options.modelFiles.push_back((testing_support::PoseModelFolder() / name).string());
    std::string error;
    ASSERT_TRUE(reference->Initialize(options, &error)) << error;
    platform::ImageFrame still;
    still.pixels = photo.rgba.data();
    still.width = photo.width;
    still.height = photo.height;
    still.stride = photo.width * 4;
    const auto base = reference->Detect(still);
    ASSERT_TRUE(base.landmarks);
    // Landmarks are fractions of the picture, so they are multiplied by its size; the factors hold
    // for a photo of 320 x 480.
    const float noseX = (*base.landmarks)[0].x * 320, noseY = (*base.landmarks)[0].y * 480;
    // The hip point is the middle of landmarks 23 and 24: the sum times 160 is their mean times
    // 320, and likewise 240 for the height.
    const float hipX = ((*base.landmarks)[23].x + (*base.landmarks)[24].x) * 160, hipY = ((*base.landmarks)[23].y + (*base.landmarks)[24].y) * 240;

    const fs::path video = fs::temp_directory_path() / ("morvexa_real_detector_" + std::to_string(getpid()) + ".mp4");
    {
        // The writer lives in its own block, and Close is checked, so the file is complete before
        // the camera opens it.
        engine::VideoFileWriter writer;
        engine::VideoFileWriter::Options o;
        o.width = kWidth;
        o.height = kHeight;
        o.frameRate = kFrameRate;
        o.quality = 20;
        ASSERT_TRUE(writer.Open(video, o, &error)) << error;
        for (int k = 0; k < kFrames; ++k) ASSERT_TRUE(writer.Write(RenderFrame(k, photo), &error)) << error;
        ASSERT_TRUE(writer.Close(&error)) << error;
    }

    engine::WebCamDevices::Reset();
    engine::WebCamDevices::SetSystemDevicesEnabled(false);
    engine::WebCamDevices::Add(engine::WebCamDevices::VideoFile(video, "Person video"));
    WebCamSource::ResetPermission();
    PoseTrackingSetup setup;
    setup.runningMode = RunningMode::Sync;
    setup.modelComplexity = ModelComplexity::Lite;
    setup.modelFolder = testing_support::PoseModelFolder();
    setup.timeoutMillisec = 20000;
    // Fills setup.detector and returns a description, so it has to run before the template is
    // registered with this setup.
    const std::string chosen = ChooseDetector(setup, DetectorKind::Auto, "unused.json", 2);
    EXPECT_NE(chosen.find("models from"), std::string::npos) << "a video camera gets the real models: " << chosen;
    auto factory = setup.detector;
    ASSERT_TRUE(factory);
    // The counters at the end are read from this object, so the factory must hand the template the
    // same detector and not a new one.
    auto detector = std::dynamic_pointer_cast<platform::ModelPoseDetector>(factory());
    ASSERT_TRUE(detector);
    RegisterPoseTrackingTemplate(setup);

    testing_support::HeadlessApp h;
    h.BootFramework();
    h.Step();
    std::vector<capture_test::Answer> answers;
    int key = 0;
    h.Event()->Subscribe(OnCatchPoseEvent::EventId(), fw::EventHandler(&key, [&](const void*, fw::GameEventArgs& e) {
                             auto& pe = static_cast<OnCatchPoseEvent&>(e);
                             answers.push_back({pe.stamp, pe.PhotoSSI, {}, pe.PoseValue, nullptr, {}});
                         }));
    auto* pose = engine::GameObject::Create("PoseControl")->AddComponent<PoseControlComponent>();
    h.Step();
    pose->Init(false);
    ASSERT_TRUE(h.RunUntil([&] { return pose->CanGetPose(); }, 10, 1.0f / kFrameRate));

    // One request for each new picture of the video.
    std::vector<double> asked;
    // Below 0, so that a first picture with timestamp 0 is asked for too.
    double lastAsked = -1;
    // At most 120 steps of 0.05 s, twice the length of the video, and at most 28 requests.
    for (int step = 0; step < 4 * kFrames && asked.size() < static_cast<std::size_t>(kFrames - 2); ++step) {
        const auto frame = pose->camScreenController()->GetCurrentFrame();
        // GetPose comes last in the chain because it has a side effect: a request goes out just
        // for a new picture and an idle capture, and asked records only accepted ones, which keeps
        // it in step with answers.
        if (!frame.Empty() && frame.info.timestamp > lastAsked && pose->CanGetPose() && pose->GetPose(static_cast<float>(frame.info.timestamp))) {
            asked.push_back(frame.info.timestamp);
            lastAsked = frame.info.timestamp;
        }
        h.Step(1.0f / (2 * kFrameRate));
    }
    h.Step(1.0f / kFrameRate);
    ASSERT_GE(answers.size(), static_cast<std::size_t>(kFrames / 2));

    for (std::size_t i = 0; i < answers.size(); ++i) {
        const auto& a = answers[i];
        ASSERT_TRUE(a.pose) << "answer " << i << " found nobody";
        ASSERT_TRUE(a.landmarks && a.landmarks->size() == 33u) << i;
        EXPECT_EQ(a.stamp, EngineUtils::CvtTime2StringFloor(static_cast<float>(asked[i])));
        // The picture sent is the one asked about or the next one.
        const int k = static_cast<int>(std::lround(asked[i] * kFrameRate));
        const auto& nose = (*a.landmarks)[0];
        const float hx = ((*a.landmarks)[23].x + (*a.landmarks)[24].x) * kWidth / 2, hy = ((*a.landmarks)[23].y + (*a.landmarks)[24].y) * kHeight / 2;
        bool follows = false;
        for (int ahead = 0; ahead <= 1 && !follows; ++ahead) {
            const auto [ex, ey] = Place(std::min(k + ahead, kFrames - 1), noseX, noseY, photo);
            const auto [hex, hey] = Place(std::min(k + ahead, kFrames - 1), hipX, hipY, photo);
            // Nose and hips have to match the same frame, within 20 and 25 pixels.
            follows = std::hypot(nose.x * kWidth - ex, nose.y * kHeight - ey) < 20 && std::hypot(hx - hex, hy - hey) < 25;
        }
        EXPECT_TRUE(follows) << "answer " << i << " (frame " << k << "): nose at " << nose.x * kWidth << "," << nose.y * kHeight;
    }
    EXPECT_GE(detector->DetectorRuns(), 1);
    // One detector run needs at least 4 tracked pictures, two runs at least 7.
    EXPECT_GT(detector->TrackedFrames(), 3 * detector->DetectorRuns()) << "most pictures follow the region of the one before";

    engine::WebCamDevices::Reset();
    engine::WebCamDevices::SetSystemDevicesEnabled(true);
    engine::Templates::Clear();
    fs::remove(video);
}

TEST(DetectorChoice, FallsBackToTheReplayWhenTheModelsAreMissing) {
    PoseTrackingSetup setup;
    setup.modelFolder = fs::temp_directory_path() / "morvexa_no_models_here";
    // The model is asked for by kind, but its folder has no files to load, so the recorded
    // landmarks are used.
    const std::string chosen = ChooseDetector(setup, DetectorKind::Model, MORVEXA_SOURCE_DIR "/assets/courses/sample/user_landmarks.json", 1);
    EXPECT_NE(chosen.find("replaying"), std::string::npos) << chosen;
    ASSERT_TRUE(setup.detector);
    // The cast gives null for a detector of another type, so this checks which one the factory
    // makes.
    EXPECT_TRUE(std::dynamic_pointer_cast<platform::ReplayPoseDetector>(setup.detector()));

    // Has no value until a parse succeeds, so it is read just after the accepted word.
    DetectorKind kind;
    EXPECT_TRUE(ParseDetectorKind("replay", kind));
    EXPECT_EQ(kind, DetectorKind::Replay);
    EXPECT_FALSE(ParseDetectorKind("camera", kind));
}

}  // namespace
