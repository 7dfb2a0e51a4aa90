/*
 * Plays sample videos through the player in a headless app and checks its events, clock and
 * pictures. OpenMedia and Seek return while the player is still buffering, so each test asks for
 * something and then pumps frames until a condition holds. The fixture starts the sound before it
 * creates the player and records the player's events in the order they arrive. Media come from the
 * assets folder or from a backend server started inside the test, and the failure cases add a
 * missing and a damaged file.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

#include "engine/audio/AudioOutput.h"
#include "engine/core/GameObject.h"
#include "engine/video/FfmpegVideoPlayer.h"
#include "servers/backend/BackendServer.h"
#include "servers/backend/CatalogueRoutes.h"
#include "support/HeadlessApp.h"

namespace fs = std::filesystem;
using engine::VideoPlayerEvent;

namespace {

fs::path Sample(const char* file) {
    // An empty variable counts as unset. Otherwise the result would be the relative path
    // "courses/sample/...", which depends on the working directory.
    const char* assets = std::getenv("MORVEXA_ASSETS");
    return fs::path(assets && *assets ? assets : MORVEXA_SOURCE_DIR "/assets") / "courses/sample" / file;
}

// Length of one picture at 30 per second, about 0.033 s; the tolerances on shown frames are built
// from it.
constexpr double kFrame = 1.0 / 30;

class FfmpegPlayerTest : public ::testing::Test {
protected:
    FfmpegPlayerTest() {
        engine::Audio::Start(h.app(), {true, engine::AudioFormat{48000, engine::SpeakerMode::Stereo}});
        player = engine::GameObject::Create("Video")->AddComponent<engine::FfmpegVideoPlayer>();
        player->onEvent = [this](VideoPlayerEvent e, const std::string& text) {
            events.push_back(e);
            if (e == VideoPlayerEvent::Error) errorText = text;
        };
        h.Step();
    }
    // The body runs before the members are destroyed, so the headless app still exists when the
    // sound stops. One test has already stopped it by then, so a second Stop must do no harm.
    ~FfmpegPlayerTest() override { engine::Audio::Stop(); }

    int Count(VideoPlayerEvent e) const { return static_cast<int>(std::count(events.begin(), events.end(), e)); }
    bool Pump(const std::function<bool()>& done, double wall = 60) { return h.PumpUntil(done, wall); }
    // A negative frame time means no picture is up yet. An older picture may still count during a
    // seek, which is why the seek tests also wait for buffering to end.
    bool Shown() const { return player->shownFrameTime() >= 0; }

    testing_support::HeadlessApp h;
    engine::FfmpegVideoPlayer* player = nullptr;
    std::vector<VideoPlayerEvent> events;
    std::string errorText;
};

}  // namespace

TEST_F(FfmpegPlayerTest, PlaysTheSampleToItsEndWithPicturesOnTheSoundClock) {
    std::int64_t loud = 0;
    auto tap = engine::Audio::mixer().AddTap([&](std::span<const float> s, const engine::AudioFormat&) {
        // Adds one for each sample above the threshold, so silence leaves the count at zero.
        for (float v : s) loud += std::fabs(v) > 0.01f;
    });
    player->OpenMedia(Sample("course_854.mp4").string(), true);
    EXPECT_TRUE(player->isBuffering());
    ASSERT_TRUE(Pump([&] { return Count(VideoPlayerEvent::FirstFrameReady) == 1; })) << player->lastError();
    // The media was opened with playing switched on, so Started must come before the first picture
    // is reported.
    EXPECT_EQ(events.front(), VideoPlayerEvent::Started);
    EXPECT_TRUE(player->hasAudio());
    ASSERT_NE(player->texture(), nullptr);
    EXPECT_EQ(player->texture()->Width(), 854);
    EXPECT_EQ(player->texture()->Height(), 480);
    EXPECT_NEAR(player->duration(), 8.0, 0.1);
    EXPECT_NEAR(player->seekableRange().duration, player->duration(), 1e-9);
    for (int x : {0, 853}) {
        const auto edge = player->texture()->GetPixel(x, 100);
        EXPECT_GT(edge.r + edge.g + edge.b, 300) << "column " << x << " shows the backdrop, not black";
    }

    double worst = 0;
    int checked = 0;
    ASSERT_TRUE(Pump([&] {
        // The gap between picture and clock is measured only while playing and not buffering,
        // since the clock and the picture may rightly differ while frames are being fetched.
        if (player->isPlaying() && !player->isBuffering() && Shown()) {
            worst = std::max(worst, std::fabs(player->shownFrameTime() - player->time()));
            ++checked;
        }
        return player->isFinished();
    }));
    EXPECT_LE(worst, kFrame + 1e-6) << "pictures stay within one frame of the sound";
    // Guards the check above: with no measurements, worst would stay 0 and pass without proving
    // anything.
    EXPECT_GT(checked, 100);
    EXPECT_EQ(Count(VideoPlayerEvent::FinishedPlaying), 1);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_NEAR(player->time(), player->duration(), 1e-9);
    // The clock ends on the full duration, but the last picture starts about one frame earlier: 8
    // - 1/30 = 7.97.
    EXPECT_GT(player->shownFrameTime(), 7.9);
    // Half a second more at the end must not raise the finish event again.
    h.RunFor(0.5);
    EXPECT_EQ(Count(VideoPlayerEvent::FinishedPlaying), 1);
    engine::Audio::mixer().RemoveTap(tap);
    // Eight seconds of 48000 Hz stereo are 768000 samples, so this asks for one in sixteen to be
    // audible.
    EXPECT_GT(loud, 48000) << "the sound track reached the output";
}

TEST_F(FfmpegPlayerTest, WaitsAtItsStartSeeksExactlyAndPauses) {
    player->OpenMedia(Sample("course_1280.mp4").string(), false);
    ASSERT_TRUE(Pump([&] { return Shown() && !player->isBuffering(); }));
    EXPECT_FALSE(player->isPlaying());
    // Opened without playing, the player shows its first picture but raises no Started until Play
    // is called.
    EXPECT_EQ(Count(VideoPlayerEvent::Started), 0);
    EXPECT_EQ(Count(VideoPlayerEvent::FirstFrameReady), 1);
    EXPECT_NEAR(player->shownFrameTime(), 0, 1e-9);
    EXPECT_EQ(player->texture()->Width(), 1280);

    player->Seek(5.0);
    EXPECT_TRUE(player->isBuffering());
    ASSERT_TRUE(Pump([&] { return Shown() && !player->isBuffering(); }));
    // The picture is the one nearest to the target, so it may be half a frame, 1/60 s, away, while
    // the clock must stand exactly on 5.0.
    EXPECT_NEAR(player->shownFrameTime(), 5.0, kFrame / 2 + 1e-6);
    EXPECT_NEAR(player->time(), 5.0, 1e-9);
    EXPECT_EQ(Count(VideoPlayerEvent::FirstFrameReady), 1) << "once per media";

    player->Play();
    EXPECT_EQ(Count(VideoPlayerEvent::Started), 1);
    ASSERT_TRUE(Pump([&] { return player->time() >= 5.5; }));
    player->Pause();
    const double at = player->time();
    h.RunFor(1.0);
    EXPECT_NEAR(player->time(), at, 1e-9);
    EXPECT_FALSE(player->isPlaying());
    player->Play();
    EXPECT_EQ(Count(VideoPlayerEvent::Started), 2) << "a resume starts again";
}

TEST_F(FfmpegPlayerTest, ASeekAskedWhileOpeningIsAppliedOnceReady) {
    player->OpenMedia(Sample("course_854.mp4").string(), false);
    // Nothing is pumped between the two calls, so the media is still opening. The player has to
    // keep the target and start from it instead of from 0.
    player->Seek(3.0);
    ASSERT_TRUE(Pump([&] { return Shown() && !player->isBuffering(); }));
    EXPECT_NEAR(player->shownFrameTime(), 3.0, kFrame / 2 + 1e-6);
    EXPECT_NEAR(player->time(), 3.0, 1e-9);
}

TEST_F(FfmpegPlayerTest, LoopsWithoutFinishing) {
    player->loop = true;
    player->OpenMedia(Sample("course_854.mp4").string(), true);
    ASSERT_TRUE(Pump([&] { return Shown(); }));
    // Jumps to 0.4 s before the end of the 8 s file, so the loop comes round soon.
    player->Seek(7.6);
    bool nearEnd = false;
    ASSERT_TRUE(Pump([&] {
        // Remembers that the clock passed 7.8, so a small time counts only after the wrap. The
        // lower bound of 0.1 shows that the clock runs on after it and does not rest at 0.
        nearEnd = nearEnd || player->time() > 7.8;
        return nearEnd && player->time() < 0.5 && player->time() > 0.1;
    }));
    EXPECT_TRUE(player->isPlaying());
    EXPECT_EQ(Count(VideoPlayerEvent::FinishedPlaying), 0);
}

TEST_F(FfmpegPlayerTest, PlaysWithoutSoundOnTheUnscaledClock) {
    engine::Audio::Stop();
    player->OpenMedia(Sample("course.mp4").string(), true);  // the camera's file has no sound anyway
    ASSERT_TRUE(Pump([&] { return Shown(); }));
    EXPECT_FALSE(player->hasAudio());
    ASSERT_TRUE(Pump([&] { return player->time() >= 1.0; }));
    // The one frame limit that holds against the sound must hold without it too.
    EXPECT_NEAR(player->shownFrameTime(), player->time(), kFrame + 1e-6);
}

TEST_F(FfmpegPlayerTest, MissingDamagedAndNotFoundMediaRaiseTheError) {
    servers::BackendServer server;
    servers::RegisterCatalogueRoutes(server, {});
    std::string error;
    ASSERT_TRUE(server.Start(&error)) << error;
    const fs::path damaged = h.dataFolder() / "damaged.mp4";
    {
        // The inner block closes the stream, so the bytes are on disk before the player opens the
        // file. The name says mp4, but the content is just repeated letters.
        std::ofstream out(damaged, std::ios::binary);
        out << std::string(4096, 'x');
    }
    struct Case {
        std::string url;
        std::string shown;
    };
    const std::vector<Case> cases{
        {(h.dataFolder() / "missing.mp4").string(), "missing.mp4"},
        {damaged.string(), "damaged.mp4"},
        {server.BaseUrl() + "/media/courses/sample/none.mp4?token=secret", "none.mp4"},
    };
    for (const auto& c : cases) {
        // One player serves all the cases and its events pile up. Without clearing, the error of
        // the first case would satisfy the wait of the second at once.
        events.clear();
        errorText.clear();
        player->OpenMedia(c.url, true);
        ASSERT_TRUE(Pump([&] { return Count(VideoPlayerEvent::Error) == 1; })) << c.url;
        // The message must name the file so the user can tell which one failed; for the address
        // with a query, that is the part before the question mark.
        EXPECT_NE(errorText.find(c.shown), std::string::npos) << errorText;
        EXPECT_EQ(errorText.find("secret"), std::string::npos) << "no query in the error";
        // A failed open leaves the player empty and idle, so the next case can open its media
        // without closing anything first.
        EXPECT_FALSE(player->hasMedia());
        EXPECT_FALSE(player->isBuffering());
        EXPECT_EQ(Count(VideoPlayerEvent::FirstFrameReady), 0);
    }
}

TEST_F(FfmpegPlayerTest, PlaysFromTheStandInMediaRoute) {
    servers::BackendServer server;
    servers::RegisterCatalogueRoutes(server, {});
    std::string error;
    ASSERT_TRUE(server.Start(&error)) << error;
    player->OpenMedia(server.BaseUrl() + "/media/courses/sample/course_854.mp4", true);
    ASSERT_TRUE(Pump([&] { return Shown(); })) << player->lastError();
    EXPECT_TRUE(player->hasAudio());
    player->Seek(6.0);
    // The picture from before the seek can still be showing, so Shown alone could pass too early.
    ASSERT_TRUE(Pump([&] { return Shown() && !player->isBuffering(); }));
    EXPECT_NEAR(player->shownFrameTime(), 6.0, kFrame / 2 + 1e-6);
    // Closing takes effect within the call: media and texture are gone without another frame.
    player->CloseMedia();
    EXPECT_FALSE(player->hasMedia());
    EXPECT_EQ(player->texture(), nullptr);
}
