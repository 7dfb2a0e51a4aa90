/*
 * Checks the mixer, its streams and taps, and the two outputs that pull from it. Samples are
 * pushed into a stream, a mix call or an output takes them out, and the played and queued counts
 * show how far it got. The null output is driven by App steps, so its counts are exact. The SDL
 * output runs on a device thread, so its test polls until the samples have gone through or a
 * deadline passes.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioOutput.h"
#include "engine/core/App.h"
#include "engine/core/GameObject.h"

using namespace engine;

namespace {
// Rises with each interleaved sample and starts again after 1000, so a lost, repeated or swapped
// sample shows up when compared by index. The peak stays below scale.
std::vector<float> Ramp(int frames, int channels, float scale) {
    std::vector<float> v(static_cast<std::size_t>(frames * channels));
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = scale * static_cast<float>(i % 1000) / 1000.0f;
    return v;
}
}  // namespace

TEST(AudioMixerTest, SumsStreamsClampsSkipsPausedAndFeedsTaps) {
    AudioMixer mixer(AudioFormat{8000, SpeakerMode::Stereo});
    auto a = mixer.CreateStream();
    auto b = mixer.CreateStream();
    auto paused = mixer.CreateStream();
    a->Push(std::vector<float>(8, 0.25f));   // 4 frames
    b->Push(std::vector<float>(4, 0.9f));    // 2 frames: clamps where both play
    paused->Push(std::vector<float>(8, 0.5f));
    paused->SetPaused(true);
    std::vector<float> tapped;
    auto tap = mixer.AddTap([&](std::span<const float> s, const AudioFormat& f) {
        EXPECT_EQ(f.channels(), 2);
        tapped.assign(s.begin(), s.end());
    });
    // Filled with 7 so that leftovers would show: Mix has to overwrite the whole buffer, the
    // silent tail included.
    std::vector<float> out(12, 7.0f);
    mixer.Mix(out.data(), 6);
    // Frames 0 and 1: 0.25 + 0.9 = 1.15, clamped to 1. Frames 2 and 3: only a is left, 0.25.
    // Frames 4 and 5: both have run dry, so silence.
    const std::vector<float> want{1, 1, 1, 1, 0.25f, 0.25f, 0.25f, 0.25f, 0, 0, 0, 0};
    EXPECT_EQ(out, want);
    EXPECT_EQ(tapped, want);
    EXPECT_EQ(a->PlayedFrames(), 4);
    EXPECT_EQ(b->PlayedFrames(), 2);
    EXPECT_EQ(paused->PlayedFrames(), 0);
    EXPECT_EQ(paused->QueuedFrames(), 4);
    // Counts frames put out, including those in which no stream had anything to play.
    EXPECT_EQ(mixer.MixedFrames(), 6);

    mixer.RemoveTap(tap);
    b.reset();  // a dropped stream leaves the mix
    // This mix is all silence, so a tap still attached would have replaced tapped with zeros. The
    // two streams left are a, though dry, and the paused one.
    mixer.Mix(out.data(), 6);
    EXPECT_EQ(mixer.StreamCount(), 2u);
    EXPECT_EQ(tapped, want);
}

TEST(AudioMixerTest, APartialFramePushedIsDroppedAndClearResetsThePosition) {
    AudioStream s(AudioFormat{8000, SpeakerMode::Stereo});
    // Five samples are two stereo frames and one left over, which is dropped.
    s.Push(std::vector<float>(5, 0.1f));
    EXPECT_EQ(s.QueuedFrames(), 2);
    std::vector<float> out(4, 0);
    EXPECT_EQ(s.MixInto(out.data(), 2), 2);
    EXPECT_EQ(s.PlayedFrames(), 2);
    s.Push(std::vector<float>(4, 0.1f));
    // Both counts go to 0: the two frames waiting and the two already played.
    s.Clear();
    EXPECT_EQ(s.QueuedFrames(), 0);
    EXPECT_EQ(s.PlayedFrames(), 0);
}

TEST(NullAudioOutputTest, FollowsTheUnscaledClockAndDrainsStreamsAtTheOutputRate) {
    App app;
    app.SetTimeScale(0.5f);  // scaled time must not matter
    Audio::Start(app, Audio::Options{true, AudioFormat{48000, SpeakerMode::Mono}});
    ASSERT_TRUE(Audio::running());
    EXPECT_EQ(Audio::output()->name(), "null");
    EXPECT_EQ(Audio::outputSampleRate(), 48000);
    EXPECT_EQ(Audio::speakerMode(), SpeakerMode::Mono);
    auto stream = Audio::mixer().CreateStream();
    stream->Push(std::vector<float>(48000, 0.1f));  // one second
    app.Step(0.1f);  // the clock starts with the first frame
    // 0.5 s at 48 kHz is 24000 frames; following scaled time would give 12000. The step before
    // only started the clock, so the position is 0.5, not 0.6.
    app.RunFor(0.5, 0.1f);
    EXPECT_NEAR(Audio::output()->position(), 0.5, 1e-6);
    EXPECT_EQ(stream->PlayedFrames(), 24000);
    app.RunFor(1.0, 0.1f);
    EXPECT_EQ(stream->PlayedFrames(), 48000);  // ran dry: the position stands
    EXPECT_NEAR(Audio::output()->position(), 1.5, 1e-6);
    Audio::Stop();
    EXPECT_FALSE(Audio::running());
}

TEST(AudioListenerTest, TapsSeeTheMixAndGoWithTheListener) {
    App app;
    Audio::Start(app, Audio::Options{true, AudioFormat{1000, SpeakerMode::Stereo}});
    auto* listener = GameObject::Create("Main Camera")->AddComponent<AudioListener>();
    app.Step(0.01f);
    EXPECT_EQ(AudioListener::main(), listener);
    auto stream = Audio::mixer().CreateStream();
    // 200 samples are 100 stereo frames, or 0.1 s at this low rate, so the 0.2 s run plays them
    // out.
    stream->Push(std::vector<float>(200, 0.5f));
    std::size_t heard = 0;
    listener->AddTap([&](std::span<const float> s, const AudioFormat&) {
        // Counts only samples that are exactly 0.5, so the silence after the stream runs dry adds
        // nothing.
        for (float v : s) heard += v == 0.5f;
    });
    app.RunFor(0.2, 0.01f);
    EXPECT_EQ(heard, 200u);
    // The tap must go with its listener: the second push is still mixed, but the count stays at
    // 200.
    GameObject::DestroyImmediate(listener->gameObject());
    app.RunFor(0.1, 0.01f);
    stream->Push(std::vector<float>(200, 0.5f));
    app.RunFor(0.2, 0.01f);
    EXPECT_EQ(heard, 200u);
    Audio::Stop();
}

// SDL's disk driver writes what the device is given to a file, so the SDL
// path runs without a sound card; where it is missing the dummy driver at
// least shows the callback pulling the mix.
TEST(SdlAudioOutputTest, WritesTheMixThroughSdl) {
    const auto file = std::filesystem::temp_directory_path() /
                      ("morvexa_sdl_audio_" + std::to_string(::getpid()) + ".raw");
    // An old file of the same name must not be taken for this run's output.
    std::filesystem::remove(file);
    // The driver is chosen when the device is opened, so the variables have to be set before Open.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "1", 1);
    AudioMixer mixer(AudioFormat{48000, SpeakerMode::Stereo});
    const auto ramp = Ramp(4800, 2, 0.8f);
    auto stream = mixer.CreateStream();
    // Queued before the device opens, so the file begins with the ramp and not with blocks of
    // silence.
    stream->Push(ramp);
    std::string error;
    auto out = SdlAudioOutput::Open(mixer, &error);
    bool disk = out != nullptr;
    if (!out) {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        out = SdlAudioOutput::Open(mixer, &error);
    }
    ASSERT_NE(out, nullptr) << error;
    // Bounds the wait, so a device that never pulls fails the checks below instead of hanging the
    // run.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The device thread counts its block after mixing it: wait for both.
    while ((stream->PlayedFrames() < 4800 || out->position() <= 0.09) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(stream->PlayedFrames(), 4800);
    // 4800 frames are 0.1 s at 48 kHz; the bound sits slightly below that.
    EXPECT_GT(out->position(), 0.09);
    // Closes the device before the file is read back, so nothing is still writing to it.
    out.reset();
    unsetenv("SDL_AUDIODRIVER");
    if (!disk) GTEST_SKIP() << "SDL has no disk driver here; the dummy one pulled the mix";
    std::ifstream in(file, std::ios::binary);
    std::vector<float> written(ramp.size());
    in.read(reinterpret_cast<char*>(written.data()), static_cast<std::streamsize>(written.size() * sizeof(float)));
    // The file may be longer, as the device goes on writing silence; only its start, as long as
    // the ramp, is read and compared.
    ASSERT_EQ(in.gcount(), static_cast<std::streamsize>(written.size() * sizeof(float)));
    for (std::size_t i = 0; i < ramp.size(); ++i) ASSERT_FLOAT_EQ(written[i], ramp[i]) << "sample " << i;
    std::filesystem::remove(file);
}
