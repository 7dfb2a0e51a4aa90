/*
 * Checks the camera picture sources from the bottom up: the synthetic pattern, video files and
 * captured devices, then the device registry and the texture that plays a device. Clips are
 * encoded on the fly, with one grey level per picture, so a test can decode a frame and tell which
 * picture it was. Sources share one cycle: Play, then Advance with elapsed seconds, then ReadFrame
 * into an RGBA buffer sized to the resolution. Advance yields frame info when a new picture is due
 * and nothing otherwise. Tests pass the time in by hand, so the clip and pattern results don't
 * depend on the machine's speed.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <unistd.h>
#include <filesystem>
#include <vector>

#include "engine/camera/DeviceImageSource.h"
#include "engine/camera/SyntheticImageSource.h"
#include "engine/camera/VideoFileImageSource.h"
#include "engine/camera/VideoFileWriter.h"
#include "engine/camera/WebCamDevice.h"
#include "engine/camera/WebCamTexture.h"
#include "engine/core/Log.h"

namespace fs = std::filesystem;
using namespace engine;

namespace {

// Picture i of the generated clips is a flat grey of this level, so decoded
// pictures can be told apart despite lossy coding.
int LevelOf(int i) { return 16 + 18 * i; }

// Owns a temporary video file and deletes it on destruction. It is handed round by unique_ptr,
// because a copy would delete the file while the other still needs it.
struct Clip {
    fs::path file;
    int frames = 0;
    int fps = 0;
    ~Clip() {
        // The error_code overload reports a failed removal instead of throwing, and an exception
        // leaving a destructor would end the process.
        std::error_code ec;
        fs::remove(file, ec);
    }
};

// Encodes `frames` flat grey pictures and returns the file's owner. Failures are recorded with
// EXPECT, so the clip comes back even when encoding failed and the calling test goes on.
std::unique_ptr<Clip> MakeClip(int frames, int fps, int width = 160, int height = 120, std::string codec = {}) {
    auto clip = std::make_unique<Clip>();
    // The process id keeps test processes running side by side apart. Within one process the name
    // varies just by frame count and codec, so two clips that share both must not be alive
    // together.
    clip->file = fs::temp_directory_path() /
                 ("camera_clip_" + std::to_string(::getpid()) + "_" + std::to_string(frames) + codec + ".mp4");
    clip->frames = frames;
    clip->fps = fps;
    VideoFileWriter writer;
    VideoFileWriter::Options options;
    options.width = width;
    options.height = height;
    options.frameRate = fps;
    options.quality = 18;
    options.codec = codec;
    std::string error;
    EXPECT_TRUE(writer.Open(clip->file, options, &error)) << error;
    std::vector<std::uint8_t> rgba(static_cast<size_t>(width) * height * 4);
    for (int i = 0; i < frames; ++i) {
        for (size_t p = 0; p < rgba.size(); p += 4) {
            // Levels fit a byte up to picture 13 (16 + 18 * 13 = 250). Picture 14 would be 268 and
            // wraps to 12, so longer clips suit tests that don't identify pictures.
            rgba[p] = rgba[p + 1] = rgba[p + 2] = static_cast<std::uint8_t>(LevelOf(i));
            rgba[p + 3] = 255;
        }
        EXPECT_TRUE(writer.Write(rgba, &error)) << error;
    }
    // Closed before the clip is handed out, so that a source opens a finished file.
    EXPECT_TRUE(writer.Close(&error)) << error;
    return clip;
}

// The picture index a decoded grey level stands for.
int IndexOfLevel(int level) { return (level - 16 + 9) / 18; }

// Reads the green byte of the middle pixel; the pictures are grey, so one channel is enough. For
// 160 x 120 the pixel starts at byte (60 * 160 + 80) * 4 = 38720.
int CentreLevel(const std::vector<std::uint8_t>& rgba, int width, int height) {
    const size_t at = (static_cast<size_t>(height / 2) * width + width / 2) * 4;
    return rgba[at + 1];
}

}  // namespace

// The source's clock is the sum of the Advance calls made while playing: 0.01, 0.06, then 0.36 s.
// At 10 pictures a second, 0.36 s makes picture 3 the newest one due, stamped 0.3.
TEST(SyntheticImageSource, DeliversTheNewestDuePictureAtTheAskedSize) {
    SyntheticImageSource source({320, 240, 10});
    EXPECT_FALSE(source.Advance(1.0)) << "nothing before Play";
    ASSERT_TRUE(source.Play({640, 480, 10}));
    EXPECT_EQ(source.Resolution(), (CameraResolution{640, 480, 10}));

    auto first = source.Advance(0.01);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->index, 0);
    EXPECT_FALSE(source.Advance(0.05)) << "the next picture is due at 0.1 s";
    // A late reader gets the newest picture, not a backlog.
    auto late = source.Advance(0.3);
    ASSERT_TRUE(late);
    EXPECT_EQ(late->index, 3);
    EXPECT_DOUBLE_EQ(late->timestamp, 0.3);

    std::vector<std::uint8_t> rgba(640 * 480 * 4);
    ASSERT_TRUE(source.ReadFrame(rgba));
    EXPECT_EQ(rgba[0], 3) << "the default pattern marks the index";
    std::vector<std::uint8_t> wrong(10);
    // The buffer must match the picture's size; a wrong one is refused.
    EXPECT_FALSE(source.ReadFrame(wrong));

    source.Pause();
    EXPECT_FALSE(source.Advance(1.0));
    ASSERT_TRUE(source.Play({640, 480, 10}));
    // The second spent paused doesn't count: the clock goes from 0.36 to 0.46 s, which gives
    // picture 4. Had it counted, the index would be 14.
    EXPECT_EQ(source.Advance(0.1)->index, 4) << "Play after Pause goes on where it was";
}

TEST(VideoFileImageSource, DeliversTheClipsPicturesInOrderAtTheirTimes) {
    auto clip = MakeClip(12, 10);
    VideoFileImageSource source(clip->file);
    // An empty request takes the file's own size and rate.
    ASSERT_TRUE(source.Play({})) << source.Error();
    EXPECT_EQ(source.Resolution().width, 160);
    EXPECT_EQ(source.Resolution().height, 120);
    EXPECT_NEAR(source.Resolution().frameRate, 10, 0.01);

    std::vector<std::uint8_t> rgba(160 * 120 * 4);
    std::vector<int> seen;
    double last = -1;
    // Twelve pictures at 10 per second last 1.2 s, or 24 steps. The limit of 40 ends the loop
    // should the source not report its end.
    for (int step = 0; step < 40 && !source.Finished(); ++step) {
        // Half a picture period per step: every picture is seen exactly once.
        if (auto info = source.Advance(0.05)) {
            EXPECT_GT(info->timestamp, last);
            last = info->timestamp;
            ASSERT_TRUE(source.ReadFrame(rgba));
            // Lossy coding shifts levels a little, so the index is rounded to the nearest: picture
            // 2 is written as 52, and a decoded level from 43 to 60 still gives 2.
            const int index = IndexOfLevel(CentreLevel(rgba, 160, 120));
            EXPECT_NEAR(info->timestamp, index * 0.1, 1e-3);
            EXPECT_EQ(info->index, static_cast<std::int64_t>(seen.size()));
            seen.push_back(index);
        }
    }
    std::vector<int> expected(12);
    for (int i = 0; i < 12; ++i) expected[i] = i;
    // Comparing the whole list catches skipped, repeated and reordered pictures alike.
    EXPECT_EQ(seen, expected);
    EXPECT_TRUE(source.Finished());
    EXPECT_TRUE(source.ReadFrame(rgba)) << "the last picture stays";
}

TEST(VideoFileImageSource, ScalesToTheAskedSizeSkipsLatePicturesAndLoops) {
    auto clip = MakeClip(6, 10, 160, 120, "mpeg4");
    VideoFileImageSource source(clip->file, /*loop=*/true);
    ASSERT_TRUE(source.Play({320, 240, 30})) << source.Error();
    EXPECT_EQ(source.Resolution().width, 320);
    std::vector<std::uint8_t> rgba(320 * 240 * 4);

    auto info = source.Advance(0.35);  // pictures 0..3 are due; only 3 is kept
    ASSERT_TRUE(info);
    ASSERT_TRUE(source.ReadFrame(rgba));
    EXPECT_EQ(IndexOfLevel(CentreLevel(rgba, 320, 240)), 3);
    EXPECT_EQ(info->index, 0) << "one picture handed out so far";

    // Past the end (0.6 s): the file starts over and the time stamps with it.
    info = source.Advance(0.3);
    // The clock stands at 0.35 + 0.3 = 0.65 s, which is 0.05 s into the second pass, so picture 0
    // is the one due.
    ASSERT_TRUE(info);
    EXPECT_NEAR(info->timestamp, 0.0, 1e-3);
    EXPECT_FALSE(source.Finished());
    ASSERT_TRUE(source.ReadFrame(rgba));
    EXPECT_EQ(IndexOfLevel(CentreLevel(rgba, 320, 240)), 0);
}

