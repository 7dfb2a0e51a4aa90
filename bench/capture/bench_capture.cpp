// Capture over the sample course video: decoding alone, and the whole pose
// capture (camera source, frame loop, detector thread, answers to the event
// bus) with the replay detector, for the video's full length. Run on one core:
//   taskset -c 0 build/release-capture/bench/capture/bench_capture

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <vector>

#include "engine/camera/VideoFileImageSource.h"
#include "engine/camera/WebCamDevice.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Templates.h"
#include "pose/capture/PoseControlComponent.h"
#include "pose/capture/PoseTrackingSolution.h"
#include "pose/capture/PoseTrackingTemplate.h"
#include "pose/capture/WebCamSource.h"
#include "shell/OnCatchPoseEvent.h"
#include "support/HeadlessApp.h"

namespace fs = std::filesystem;

namespace {

// Built from a compile-time source directory, so the benchmark finds the video from any working
// directory.
fs::path Course() { return fs::path(MORVEXA_SOURCE_DIR) / "assets/courses/sample"; }

// Both values stay zero when the video can't be played, so callers must check `frames` before
// dividing by it.
struct DecodeFigures {
    int frames = 0;
    double seconds = 0;
};

// Decode and convert every picture of the video to RGBA once.
DecodeFigures DecodeWholeVideo() {
    engine::VideoFileImageSource source(Course() / "course.mp4");
    if (!source.Play({640, 480, 30})) return {};
    // Holds one 640 x 480 picture at 4 bytes a pixel, 1,228,800 bytes. It must match the size
    // asked for in `Play`, and it is reused so that allocation stays out of the timing.
    std::vector<std::uint8_t> rgba(640 * 480 * 4);
    DecodeFigures figures;
    // Starts after `Play`, so the figure leaves out opening the file.
    const auto start = std::chrono::steady_clock::now();
    while (source.DecodeNext()) {
        source.ReadFrame(rgba);
        ++figures.frames;
    }
    figures.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return figures;
}

void BM_DecodeSampleVideo(benchmark::State& state) {
    int frames = 0;
    double videoSeconds = 0;
    for (auto _ : state) {
        auto figures = DecodeWholeVideo();
        frames += figures.frames;
        // Counts 30 pictures as one second, the rate requested in DecodeWholeVideo: 300 frames
        // make 10 s of video.
        videoSeconds += figures.frames / 30.0;
    }
    state.counters["frames_per_s"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    state.counters["x_realtime"] = benchmark::Counter(videoSeconds, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodeSampleVideo)->Unit(benchmark::kMillisecond);

// The app with the sample video as its front camera and the replay detector;
// one frame per picture of the video, a pose request whenever one can be
// made, until the video ends.
void BM_CaptureWithReplay(benchmark::State& state) {
    engine::Log::SetConsoleLevel(engine::LogLevel::Error);
    const auto mode = static_cast<Morvexa::RunningMode>(state.range(0));
    // Measured once before the loop, as the share to subtract from the whole capture at the end.
    const double decodePerFrame = [] {
        auto f = DecodeWholeVideo();
        return f.frames > 0 ? f.seconds / f.frames : 0.0;
    }();
    int frames = 0;
    int answers = 0;
    double videoSeconds = 0;
    double wall = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Clears devices left by the previous iteration and shuts out real cameras, so the video
        // file is the only camera to pick.
        engine::WebCamDevices::Reset();
        engine::WebCamDevices::SetSystemDevicesEnabled(false);
        engine::WebCamDevices::Add(engine::WebCamDevices::VideoFile(Course() / "course.mp4", "Sample course"));
        Morvexa::PoseTrackingSetup setup;
        setup.runningMode = mode;
        setup.detector = Morvexa::ReplayDetectorFactory(Course() / "user_landmarks.json");
        // Registered anew in each iteration, because the cleanup at the end clears all templates.
        Morvexa::RegisterPoseTrackingTemplate(setup);
        auto h = std::make_unique<testing_support::HeadlessApp>();
        h->BootFramework();
        h->Step();
        int key = 0;
        int answered = 0;
        h->Event()->Subscribe(OnCatchPoseEvent::EventId(),
                              fw::EventHandler(&key, [&](const void*, fw::GameEventArgs&) { ++answered; }));
        auto* pose = engine::GameObject::Create("PoseControl")->AddComponent<Morvexa::PoseControlComponent>();
        h->Step();
        state.ResumeTiming();

        // A separate clock from the benchmark's own, because the last counter needs the elapsed
        // time as a plain number.
        const auto start = std::chrono::steady_clock::now();
        pose->Init(false);
        int steps = 0;
        // Steps up to 100 frames, about 3.3 s of app time, until a pose can be requested, and then
        // goes on either way. The source may be null, which the loop below checks.
        auto* source = [&]() -> Morvexa::WebCamSource* {
            for (int i = 0; i < 100 && !pose->CanGetPose(); ++i) h->Step(1.0f / 30);
            return static_cast<Morvexa::WebCamSource*>(pose->camScreenController());
        }();
        // Below any real timestamp, so a first picture at time 0 already counts as new.
        double last = -1;
        int stalled = 0;
        // Ten frames in a row without a later timestamp end the run, so a short wait for the next
        // picture does not. The step limit stops a video that never ends.
        while (source && stalled < 10 && steps < 100000) {
            const engine::FrameView frame = source->GetCurrentFrame();
            const double t = frame.Empty() ? 0 : frame.info.timestamp;
            // While the detector can't take a request, the frame passes without one, so there can
            // be fewer answers than frames.
            if (pose->CanGetPose()) pose->GetPose(static_cast<float>(t));
            h->Step(1.0f / 30);
            ++steps;
            stalled = t > last ? 0 : stalled + 1;  // the video ended when no new picture comes
            last = std::max(last, t);
        }
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        frames += steps;
        answers += answered;
        // Uses the last picture's timestamp rather than the step count, so the idle frames at the
        // end add no video time.
        videoSeconds += last;

        state.PauseTiming();
        // The app goes first, while `key` and `answered`, which its event handler refers to, are
        // still alive. Leaving it to the end of the scope would destroy those two before it.
        h.reset();
        engine::Templates::Clear();
        state.ResumeTiming();
    }
    state.counters["frames_per_s"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    state.counters["x_realtime"] = benchmark::Counter(videoSeconds, benchmark::Counter::kIsRate);
    state.counters["answers_per_frame"] = frames > 0 ? static_cast<double>(answers) / frames : 0;
    state.counters["decode_us_per_frame"] = decodePerFrame * 1e6;
    // Average wall time per frame less decoding alone: 5 ms a frame with 3 ms of decoding gives
    // 2000. It covers the frame loop, the detector and the event delivery.
    state.counters["outside_decoder_us_per_frame"] = frames > 0 ? (wall / frames - decodePerFrame) * 1e6 : 0;
}
// The iteration count is fixed because one iteration plays the whole video. The two arguments
// reach the benchmark as `state.range(0)` and are cast back to the running mode.
BENCHMARK(BM_CaptureWithReplay)
    ->Arg(static_cast<int>(Morvexa::RunningMode::Async))
    ->Arg(static_cast<int>(Morvexa::RunningMode::Sync))
    ->ArgName("mode")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
