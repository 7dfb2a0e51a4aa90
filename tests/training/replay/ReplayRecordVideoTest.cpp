/*
 * Records real clips from the replay camera view and decodes them again to check their length,
 * picture and sound. The fixture starts audio, builds the view with a still picture in it and
 * plays a tone. A test then starts a recording for a ReplayResults object, or lets Morvexa::Replay
 * do so, steps virtual time with Run and stops. The path left in that object goes to Probe, which
 * needs a finished file. Further tests cover idle calls, pauses, a folder that cannot be used, a
 * recorder destroyed while recording, and mirroring.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioOutput.h"
#include "engine/canvas/Canvas.h"
#include "engine/render/CameraTargets.h"
#include "engine/camera/FfmpegDecoder.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/media/Texture.h"
#include "pose/overlay/ReplayCameraComponent.h"
#include "pose/workout/Replay.h"
#include "pose/workout/WorkoutFixtures.h"
#include "shell/GameEntry.h"
#include "support/HeadlessApp.h"
#include "training/replay/ReplayCameraView.h"
#include "training/replay/ReplayRecordVideo.h"

namespace fs = std::filesystem;
using Morvexa::ReplayResults;

namespace {

struct ClipInfo {
    int width = 0;
    int height = 0;
    double frameRate = 0;
    double videoSeconds = 0;
    // A negative time means that no frame has been decoded yet; Probe also uses it to spot the
    // first one.
    double firstFrame = -1;
    int frames = 0;
    AVCodecID audioCodec = AV_CODEC_ID_NONE;
    int sampleRate = 0;
    int channels = 0;
    double audioSeconds = 0;
    engine::Rgba8 centre;
};

// Reads the file twice: the decoder gives the pictures, then libavformat opens it again for the
// facts about the sound. Fields that cannot be filled keep their defaults, which the tests' checks
// then reject.
ClipInfo Probe(const fs::path& file) {
    ClipInfo info;
    engine::FfmpegDecoder decoder;
    std::string error;
    EXPECT_TRUE(decoder.Open(file.string(), {}, &error)) << error;
    info.width = decoder.Width();
    info.height = decoder.Height();
    info.frameRate = decoder.FrameRate();
    auto frame = engine::MakeAvFrame();
    double last = 0;
    // Walks through every frame, so the count and length come from the pictures themselves, not
    // from what the file header claims.
    while (decoder.Next(*frame) == 0) {
        const double t = decoder.FrameTime(*frame);
        if (info.firstFrame < 0) {
            info.firstFrame = t;
            std::vector<std::uint8_t> rgba(static_cast<std::size_t>(info.width) * info.height * 4);
            engine::RgbaScaler scaler;
            scaler.Scale(*frame, info.width, info.height, rgba.data(), info.width * 4);
            // The middle pixel at four bytes each: in a 1280 by 720 clip this is (360 * 1280 +
            // 640) * 4 = 1845760.
            const std::size_t at = (static_cast<std::size_t>(info.height / 2) * info.width + info.width / 2) * 4;
            info.centre = {rgba[at], rgba[at + 1], rgba[at + 2], rgba[at + 3]};
        }
        last = t;
        ++info.frames;
    }
    // A frame's time is when it starts, so the last one's own length is added. Thirty frames at 30
    // per second end at 29/30 + 1/30 = 1 s. The lower bound of 1 avoids dividing by a zero rate.
    info.videoSeconds = last + 1.0 / std::max(1.0, info.frameRate);
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, file.string().c_str(), nullptr, nullptr) == 0) {
        avformat_find_stream_info(format, nullptr);
        const int a = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
        // A negative result means there is no sound stream; the codec then stays AV_CODEC_ID_NONE.
        if (a >= 0) {
            const AVStream* s = format->streams[a];
            info.audioCodec = s->codecpar->codec_id;
            info.sampleRate = s->codecpar->sample_rate;
            info.channels = s->codecpar->ch_layout.nb_channels;
            // The duration counts units of the stream's time base, so 48000 units of 1/48000 s
            // make one second. An unknown duration is a negative number in FFmpeg and becomes 0
            // here.
            info.audioSeconds = s->duration > 0 ? static_cast<double>(s->duration) * av_q2d(s->time_base) : 0;
        }
        avformat_close_input(&format);
    }
    return info;
}

engine::TexturePtr SampleCameraPicture() {
    const char* assets = std::getenv("MORVEXA_ASSETS");
    // The environment variable wins only if it is set and not empty; otherwise the source tree's
    // own assets are used.
    const fs::path file = fs::path(assets && *assets ? assets : MORVEXA_SOURCE_DIR "/assets") / "courses/sample/course.mp4";
    engine::FfmpegDecoder decoder;
    std::string error;
    auto frame = engine::MakeAvFrame();
    // A missing or unreadable video marks the test as failed but still returns a small texture, so
    // the fixture's constructor can finish.
    if (!decoder.Open(file.string(), {}, &error) || decoder.Next(*frame) != 0) {
        ADD_FAILURE() << error;
        return std::make_shared<engine::Texture>(4, 4);
    }
    auto picture = std::make_shared<engine::Texture>(decoder.Width(), decoder.Height(), "camera");
    engine::RgbaScaler scaler;
    scaler.Scale(*frame, picture->Width(), picture->Height(), picture->MutablePixels().data(), picture->Width() * 4);
    return picture;
}

class ReplayRecordTest : public ::testing::Test {
protected:
    ReplayRecordTest() {
        // Audio must run before the tone's stream is taken from its mixer further down.
        engine::Audio::Start(h.app(), {true, engine::AudioFormat{48000, engine::SpeakerMode::Stereo}});
        engine::GameObject::Create("Main Camera")->AddComponent<engine::AudioListener>();
        auto* viewObject = engine::GameObject::Create("Replay Camera");
        view = viewObject->AddComponent<ReplayCameraComponent>();
        BuildReplayCameraView(*view);
        // The camera picture: the first picture of the sample course's camera
        // video, as the live camera would show it.
        picture = SampleCameraPicture();
        view->_cameraImg->set_texture(picture);
        GameEntry::ReplayCamera = view;
        recorder = engine::GameObject::Create("Replay Record")->AddComponent<ReplayRecordVideo>();
        // A tone in the mix: the sound the clip must carry.
        tone = engine::Audio::mixer().CreateStream();
        // Twenty seconds of interleaved stereo at 48000 samples per second, well over the 4.1 s
        // that the longest test runs, so the tone does not end inside a clip.
        std::vector<float> samples(48000 * 2 * 20);
        for (std::size_t i = 0; i < samples.size() / 2; ++i)
            samples[2 * i] = samples[2 * i + 1] = 0.3f * static_cast<float>(std::sin(i * 2 * 3.14159265 * 440 / 48000));
        tone->Push(samples);
        h.Step();
    }
    // This body runs before the members are destroyed, so audio stops while the app it was started
    // with still exists.
    ~ReplayRecordTest() override {
        GameEntry::ReplayCamera = nullptr;
        engine::Audio::Stop();
    }

    // Steps the loop for `seconds` of (virtual) time; before each frame the
    // encoder catches up, so no picture is dropped however busy the machine.
    void Run(double seconds) {
        // The small margin absorbs rounding in the summed frame times, which could otherwise add
        // one frame too many.
        const double end = h.app().time().unscaledTime + seconds - 1e-6;
        while (h.app().time().unscaledTime < end) {
            h.PumpUntil([&] { return recorder->pendingFrames() < 4; }, 30, 0);
            h.Step();
        }
    }

    // Declared first and so destroyed last, after the tone and the picture.
    testing_support::HeadlessApp h;
    ReplayCameraComponent* view = nullptr;
    ReplayRecordVideo* recorder = nullptr;
    engine::TexturePtr picture;
    std::shared_ptr<engine::AudioStream> tone;
};

}  // namespace

TEST_F(ReplayRecordTest, EveryReplayUnitGetsAClipOfItsLengthFromTimeZero) {
    auto* replay = engine::GameObject::Create("page")->AddComponent<Morvexa::Replay>();
    replay->ReplayRecord = recorder;
    // Two units, from 0.5 to 1.5 s and from 2.0 to 3.5 s, which gives the expected lengths 1.0 and
    // 1.5 below.
    replay->Init(Morvexa::test::ModelBuilder().Replay(0.5f, 1.5f, 0.5f, 1.5f).Replay(2.0f, 3.5f, 2.0f, 3.5f).Build());
    EXPECT_FALSE(view->gameObject()->activeSelf()) << "the view shows only while a clip is written";
    // Each pose is 0.1 s later than the one before and is followed by 0.1 s of recording, so
    // workout time and clip time advance together. The last pose, at 4.0 s, lies past the end of
    // the second unit.
    for (int tenth = 0; tenth <= 40; ++tenth) {
        replay->WritePhotoSSI(Morvexa::test::PoseAt(static_cast<float>(tenth) / 10.0f));
        // At 0.7 s the first unit is under way, so its clip is being written.
        if (tenth == 7) {
            EXPECT_TRUE(view->gameObject()->activeSelf());
        }
        Run(0.1);
    }
    replay->FinishAtVideoEnd();
    EXPECT_FALSE(recorder->recording());
    ASSERT_EQ(replay->detectionReplayResults().size(), 2u);
    const double lengths[] = {1.0, 1.5};
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const std::string path = replay->detectionReplayResults()[i]->RecordVideoPath;
        ASSERT_FALSE(path.empty());
        EXPECT_EQ(fs::path(path).parent_path(), ReplayRecordVideo::ClipFolder());
        auto clip = Probe(path);
        EXPECT_EQ(clip.width, 1280);
        EXPECT_EQ(clip.height, 720);
        EXPECT_NEAR(clip.frameRate, 30, 0.01);
        EXPECT_NEAR(clip.firstFrame, 0, 1e-6) << "every clip starts at 0";
        // The tolerance is a little wider than the 0.1 s between two poses.
        EXPECT_NEAR(clip.videoSeconds, lengths[i], 0.15);
        // At least 80 percent of the full frame count: more than 24 of 30 for the first clip and
        // 36 of 45 for the second.
        EXPECT_GT(clip.frames, lengths[i] * 30 * 0.8);
        EXPECT_EQ(clip.audioCodec, AV_CODEC_ID_AAC);
        EXPECT_EQ(clip.sampleRate, engine::Audio::outputSampleRate());
        EXPECT_EQ(clip.channels, 2);
        EXPECT_NEAR(clip.audioSeconds, lengths[i], 0.15);
        // The camera picture fills the view: its centre is the clip's centre.
        const auto want = picture->GetPixel(picture->Width() / 2, picture->Height() / 2);
        // Encoding and colour conversion shift the values a little, so each channel may differ by
        // up to 16 levels.
        EXPECT_NEAR(clip.centre.r, want.r, 16) << "the replay view's picture";
        EXPECT_NEAR(clip.centre.g, want.g, 16);
        EXPECT_NEAR(clip.centre.b, want.b, 16);
    }
    // With a shared name, the second clip would overwrite the first.
    EXPECT_NE(replay->detectionReplayResults()[0]->RecordVideoPath, replay->detectionReplayResults()[1]->RecordVideoPath);
}

TEST_F(ReplayRecordTest, IdleCallsDoNothingAndABusyStartIsDropped) {
    recorder->StopRecording();
    recorder->PuaseRecord();
    recorder->ResumeRecord();
    EXPECT_FALSE(recorder->recording());
    EXPECT_EQ(recorder->queued(), 0u);

    auto first = std::make_shared<ReplayResults>();
    auto second = std::make_shared<ReplayResults>();
    recorder->StartRecording(*first);
    recorder->StartRecording(*second);
    // The second start is dropped, not kept waiting, so its results never get a path.
    EXPECT_EQ(recorder->queued(), 1u);
    recorder->ResumeRecord();  // not paused: no second pair of inputs
    Run(1.0);
    recorder->StopRecording();
    EXPECT_FALSE(first->RecordVideoPath.empty());
    EXPECT_TRUE(second->RecordVideoPath.empty());
    auto clip = Probe(first->RecordVideoPath);
    EXPECT_NEAR(clip.audioSeconds, 1.0, 0.15) << "one sound input, not two";
}

TEST_F(ReplayRecordTest, PausedTimeIsLeftOutOfTheClip) {
    auto results = std::make_shared<ReplayResults>();
    recorder->StartRecording(*results);
    Run(1.0);
    recorder->PuaseRecord();
    EXPECT_TRUE(recorder->paused());
    Run(1.0);
    recorder->ResumeRecord();
    EXPECT_FALSE(recorder->paused());
    Run(1.0);
    recorder->StopRecording();
    ASSERT_FALSE(results->RecordVideoPath.empty());
    auto clip = Probe(results->RecordVideoPath);
    // Three seconds ran, one of them paused. Picture and sound are checked separately, because a
    // pause left in only one of them would put the two out of step.
    EXPECT_NEAR(clip.videoSeconds, 2.0, 0.15);
    EXPECT_NEAR(clip.audioSeconds, 2.0, 0.15);
}

TEST_F(ReplayRecordTest, AClipThatCannotBeWrittenGetsNoPathAndLeavesNoFile) {
    // A plain file stands where the clip folder should be, so neither the folder nor a clip inside
    // it can be created.
    const fs::path blocked = h.dataFolder() / "blocked";
    std::ofstream(blocked) << "a file where the folder should be";
    recorder->folder = blocked;
    std::vector<std::string> lines;
    int sink = engine::Log::AddSink([&](const engine::LogLine& l) { lines.push_back(l.text); });
    auto results = std::make_shared<ReplayResults>();
    // Starts with an old path to show that a failed recording clears it and does not leave it
    // pointing at another clip.
    results->RecordVideoPath = "stale";
    recorder->StartRecording(*results);
    Run(0.5);
    recorder->StopRecording();
    // The sink writes to a local vector, so it is removed before that vector goes out of scope.
    engine::Log::RemoveSink(sink);
    EXPECT_TRUE(results->RecordVideoPath.empty());
    EXPECT_FALSE(recorder->recording());
    EXPECT_TRUE(fs::is_regular_file(blocked));
    EXPECT_FALSE(lines.empty());
}

TEST_F(ReplayRecordTest, ARecorderDestroyedMidClipRemovesTheFile) {
    auto results = std::make_shared<ReplayResults>();
    recorder->StartRecording(*results);
    Run(0.5);
    // The path is copied now because the recorder no longer exists when the file is looked for
    // again.
    const fs::path file = recorder->currentFile();
    EXPECT_TRUE(fs::exists(file));
    // Destroys the object at once, so the clean-up is done before the next line. The recorder
    // pointer is dead from here on, and Run, which uses it, must not be called again.
    engine::GameObject::DestroyImmediate(recorder->gameObject());
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(results->RecordVideoPath.empty());
}

TEST_F(ReplayRecordTest, TheViewShowsTheUserMirroredLikeTheSkeletons) {
    // Red on the camera's left, blue on its right.
    auto halves = std::make_shared<engine::Texture>(64, 48);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            halves->SetPixel(x, y, x < 32 ? engine::Rgba8{220, 30, 30, 255} : engine::Rgba8{30, 30, 220, 255});
    view->_cameraImg->set_texture(halves);
    // Outside a recording the view is inactive, so it is switched on by hand, and the canvas is
    // laid out before the camera draws it.
    view->gameObject()->SetActive(true);
    engine::Canvas::ForceUpdateCanvases();
    engine::CameraTargets::Render(*view->GetCamera());
    const auto& target = view->GetCamera()->targetTexture;
    ASSERT_TRUE(target);
    // A point well inside the left half: drawn unmirrored it would be red at 220, mirrored it is
    // blue.
    const auto left = target->GetPixel(100, 360);
    EXPECT_GT(left.b, 150) << "the camera's right side shows at the left, as in a mirror";
    EXPECT_LT(left.r, 100);
}