TEST(VideoFileImageSource, MissingOrBrokenFileFailsWithAReason) {
    VideoFileImageSource missing("/nonexistent/clip.mp4");
    EXPECT_FALSE(missing.Play({640, 480, 30}));
    EXPECT_NE(missing.Error().find("/nonexistent/clip.mp4"), std::string::npos);
    EXPECT_FALSE(missing.Advance(1.0));

    const fs::path junk = fs::temp_directory_path() / ("camera_junk_" + std::to_string(::getpid()) + ".mp4");
    { std::ofstream(junk) << "not a video at all"; }
    // The temporary stream above is destroyed at the end of its statement, so the text is on disk
    // before the source opens it.
    VideoFileImageSource broken(junk);
    EXPECT_FALSE(broken.Play({}));
    EXPECT_FALSE(broken.Error().empty());
    fs::remove(junk);
}

TEST(DeviceImageSource, CapturesOnItsOwnThreadAtTheAskedSize) {
    // Any FFmpeg input can be read as a live source; a clip stands in for the device.
    auto clip = MakeClip(30, 30);
    DeviceImageSource source(clip->file.string(), "");
    ASSERT_TRUE(source.Play({64, 48, 30}));
    // Pictures arrive from the capture thread, so the test waits for one first; the time limit
    // keeps a failed capture from hanging the run.
    ASSERT_TRUE(source.WaitForFrame(std::chrono::seconds(10))) << source.Error();
    // Zero elapsed time is enough here, because the waiting picture came from the capture thread
    // and not from the caller's clock.
    auto info = source.Advance(0);
    ASSERT_TRUE(info);
    std::vector<std::uint8_t> rgba(64 * 48 * 4);
    EXPECT_TRUE(source.ReadFrame(rgba));
    EXPECT_EQ(source.Resolution().width, 64);
    source.Pause();
    EXPECT_FALSE(source.IsPlaying());
    EXPECT_TRUE(source.ReadFrame(rgba)) << "the last picture stays after Pause";
}

