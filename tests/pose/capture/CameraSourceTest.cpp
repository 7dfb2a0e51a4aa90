/*
 * Checks the pieces of pose capture one at a time: which camera and mode a source picks, what the
 * graph passes on as settings, how the frame pool lends and drops frames, and the picture for a
 * machine without a camera. No test here steps a frame, so the checks see the direct result of
 * each call. The device list is shared by the whole process, so a test that fills it turns system
 * devices off first and restores both at its end.
 */
#include <gtest/gtest.h>

#include "engine/camera/WebCamDevice.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "pose/capture/NoCameraSource.h"
#include "pose/capture/PoseTrackingGraph.h"
#include "pose/capture/TextureFramePool.h"
#include "pose/capture/WebCamSource.h"
#include "support/HeadlessApp.h"

using namespace Morvexa;

namespace {

engine::WebCamDevice Device(std::string name, bool front, std::vector<engine::CameraResolution> modes = {}) {
    return engine::WebCamDevices::Synthetic(std::move(name), front, std::move(modes));
}

// A source whose turn and flips a test sets.
class TurnedSource : public ImageSource {
public:
    // Writes the state inherited from ImageSource directly. The overrides below return fixed or
    // empty values, so two instances differ just in turn and flips.
    TurnedSource(RotationAngle r, bool h, bool v) {
        rotation_ = r;
        isHorizontallyFlipped_ = h;
        isVerticallyFlipped_ = v;
    }
    std::optional<std::string> sourceName() const override { return std::nullopt; }
    std::vector<std::string> sourceCandidateNames() const override { return {}; }
    std::vector<ResolutionStruct> availableResolutions() const override { return {}; }
    bool isPrepared() const override { return true; }
    bool isPlaying() const override { return true; }
    void SelectSource(int) override {}
    engine::Routine Play() override { co_return; }
    engine::Routine Resume() override { co_return; }
    void Pause() override {}
    void Stop() override {}
    engine::TexturePtr GetCurrentTexture() const override { return nullptr; }
    engine::FrameView GetCurrentFrame() const override { return {}; }
};

}  // namespace

TEST(WebCamSource, ChoosesTheFrontCameraElseTheFirst) {
    EXPECT_FALSE(WebCamSource::GetFrontCameraIndex({}));
    // The call yields a device, not an index, and a back camera is taken when no front one is
    // present.
    EXPECT_EQ(WebCamSource::GetFrontCameraIndex({Device("Back", false)})->name, "Back");
    EXPECT_EQ(WebCamSource::GetFrontCameraIndex({Device("Back", false), Device("Front", true)})->name, "Front");
}

TEST(WebCamSource, DefaultModeIsTheNearestWidthThenTheSmallerHeight) {
    testing_support::HeadlessApp h;
    auto* camera = engine::GameObject::Create("Camera")->AddComponent<WebCamSource>();
    EXPECT_EQ(camera->GetDefaultResolution(), ResolutionStruct{}) << "no device, no modes";
    // Set before the device, because resolution is read right after set_webCamDevice and the
    // choice depends on this width.
    camera->preferableDefaultWidth = 640;
    camera->set_webCamDevice(Device("Cam", true, {{1280, 720, 30}, {640, 480, 30}, {640, 360, 30}}));
    // Two modes are 0 away from 640 and the third is 640 away; of the two, height 360 beats 480.
    EXPECT_EQ(camera->resolution, (ResolutionStruct{640, 360, 30}));
    camera->preferableDefaultWidth = 1280;
    EXPECT_EQ(camera->GetDefaultResolution(), (ResolutionStruct{1280, 720, 30}));

    // Equal modes but for the rate: the lower rate first.
    camera->preferableDefaultWidth = 640;
    camera->set_webCamDevice(Device("Other", true, {{640, 480, 60}, {640, 480, 30}}));
    EXPECT_EQ(camera->resolution.frameRate, 30);

    // A requested mode wins over the device default, also for a later device.
    camera->RequestResolution({640, 480, 30});
    // By default this device would get 640 x 360, the smaller height, so 480 can come just from
    // the earlier request.
    camera->set_webCamDevice(Device("Third", true, {{640, 360, 30}, {640, 480, 30}}));
    EXPECT_EQ(camera->resolution, (ResolutionStruct{640, 480, 30}));
}

