// The course player and the replay clip recorder: decoding and conversion
// per 1280 x 720 picture, the main thread's cost of showing a picture, the
// drift of pictures against the sound over a minute of playing at a 60 Hz
// loop, and for recording the main thread's cost per recorded picture, the
// encoder's speed and the wait of StopRecording for a 10 s clip. Run on one
// core for the decode and encode figures:
//   taskset -c 0 build/release/bench/video/bench_video

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioOutput.h"
#include "engine/camera/FfmpegDecoder.h"
#include "engine/camera/VideoEncoderWorker.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/media/Texture.h"
#include "engine/render/CameraTargets.h"
#include "engine/video/FfmpegVideoPlayer.h"
#include "pose/overlay/ReplayCameraComponent.h"
#include "pose/workout/Replay.h"
#include "shell/GameEntry.h"
#include "support/HeadlessApp.h"
#include "training/replay/ReplayCameraView.h"
#include "training/replay/ReplayRecordVideo.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

fs::path Sample(const char* file) { return fs::path(MORVEXA_SOURCE_DIR) / "assets/courses/sample" / file; }

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// Decode and convert every picture of the 1280 x 720 sample to RGBA.
void BM_DecodeAndConvert720p(benchmark::State& state) {
    std::vector<std::uint8_t> rgba(1280 * 720 * 4);
    std::int64_t frames = 0;
    double busy = 0;
    for (auto _ : state) {
        engine::FfmpegDecoder decoder;
        std::string error;
        if (!decoder.Open(Sample("course_1280.mp4").string(), {}, &error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        engine::RgbaScaler scaler;
        auto frame = engine::MakeAvFrame();
        const auto start = Clock::now();
        while (decoder.Next(*frame) == 0) {
            scaler.Scale(*frame, 1280, 720, rgba.data(), 1280 * 4);
            ++frames;
        }
        busy += Seconds(start);
    }
    state.counters["ms_per_frame"] = busy * 1000 / std::max<std::int64_t>(1, frames);
    state.counters["x_realtime"] = (frames / 30.0) / std::max(1e-9, busy);
}
BENCHMARK(BM_DecodeAndConvert720p)->Unit(benchmark::kMillisecond)->Iterations(3);

struct PlayerRig {
    PlayerRig() {
        engine::Log::SetConsoleLevel(engine::LogLevel::Error);
        engine::Audio::Start(h.app(), {true, engine::AudioFormat{48000, engine::SpeakerMode::Stereo}});
        player = engine::GameObject::Create("Video")->AddComponent<engine::FfmpegVideoPlayer>();
        h.Step();
    }
    ~PlayerRig() { engine::Audio::Stop(); }
    testing_support::HeadlessApp h;
    engine::FfmpegVideoPlayer* player = nullptr;
};

// The main thread's part of showing a 1280 x 720 picture: a frame of a
// scene holding only the player, in which the player hands a decoded
// picture to its texture.
void BM_PresentFrame720p(benchmark::State& state) {
    PlayerRig rig;
    rig.player->OpenMedia(Sample("course_1280.mp4").string(), true);
    double worst = 0, total = 0;
    int shown = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (rig.player->isFinished()) {
            rig.player->Seek(0);
            rig.player->Play();
        }
        // Off the clock: wait, without moving time, until pictures are decoded.
        rig.h.PumpUntil([&] { return !rig.player->isBuffering(); }, 5, 0);
        const double before = rig.player->shownFrameTime();
        state.ResumeTiming();
        const auto start = Clock::now();
        rig.h.Step(1.0f / 30);
        const double spent = Seconds(start);
        state.PauseTiming();
        if (rig.player->shownFrameTime() != before) {
            worst = std::max(worst, spent);
            total += spent;
            ++shown;
        }
        state.ResumeTiming();
    }
    state.counters["ms_per_present"] = total * 1000 / std::max(1, shown);
    state.counters["worst_ms"] = worst * 1000;
    state.counters["presents"] = shown;
}
BENCHMARK(BM_PresentFrame720p)->Unit(benchmark::kMicrosecond)->Iterations(200);

// A minute of the looping sample at a 60 Hz loop on the virtual clock with
// the null sound output: the largest distance between the picture shown and
// the sound's clock, whenever the player is not waiting for its decoder.
void BM_AvDrift60s(benchmark::State& state) {
    for (auto _ : state) {
        PlayerRig rig;
        rig.player->loop = true;
        rig.player->OpenMedia(Sample("course_854.mp4").string(), true);
        rig.h.PumpUntil([&] { return rig.player->shownFrameTime() >= 0; }, 30, 0);
        double worst = 0, played = 0, last = rig.player->time();
        const auto wallStart = Clock::now();
        while (played < 60 && Seconds(wallStart) < 600) {
            rig.h.Step(1.0f / 60);
            const double t = rig.player->time();
            if (rig.player->isBuffering()) continue;
            played += t >= last ? t - last : t + rig.player->duration() - last;
            last = t;
            const double drift = std::fabs(rig.player->shownFrameTime() - t);
            if (drift < 1) worst = std::max(worst, drift);  // a loop's wrap is not drift
        }
        state.counters["played_s"] = played;
        state.counters["max_drift_ms"] = worst * 1000;
    }
}
BENCHMARK(BM_AvDrift60s)->Unit(benchmark::kSecond)->Iterations(1);

struct RecorderRig {
    RecorderRig() {
        engine::Log::SetConsoleLevel(engine::LogLevel::Error);
        engine::Audio::Start(h.app(), {true, engine::AudioFormat{48000, engine::SpeakerMode::Stereo}});
        engine::GameObject::Create("Main Camera")->AddComponent<engine::AudioListener>();
        view = engine::GameObject::Create("Replay Camera")->AddComponent<ReplayCameraComponent>();
        BuildReplayCameraView(*view);
        auto picture = std::make_shared<engine::Texture>(640, 480);
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                picture->SetPixel(x, y, {static_cast<std::uint8_t>(x / 3), static_cast<std::uint8_t>(y / 2), 90, 255});
        view->_cameraImg->set_texture(picture);
        GameEntry::ReplayCamera = view;
        recorder = engine::GameObject::Create("Replay Record")->AddComponent<ReplayRecordVideo>();
        h.Step();
    }
    ~RecorderRig() {
        GameEntry::ReplayCamera = nullptr;
        engine::Audio::Stop();
    }
    testing_support::HeadlessApp h;
    ReplayCameraComponent* view = nullptr;
    ReplayRecordVideo* recorder = nullptr;
};

// Recording at a 60 Hz loop: the main thread's cost per recorded picture
// (drawing the replay view into its texture, the copy for the encoder) and
// the wait of StopRecording at the end of a 10 s clip.
void BM_RecordTenSecondClip(benchmark::State& state) {
    for (auto _ : state) {
        RecorderRig rig;
        auto results = std::make_shared<Morvexa::ReplayResults>();
        rig.recorder->StartRecording(*results);
        double frameTime = 0, worstFrame = 0;
        int steps = 0;
        while (rig.h.app().time().unscaledTime < 10.05) {
            const auto start = Clock::now();
            rig.h.Step(1.0f / 60);
            const double spent = Seconds(start);
            frameTime += spent;
            worstFrame = std::max(worstFrame, spent);
            ++steps;
            // Real time passes as it would at 60 Hz, so the encoder keeps up as it would.
            const double rest = 1.0 / 60 - spent;
            if (rest > 0) std::this_thread::sleep_for(std::chrono::duration<double>(rest));
        }
        const auto stop = Clock::now();
        rig.recorder->StopRecording();
        state.counters["stop_ms"] = Seconds(stop) * 1000;
        // Two app frames per recorded picture at 60 Hz and 30 fps.
        state.counters["main_ms_per_recorded_frame"] = frameTime * 1000 / std::max(1, steps) * 2;
        state.counters["worst_frame_ms"] = worstFrame * 1000;
        state.counters["has_clip"] = results->RecordVideoPath.empty() ? 0 : 1;
    }
}
BENCHMARK(BM_RecordTenSecondClip)->Unit(benchmark::kSecond)->Iterations(1);

// Drawing the replay view into its 1280 x 720 target once (the largest
// part of the main thread's recording cost).
void BM_RenderReplayTarget(benchmark::State& state) {
    RecorderRig rig;
    rig.view->StartReplay();
    rig.h.Step();
    auto* camera = rig.view->GetCamera();
    for (auto _ : state) engine::CameraTargets::Render(*camera);
}
BENCHMARK(BM_RenderReplayTarget)->Unit(benchmark::kMillisecond);

// The same without the camera picture: what the rest of the view costs.
void BM_RenderReplayTargetWithoutPicture(benchmark::State& state) {
    RecorderRig rig;
    rig.view->StartReplay();
    rig.view->_cameraImg->set_enabled(false);
    rig.h.Step();
    auto* camera = rig.view->GetCamera();
    for (auto _ : state) engine::CameraTargets::Render(*camera);
}
BENCHMARK(BM_RenderReplayTargetWithoutPicture)->Unit(benchmark::kMillisecond);

// The encoder alone: 10 s of 1280 x 720 pictures and sound as fast as it
// takes them, against the clip's length.
void BM_EncoderSpeed(benchmark::State& state) {
    const fs::path file = fs::temp_directory_path() / "morvexa_bench_encoder.mp4";
    std::vector<std::uint8_t> picture(1280 * 720 * 4);
    std::vector<float> sound(48000 / 30 * 2);
    for (auto _ : state) {
        engine::VideoEncoderWorker worker;
        engine::VideoFileWriter::Options o;
        o.width = 1280;
        o.height = 720;
        o.frameRate = 30;
        o.bitRate = ReplayRecordVideo::kVideoBitRate;
        o.keyFrameInterval = 2;
        o.preset = "veryfast";
        o.audioChannels = 2;
        o.audioSampleRate = 48000;
        std::string error;
        if (!worker.Open(file, o, &error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        const auto start = Clock::now();
        for (int i = 0; i < 300; ++i) {
            for (std::size_t p = 0; p < picture.size(); p += 4) picture[p] = static_cast<std::uint8_t>(i + p / 5120);
            while (worker.FramesWritten() + static_cast<std::int64_t>(engine::VideoEncoderWorker::kMaxQueuedFrames) - 2 <= i)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            worker.PushFrame(picture, i / 30.0);
            worker.PushAudio(sound.data(), sound.size());
        }
        worker.Finish();
        const double spent = Seconds(start);
        state.counters["x_realtime"] = 10.0 / spent;
        state.counters["dropped"] = static_cast<double>(worker.FramesDropped());
    }
    fs::remove(file);
}
BENCHMARK(BM_EncoderSpeed)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