TEST(DeviceImageSource, AMissingDeviceFails) {
    // Set up before Play, so that the error logged while opening in the background is caught.
    LogCapture log;
    DeviceImageSource source("/dev/video-missing-device");
    ASSERT_TRUE(source.Play({640, 480, 30})) << "the device opens in the background";
    EXPECT_FALSE(source.WaitForFrame(std::chrono::seconds(10)));
    EXPECT_TRUE(source.Failed());
    EXPECT_NE(source.Error().find("/dev/video-missing-device"), std::string::npos);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "/dev/video-missing-device"));
}

// The device registry is static and outlives a test, so it is emptied on both sides of each one.
// System devices are switched off to keep the machine's own cameras out of the lists the tests
// count.
class WebCamDevicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        WebCamDevices::Reset();
        WebCamDevices::SetSystemDevicesEnabled(false);
    }
    void TearDown() override {
        WebCamDevices::Reset();
        WebCamDevices::SetSystemDevicesEnabled(true);
        // An empty handler brings back the default, so a refusing handler set by one test doesn't
        // reach the next.
        WebCamDevices::SetPermissionHandler({});
    }
};

TEST_F(WebCamDevicesTest, ListsAddedDevicesAndScansAFolderWithoutCameras) {
    WebCamDevices::Add(WebCamDevices::Synthetic("Back", false));
    WebCamDevices::Add(WebCamDevices::Synthetic("Front", true, {{1280, 720, 30}}));
    auto list = WebCamDevices::devices();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].name, "Front");
    EXPECT_TRUE(list[1].isFrontFacing);
    EXPECT_EQ(list[1].availableResolutions.front().width, 1280);
    EXPECT_FALSE(WebCamDevices::Find("Side"));

    const fs::path empty = fs::temp_directory_path() / ("camera_nodev_" + std::to_string(::getpid()));
    fs::create_directories(empty);
    EXPECT_TRUE(WebCamDevices::ScanV4L2(empty).empty());
    fs::remove_all(empty);

    EXPECT_TRUE(WebCamDevices::RequestPermission()) << "granted on the desktop";
    WebCamDevices::SetPermissionHandler([] { return false; });
    EXPECT_FALSE(WebCamDevices::RequestPermission());
}