TEST(WebCamSource, InvalidSourceIdIsReported) {
    testing_support::HeadlessApp h;
    engine::WebCamDevices::Reset();
    engine::WebCamDevices::SetSystemDevicesEnabled(false);
    // With system devices off this is the whole list, so index 0 is valid and 5 is not, whatever
    // cameras the machine has.
    engine::WebCamDevices::Add(Device("Only", true));
    auto* camera = engine::GameObject::Create("Camera")->AddComponent<WebCamSource>();
    engine::LogCapture log;
    camera->SelectSource(5);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Invalid source ID: 5"));
    EXPECT_FALSE(camera->webCamDevice());
    camera->SelectSource(0);
    EXPECT_EQ(camera->sourceName(), "Only");
    EXPECT_EQ(camera->sourceCandidateNames(), std::vector<std::string>{"Only"});
    EXPECT_FALSE(camera->isPrepared());
    EXPECT_EQ(camera->textureWidth(), 0);
    engine::WebCamDevices::Reset();
    engine::WebCamDevices::SetSystemDevicesEnabled(true);
}

TEST(PoseTrackingGraph, SidePacketsFollowTheSourcesTurnAndFlips) {
    testing_support::HeadlessApp h;
    auto* graph = engine::GameObject::Create("Graph")->AddComponent<PoseTrackingGraph>();
    // Flipping both axes gives the same picture as a half turn. That is why an unturned source
    // with both flips becomes rotation 180 without flips, while a source turned by 180 becomes
    // rotation 0 with both flips. At 90 a horizontal flip comes out as a vertical one.
    struct Case {
        RotationAngle rotation;
        bool h, v;
        int outRotation;
        bool outH, outV;
    };
    // Async mode (the default).
    for (Case c : {Case{RotationAngle::Rotation0, false, false, 0, false, false},
                   Case{RotationAngle::Rotation0, true, false, 0, true, false},
                   Case{RotationAngle::Rotation0, false, true, 0, false, true},
                   Case{RotationAngle::Rotation0, true, true, 180, false, false},
                   Case{RotationAngle::Rotation180, false, false, 0, true, true},
                   Case{RotationAngle::Rotation90, true, false, 90, false, true},
                   Case{RotationAngle::Rotation270, true, true, 270, false, false}}) {
        TurnedSource source(c.rotation, c.h, c.v);
        auto packet = graph->BuildSidePacket(&source);
        // std::get throws when the entry holds another type, so the packet's types are checked
        // too. The streamed values name the failing row, with each flip printed as 0 or 1.
        EXPECT_EQ(std::get<int>(packet["output_rotation"]), c.outRotation) << static_cast<int>(c.rotation) << c.h << c.v;
        EXPECT_EQ(std::get<bool>(packet["output_horizontally_flipped"]), c.outH) << static_cast<int>(c.rotation) << c.h << c.v;
        EXPECT_EQ(std::get<bool>(packet["output_vertically_flipped"]), c.outV) << static_cast<int>(c.rotation) << c.h << c.v;
    }
    auto packet = graph->BuildSidePacket(nullptr);
    EXPECT_EQ(std::get<int>(packet["model_complexity"]), 1);
    EXPECT_TRUE(std::get<bool>(packet["smooth_landmarks"]));
    EXPECT_TRUE(std::get<bool>(packet["enable_segmentation"]));
    EXPECT_TRUE(std::get<bool>(packet["smooth_segmentation"]));
}

TEST(PoseTrackingGraph, ModelFilesByComplexityAndClampedConfidences) {
    testing_support::HeadlessApp h;
    auto* graph = engine::GameObject::Create("Graph")->AddComponent<PoseTrackingGraph>();
    std::string error;
    for (auto [complexity, file] : {std::pair{ModelComplexity::Lite, "pose_landmark_lite.bytes"},
                                    std::pair{ModelComplexity::Full, "pose_landmark_full.bytes"},
                                    std::pair{ModelComplexity::Heavy, "pose_landmark_heavy.bytes"}}) {
        graph->modelComplexity = complexity;
        EXPECT_EQ(graph->RequestDependentAssets(&error), (std::vector<std::string>{"pose_detection.bytes", file}));
    }
    // A value outside the three enumerators tested above; the failure shows as an empty list with
    // the reason in error.
    graph->modelComplexity = static_cast<ModelComplexity>(5);
    EXPECT_TRUE(graph->RequestDependentAssets(&error).empty());
    EXPECT_EQ(error, "Invalid model complexity: 5");

    graph->set_minDetectionConfidence(1.7f);
    graph->set_minTrackingConfidence(-0.2f);
    EXPECT_FLOAT_EQ(graph->minDetectionConfidence(), 1.0f);
    EXPECT_FLOAT_EQ(graph->minTrackingConfidence(), 0.0f);
}

