/*
 * Checks playback position, looping and spectrum of AudioSource, and the decoding done by
 * AudioClip::Load. The source tests play generated sines through the null output, which advances
 * only as the App is stepped, so positions can be compared with exact times. The clip tests write
 * real WAV and Ogg files to the temp directory, load them and compare name, format, length and
 * level. The Ogg file is encoded here through FFmpeg, and its test is skipped where that cannot be
 * done.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioOutput.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/App.h"
#include "engine/core/GameObject.h"

using namespace engine;

namespace {
// Shared by the output and the generated clips, and the format that files are decoded to.
constexpr AudioFormat kFormat{48000, SpeakerMode::Stereo};

// Per channel: a sine of `hz` and `amplitude` from `from` seconds on.
struct Tone {
    double hz = 0;
    float amplitude = 0;
    double from = 0;
};

// Builds an interleaved stereo clip: frame i has its left sample at 2i and its right at 2i + 1.
// Samples before a tone's start keep the vector's zeros. The sine's phase counts from the start of
// the clip, not from that moment.
std::shared_ptr<AudioClip> Sines(double seconds, Tone left, Tone right) {
    const auto frames = static_cast<std::size_t>(seconds * kFormat.sampleRate);
    std::vector<float> v(frames * 2);
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / kFormat.sampleRate;
        const Tone tones[2] = {left, right};
        for (int c = 0; c < 2; ++c)
            if (t >= tones[c].from)
                v[i * 2 + static_cast<std::size_t>(c)] =
                    tones[c].amplitude * static_cast<float>(std::sin(2 * std::numbers::pi * tones[c].hz * t));
    }
    return std::make_shared<AudioClip>("sines", kFormat, std::move(v));
}

// The app on the null output and virtual clock, with one source.
struct AudioSourceFixture : ::testing::Test {
    App app;
    AudioSource* source = nullptr;
    void SetUp() override {
        Audio::Start(app, Audio::Options{true, kFormat});
        // Must come before any timed run: without it the first step would only start the clock,
        // and every position would be one step short.
        app.Step(0.01f);  // the output's clock starts with the first frame
        source = GameObject::Create("Speaker")->AddComponent<AudioSource>();
    }
    // Runs before the members are destroyed, so audio ends while the App it was started with still
    // exists.
    void TearDown() override { Audio::Stop(); }
};

// Index of the largest bin, the lowest one on a tie.
int Peak(const std::vector<float>& bins) {
    return static_cast<int>(std::max_element(bins.begin(), bins.end()) - bins.begin());
}
}  // namespace

using AudioSourceTest = AudioSourceFixture;

TEST_F(AudioSourceTest, AClipPlayedToItsEndStopsThereAndTheNextPlayStartsOver) {
    source->SetClip(Sines(0.5, {440, 0.5f}, {440, 0.5f}));
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(source->time(), 0);
    source->Play();
    app.RunFor(0.3, 0.01f);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_NEAR(source->time(), 0.3, 1e-3);
    // 0.7 s in all against a 0.5 s clip, so the end is passed in this run.
    app.RunFor(0.4, 0.01f);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_DOUBLE_EQ(source->time(), 0.5);
    app.RunFor(0.2, 0.01f);
    EXPECT_DOUBLE_EQ(source->time(), 0.5);  // stays at the end

    source->Play();
    EXPECT_TRUE(source->isPlaying());
    // Read before any step: Play itself must have moved the position from the end back to 0.
    EXPECT_NEAR(source->time(), 0, 1e-9);
    app.RunFor(0.1, 0.01f);
    EXPECT_NEAR(source->time(), 0.1, 1e-3);
}

TEST_F(AudioSourceTest, TimeSetAndReadWhilePlayingPausedStoppedAndLooping) {
    source->SetClip(Sines(0.5, {440, 0.5f}, {440, 0.5f}));
    source->Play();
    app.RunFor(0.1, 0.01f);
    // The new time is readable at once, without waiting for the next step, and playback goes on
    // from it: 0.25 + 0.1 = 0.35.
    source->SetTime(0.25);
    EXPECT_NEAR(source->time(), 0.25, 1e-9);
    app.RunFor(0.1, 0.01f);
    EXPECT_NEAR(source->time(), 0.35, 1e-3);

    source->Pause();
    app.RunFor(0.2, 0.01f);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_NEAR(source->time(), 0.35, 1e-3);
    source->SetTime(0.1);  // a paused source stays paused at the new time
    app.RunFor(0.1, 0.01f);
    EXPECT_NEAR(source->time(), 0.1, 1e-9);
    source->Play();  // resumes
    app.RunFor(0.1, 0.01f);
    EXPECT_NEAR(source->time(), 0.2, 1e-3);

    source->Stop();
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(source->time(), 0);
    source->SetTime(0.4);  // a stopped source starts there next
    EXPECT_NEAR(source->time(), 0.4, 1e-9);
    source->Play();
    app.RunFor(0.05, 0.01f);
    EXPECT_NEAR(source->time(), 0.45, 1e-3);
    source->SetTime(9);  // clamped to the clip: at the end, so it stops
    app.RunFor(0.02, 0.01f);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_DOUBLE_EQ(source->time(), 0.5);
    // Clamped at the lower end too; the loop below therefore starts from 0.
    source->SetTime(-1);
    EXPECT_EQ(source->time(), 0);

    source->SetLoop(true);
    source->Play();
    // 1.2 s is two rounds of 0.5 s plus 0.2 s.
    app.RunFor(1.2, 0.01f);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_NEAR(source->time(), 0.2, 1e-3);
    app.RunFor(10.0, 0.05f);  // well past what was queued ahead at the start
    EXPECT_TRUE(source->isPlaying());
    EXPECT_NEAR(source->time(), std::fmod(11.2, 0.5), 1e-3);
    source->SetLoop(false);  // finishes this round, then stops
    // The round was at 0.2 s, so 0.3 s remain; 0.5 s is enough to reach the end and stop there
    // rather than wrap.
    app.RunFor(0.5, 0.01f);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_DOUBLE_EQ(source->time(), 0.5);
}

TEST_F(AudioSourceTest, TimeRunsOnSmoothlyBetweenDeviceBlocksButNotPastThem) {
    double now = 100;
    // Captured by reference, so each change to now is seen at the next read. The start value of
    // 100 is arbitrary; only differences count.
    source->SetSmoothingClock([&] { return now; });
    source->SetClip(Sines(1.0, {440, 0.5f}, {440, 0.5f}));
    source->Play();
    app.RunFor(0.2, 0.01f);
    const double atBlock = source->time();
    EXPECT_NEAR(atBlock, 0.2, 1e-3);
    now += 0.01;  // no block taken meanwhile: the clock runs on
    EXPECT_NEAR(source->time(), atBlock + 0.01, 1e-9);
    now += 1;  // a stalled device: at most a few blocks ahead
    // However far the clock runs, the reading may lead the last block by 0.05 s at most.
    EXPECT_NEAR(source->time(), atBlock + 0.05, 1e-9);
    // The device is now at 0.22 s, behind the 0.25 s already reported, so the reading has to hold
    // instead of dropping back.
    app.RunFor(0.02, 0.01f);  // the device catches up: never backwards
    EXPECT_GE(source->time(), atBlock + 0.05);
    // Pausing ends the smoothing: the position falls back from 0.25 to the 0.22 s the device
    // really played, and the clock no longer moves it.
    source->Pause();
    now += 1;
    EXPECT_NEAR(source->time(), atBlock + 0.02, 1e-3);  // paused: the device's own position
}

// 48 kHz over 1024 samples: bin k is k * 46.875 Hz.
TEST_F(AudioSourceTest, SpectrumShowsEachChannelsSinesAtThePlayPositionTimesVolume) {
    // Width of one bin in Hz. Tones at whole multiples of it, here 3000 and 6000 Hz, peak in a
    // single bin, which lets the test expect exact indices and levels.
    const double bin = 48000.0 / 1024;
    // Left: silent for 0.2 s, then bin 64 at 0.5. Right: bin 128 at 0.8 throughout.
    source->SetClip(Sines(1.0, {64 * bin, 0.5f, 0.2}, {128 * bin, 0.8f, 0}));
    EXPECT_EQ(source->GetSpectrumData(512, 0, FFTWindow::Blackman), std::vector<float>(512, 0.0f));  // stopped
    source->SetVolume(0.5f);
    source->Play();
    // At 0.1 s the left tone has not begun, so its spectrum is silent although the right channel
    // sounds: channels must not mix.
    app.RunFor(0.1, 0.01f);
    const auto silent = source->GetSpectrumData(512, 0, FFTWindow::Blackman);
    ASSERT_EQ(silent.size(), 512u);
    EXPECT_LT(*std::max_element(silent.begin(), silent.end()), 1e-6f);

    // Now at 0.3 s. The 1024 samples last about 21 ms, so they lie wholly inside the left tone.
    app.RunFor(0.2, 0.01f);
    struct Case {
        int channel;
        FFTWindow window;
        int peak;
        float magnitude;
    };
    // The expected height is amplitude times volume: 0.5 * 0.5 = 0.25 on the left, 0.8 * 0.5 = 0.4
    // on the right. It is the same for each window, so the window's own gain must be divided out.
    for (const Case& c : {Case{0, FFTWindow::Blackman, 64, 0.25f}, Case{1, FFTWindow::Blackman, 128, 0.4f},
                          Case{0, FFTWindow::Hanning, 64, 0.25f}, Case{1, FFTWindow::Rectangular, 128, 0.4f}}) {
        SCOPED_TRACE(testing::Message() << "channel " << c.channel << " window " << static_cast<int>(c.window));
        const auto bins = source->GetSpectrumData(512, c.channel, c.window);
        ASSERT_EQ(bins.size(), 512u);
        EXPECT_EQ(Peak(bins), c.peak);
        EXPECT_NEAR(bins[static_cast<std::size_t>(c.peak)], c.magnitude, 1e-3);
        // The Blackman window leaks into at most its three neighbours each side.
        if (c.window != FFTWindow::Blackman) continue;
        for (int k = 0; k < 512; ++k) {
            if (std::abs(k - c.peak) > 3) {
                EXPECT_LT(bins[static_cast<std::size_t>(k)], 1e-3f) << k;
            }
        }
    }

    // Requests that cannot be met give an empty vector, unlike the zeros of a stopped source: 500
    // is not a power of two, and stereo has only channels 0 and 1.
    EXPECT_TRUE(source->GetSpectrumData(500, 0, FFTWindow::Blackman).empty());
    EXPECT_TRUE(source->GetSpectrumData(512, 2, FFTWindow::Blackman).empty());
    // Takes effect in the spectrum at once, with no step in between.
    source->SetVolume(0);
    const auto muted = source->GetSpectrumData(512, 1, FFTWindow::Blackman);
    EXPECT_EQ(*std::max_element(muted.begin(), muted.end()), 0.0f);
}

namespace {
// A 16-bit mono PCM WAV of a 1 kHz sine at 0.5.
void WriteWav(const std::filesystem::path& path, int rate, double seconds) {
    const auto frames = static_cast<std::uint32_t>(seconds * rate);
    std::ofstream out(path, std::ios::binary);
    // Writes the bytes in host order. WAV fields are little-endian, so this needs a little-endian
    // machine.
    auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the format chunk and 8
    // for the data header make 36, plus 2 bytes per frame.
    u32(36 + frames * 2);
    out.write("WAVEfmt ", 8);
    // Format chunk: 16 bytes long, PCM, one channel, then the sample rate, bytes per second, bytes
    // per frame and bits per sample. A change of channels or width must be carried through the
    // last three and the data size.
    u32(16);
    u16(1);
    u16(1);
    u32(static_cast<std::uint32_t>(rate));
    u32(static_cast<std::uint32_t>(rate) * 2);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(frames * 2);
    // 16384 is half of the 16-bit range, hence 0.5. The value goes through a signed type first,
    // because converting a negative double straight to unsigned is undefined.
    for (std::uint32_t i = 0; i < frames; ++i)
        u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(
            16384 * std::sin(2 * std::numbers::pi * 1000 * i / rate))));
}
}  // namespace

TEST(AudioClipTest, LoadDecodesWholeToTheMixersFormatAndIsNamedAfterTheFile) {
    // The process id keeps test runs going on side by side out of each other's files.
    const auto dir = std::filesystem::temp_directory_path() / ("morvexa_clip_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // 44.1 kHz mono on purpose: loading to 48 kHz stereo has to resample and to spread the
    // channel.
    WriteWav(dir / "tone.wav", 44100, 0.5);
    std::string error;
    auto clip = AudioClip::Load((dir / "tone.wav").string(), kFormat, &error);
    ASSERT_TRUE(clip) << error;
    EXPECT_EQ(clip->name(), "tone");
    EXPECT_EQ(clip->format(), kFormat);
    EXPECT_NEAR(clip->length(), 0.5, 0.005);
    float peak = 0;
    // samples() counts frames, so index i * 2 is the left sample and the next one the right.
    for (std::int64_t i = 0; i < clip->samples(); ++i) {
        const auto at = static_cast<std::size_t>(i * 2);
        EXPECT_EQ(clip->data()[at], clip->data()[at + 1]);  // mono onto both channels
        peak = std::max(peak, std::abs(clip->data()[at]));
    }
    EXPECT_NEAR(peak, 0.5f, 0.02f);

    // A failed load returns null and names the file in the error, both for a missing file and for
    // one that is no sound.
    EXPECT_FALSE(AudioClip::Load((dir / "missing.ogg").string(), kFormat, &error));
    EXPECT_NE(error.find("missing.ogg"), std::string::npos);
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // Load opens the file.
    std::ofstream(dir / "junk.ogg") << "not a sound";
    EXPECT_FALSE(AudioClip::Load((dir / "junk.ogg").string(), kFormat, &error));
    std::filesystem::remove_all(dir);
}

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

namespace {
// Writes `seconds` of a 440 Hz stereo sine at 0.5 as Ogg Vorbis at 44.1 kHz
// through FFmpeg's Vorbis encoder, so the decoder is tried on the format the
// game sounds ship in. False when this FFmpeg has no Vorbis encoder.
bool WriteOgg(const std::string& path, double seconds) {
    const AVCodec* codec = avcodec_find_encoder_by_name("libvorbis");
    if (!codec) return false;
    AVFormatContext* fmt = nullptr;
    if (avformat_alloc_output_context2(&fmt, nullptr, "ogg", path.c_str()) < 0) return false;
    AVStream* stream = avformat_new_stream(fmt, nullptr);
    AVCodecContext* enc = avcodec_alloc_context3(codec);
    enc->sample_rate = 44100;
    // Planar float: each channel has its own plane, which is why the fill loop below writes
    // frame->data[c] separately.
    enc->sample_fmt = AV_SAMPLE_FMT_FLTP;
    av_channel_layout_default(&enc->ch_layout, 2);
    enc->bit_rate = 128000;
    // One tick per sample, so a frame's pts is simply the index of its first sample.
    enc->time_base = AVRational{1, 44100};
    // The order matters: opening the encoder fills in the parameters and headers that are copied
    // to the stream, and the container header is written from those. The chain stops at the first
    // failure.
    bool ok = avcodec_open2(enc, codec, nullptr) >= 0 && avcodec_parameters_from_context(stream->codecpar, enc) >= 0 &&
              avio_open(&fmt->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 && avformat_write_header(fmt, nullptr) >= 0;
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    // One frame in may give no packet or several, so this reads until the encoder has none left.
    // Times are converted because the muxer may have picked another time base for the stream.
    auto drain = [&] {
        while (avcodec_receive_packet(enc, packet) >= 0) {
            av_packet_rescale_ts(packet, enc->time_base, stream->time_base);
            packet->stream_index = stream->index;
            av_interleaved_write_frame(fmt, packet);
        }
    };
    const auto total = static_cast<std::int64_t>(seconds * 44100);
    for (std::int64_t at = 0; ok && at < total; at += enc->frame_size) {
        // The last frame is cut to what remains, so the file holds exactly the requested number of
        // samples.
        frame->nb_samples = static_cast<int>(std::min<std::int64_t>(enc->frame_size, total - at));
        frame->format = enc->sample_fmt;
        av_channel_layout_copy(&frame->ch_layout, &enc->ch_layout);
        frame->pts = at;
        // Allocates from the sample count, format and layout, so those must be set first.
        ok = av_frame_get_buffer(frame, 0) >= 0;
        for (int c = 0; ok && c < 2; ++c) {
            auto* plane = reinterpret_cast<float*>(frame->data[c]);
            for (int i = 0; i < frame->nb_samples; ++i)
                plane[i] = 0.5f * static_cast<float>(std::sin(2 * std::numbers::pi * 440 * static_cast<double>(at + i) / 44100));
        }
        ok = ok && avcodec_send_frame(enc, frame) >= 0;
        // Drops this round's buffer; the encoder keeps its own reference if it still needs the
        // data.
        av_frame_unref(frame);
        drain();
    }
    // A null frame tells the encoder that the input is over, so it gives up the packets it held
    // back. They must be written before the trailer.
    avcodec_send_frame(enc, nullptr);
    drain();
    if (ok) ok = av_write_trailer(fmt) >= 0;
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&enc);
    // Closed before the context is freed, since the handle lives inside it. The stream is owned by
    // the context and goes with it.
    avio_closep(&fmt->pb);
    avformat_free_context(fmt);
    return ok;
}
}  // namespace

TEST(AudioClipTest, DecodesOggVorbis) {
    const auto path = (std::filesystem::temp_directory_path() / ("morvexa_jump_" + std::to_string(::getpid()) + ".ogg")).string();
    if (!WriteOgg(path, 1.0)) GTEST_SKIP() << "no Vorbis encoder in this FFmpeg";
    std::string error;
    auto clip = AudioClip::Load(path, kFormat, &error);
    // Removed before the checks, so a failing one leaves no file behind.
    std::filesystem::remove(path);
    ASSERT_TRUE(clip) << error;
    EXPECT_EQ(clip->name(), "morvexa_jump_" + std::to_string(::getpid()));
    EXPECT_NEAR(clip->length(), 1.0, 0.01);
    // Lossy, but the tone survives: its level in the middle of the clip.
    float peak = 0;
    // At 48 kHz these frames run from 0.50 to 0.55 s, which is 22 periods of 440 Hz: enough to
    // meet the crest, and away from both ends of the clip. Only the left channel is read.
    for (std::int64_t i = 24000; i < 26400; ++i) peak = std::max(peak, std::abs(clip->data()[static_cast<std::size_t>(i * 2)]));
    EXPECT_NEAR(peak, 0.5f, 0.03f);
}