TEST_F(WebCamDevicesTest, VideoFileDeviceOffersTheFilesMode) {
    auto clip = MakeClip(3, 10);
    auto device = WebCamDevices::VideoFile(clip->file, "Recorded workout");
    EXPECT_EQ(device.kind, "file");
    EXPECT_TRUE(device.isFrontFacing);
    // The one mode on offer is read from the clip itself, hence 160 wide.
    ASSERT_EQ(device.availableResolutions.size(), 1u);
    EXPECT_EQ(device.availableResolutions[0].width, 160);
}

TEST_F(WebCamDevicesTest, WebCamTextureIsSixteenWideUntilItsFirstPicture) {
    WebCamDevices::Add(WebCamDevices::Synthetic("Front", true));
    WebCamTexture texture("Front", 640, 480, 30);
    EXPECT_EQ(texture.width(), 16);
    EXPECT_FALSE(texture.isPlaying());
    texture.Play();
    EXPECT_TRUE(texture.isPlaying());
    EXPECT_EQ(texture.width(), 16) << "no picture before the first update";
    EXPECT_TRUE(texture.CurrentFrame().Empty());

    // A sixtieth of a second is shorter than the 1/30 s picture period, yet a picture arrives,
    // because picture 0 is due from the start.
    texture.Update(1.0 / 60);
    EXPECT_TRUE(texture.didUpdateThisFrame());
    EXPECT_EQ(texture.width(), 640);
    EXPECT_EQ(texture.height(), 480);
    auto picture = texture.texture();
    // The revision tells new pixels from old in a texture object that stays the same, which
    // comparing pointers can't show.
    const auto revision = picture->Revision();
    FrameView frame = texture.CurrentFrame();
    EXPECT_EQ(frame.width, 640);
    EXPECT_EQ(frame.info.index, 0);

    texture.Pause();
    EXPECT_FALSE(texture.isPlaying());
    texture.Update(1.0);
    EXPECT_EQ(texture.texture(), picture) << "a paused camera keeps its picture";
    EXPECT_EQ(picture->Revision(), revision);
    texture.Play();
    texture.Update(0.1);
    EXPECT_EQ(texture.texture(), picture) << "same size, same texture object";
    EXPECT_GT(picture->Revision(), revision);
}

TEST_F(WebCamDevicesTest, UnknownDeviceFails) {
    LogCapture log;
    WebCamTexture texture("Nobody", 640, 480, 30);
    // The name is looked up without an exception: a failure shows in failed(), error() and the
    // log.
    texture.Play();
    EXPECT_TRUE(texture.failed());
    EXPECT_FALSE(texture.isPlaying());
    EXPECT_NE(texture.error().find("Nobody"), std::string::npos);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Nobody"));
}