TEST(TextureFramePool, LendsAFixedNumberOfFramesOfOneSize) {
    TextureFramePool pool(2);
    EXPECT_EQ(pool.TryGetTextureFrame(), nullptr) << "no size yet";
    pool.ResizeTexture(4, 2);
    auto a = pool.TryGetTextureFrame();
    auto b = pool.TryGetTextureFrame();
    ASSERT_TRUE(a && b);
    EXPECT_EQ(pool.TryGetTextureFrame(), nullptr) << "all in use";
    // A plain pointer kept for comparison; it does not hold the frame, so resetting a hands it
    // back to the pool.
    TextureFrame* reused = a.get();
    a.reset();
    EXPECT_EQ(pool.FreeCount(), 1u);
    auto c = pool.TryGetTextureFrame();
    EXPECT_EQ(c.get(), reused) << "frames are reused, not reallocated";

    std::vector<std::uint8_t> pixels(4 * 2 * 4, 7);
    engine::FrameView view{pixels.data(), 4, 2, 16, {1.25, 3}};
    EXPECT_TRUE(c->CopyFrom(view));
    EXPECT_DOUBLE_EQ(c->info().timestamp, 1.25);
    EXPECT_EQ(c->pixels()[5], 7);
    // This view is consistent in itself, with 2 pixels times 4 bytes in its stride of 8, but a
    // frame takes just pictures of its own size.
    engine::FrameView wrong{pixels.data(), 2, 2, 8, {}};
    EXPECT_FALSE(c->CopyFrom(wrong));

    // Frames b and c are still lent at 4 x 2 while the pool changes size, so both come back with
    // the wrong size.
    pool.ResizeTexture(8, 4);
    b.reset();
    c.reset();
    EXPECT_EQ(pool.FreeCount(), 0u) << "frames of the old size are dropped as they come back";
    // A frame is available although FreeCount is 0: the count covers returned frames waiting for
    // reuse, not the room left for new ones.
    auto d = pool.TryGetTextureFrame();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->width(), 8);
}

TEST(NoCameraSource, OfferedOnlyWhenNoCameraIsListedAndPaintsItsMessage) {
    engine::WebCamDevices::Reset();
    engine::WebCamDevices::SetSystemDevicesEnabled(false);
    EXPECT_TRUE(OfferSyntheticCameraWhenNone());
    auto devices = engine::WebCamDevices::devices();
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].name, NoCameraDeviceName);
    EXPECT_TRUE(devices[0].isFrontFacing);
    EXPECT_FALSE(OfferSyntheticCameraWhenNone()) << "a listed camera stays the only one";
    EXPECT_EQ(engine::WebCamDevices::devices().size(), 1u);

    std::vector<std::uint8_t> rgba(640 * 480 * 4);
    PaintNoCameraPicture(640, 480, rgba);
    // Reads the first byte of a pixel. For (5, 5) that is index (5 * 640 + 5) * 4 = 12820.
    auto at = [&](int x, int y) { return rgba[(static_cast<size_t>(y) * 640 + x) * 4]; };
    EXPECT_EQ(at(5, 5), 40) << "background";
    int lit = 0;
    // Each column counts at most once, when either row has the letter value, so lit is a number of
    // columns and not of pixels.
    for (int x = 0; x < 640; ++x) lit += at(x, 240) == 230 || at(x, 236) == 230;
    EXPECT_GT(lit, 40) << "the letters cross the middle row";
    EXPECT_EQ(rgba[3], 255);
    engine::WebCamDevices::Reset();
    engine::WebCamDevices::SetSystemDevicesEnabled(true);
}
