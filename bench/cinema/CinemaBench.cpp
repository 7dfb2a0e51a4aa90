// The AR coach workout's frame while the coach video plays over a 1280 x 720
// camera picture: keying one picture of the coach video, and the whole
// frame (the page's update, the keying of a new picture, the software
// render of the 1280 x 720 screen).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "backend/api/HttpRequest.h"
#include "backend/api/MorvexaWebAPIBase.h"
#include "engine/audio/AudioOutput.h"
#include "engine/canvas/Screen.h"
#include "engine/core/GameObject.h"
#include "engine/core/Templates.h"
#include "engine/popup/PopupKit.h"
#include "engine/render/Offscreen.h"
#include "engine/video/FfmpegVideoPlayer.h"
#include "framework/Framework.h"
#include "platform/http/FakeHttpClient.h"
#include "pose/pointer/PoseAccess.h"
#include "shell/GameEntry.h"
#include "shell/MorvexaConfig.h"
#include "shell/MorvexaUIComponent.h"
#include "shell/UIFormAssetNames.h"
#include "shell/UIStack.h"
#include "support/ApiAddresses.h"
#include "support/HeadlessApp.h"
#include "support/shell/ShellBoot.h"
#include "training/cinema/ARCoachPages.h"
#include "training/video/VideoManager.h"

namespace {

// A null or blank MORVEXA_ASSETS falls back to the source tree's assets folder, whose path is
// joined at compile time from two adjacent literals. The null test has to stay ahead of the
// *assets read, because getenv returns null for an unset variable.
std::filesystem::path Sample(const char* file) {
    const char* assets = std::getenv("MORVEXA_ASSETS");
    return std::filesystem::path(assets && *assets ? assets : MORVEXA_SOURCE_DIR "/assets") / "courses/sample" / file;
}

// A 1280 x 720 picture like the keyed coach video: the key colour with the
// encoder's noise, and a figure-sized block of other colours.
engine::TexturePtr CoachPicture() {
    auto t = std::make_shared<engine::Texture>(1280, 720, "coach");
    auto& px = t->MutablePixels();
    for (int y = 0; y < 720; ++y)
        for (int x = 0; x < 1280; ++x) {
            // Rows follow one another at 4 bytes a pixel, so the pixel at x = 10, y = 2 starts at
            // (2 * 1280 + 10) * 4 = byte 10280.
            std::uint8_t* p = &px[(static_cast<std::size_t>(y) * 1280 + x) * 4];
            // The bounds are exclusive: the block spans columns 521 to 759 and rows 81 to 659,
            // which is 239 x 579 pixels.
            const bool figure = x > 520 && x < 760 && y > 80 && y < 660;
            // The noise is computed from the coordinates instead of drawn at random, so every run
            // keys the same picture. Outside the block the three channels stay within 0 to 11, 239
            // to 248 and 0 to 8; x = 100, y = 50 gives 6, 248, 6.
            p[0] = figure ? 237 : static_cast<std::uint8_t>((x * 7 + y) % 12);
            p[1] = figure ? 194 : static_cast<std::uint8_t>(248 - (x + y * 3) % 10);
            p[2] = figure ? 158 : static_cast<std::uint8_t>((x + y) % 9);
            p[3] = 255;
        }
    return t;
}

// The key table and the source picture are made before the loop, which leaves KeyPicture as the
// measured work. The target also lives outside the loop, so each pass writes into the same texture
// object.
void BM_KeyOneCoachPicture(benchmark::State& state) {
    const ChromaKey key;
    const auto table = MakeKeyTable(key);
    const auto source = CoachPicture();
    engine::Texture target;
    for (auto _ : state) {
        KeyPicture(*source, table, key, target);
        benchmark::DoNotOptimize(target.Pixels().data());
    }
}

void BM_ARWorkoutFrame(benchmark::State& state) {
    engine::Screen::Reset();
    engine::Screen::SetResolution(1280, 720);
    testing_support::HeadlessApp h;
    engine::Audio::Start(h.app(), {true, engine::AudioFormat{48000, engine::SpeakerMode::Stereo}});
    RegisterCinemaTemplates();
    testing_support::BootShellUI(h);
    auto* videoGo = engine::GameObject::Create("Video");
    videoGo->AddComponent<engine::FfmpegVideoPlayer>();
    auto* video = videoGo->AddComponent<VideoManager>();
    h.Step();
    GameEntry::Video = video;
    video->set_loop(true);  // the 8 s sample plays on for as long as the run takes

    auto addresses = testing_support::PointApiAt(h.dataFolder() / "addr.json", "http://127.0.0.1:9");
    auto fake = std::make_shared<platform::FakeHttpClient>(h.app().Queue());
    const std::string file = Sample("course_key_1280.mp4").string();
    // Every request gets this one reply, whatever it asks for, and the video address in it is the
    // local sample's path. The lambda holds the path by reference, so the string has to outlive
    // the last answer.
    fake->SetAutoAnswer([&](const platform::HttpClientRequest&) -> std::optional<platform::HttpOutcome> {
        return platform::HttpOutcome::Reply(200, R"({"code":0,"msg":"ok","data":{"url1280":")" + file + R"("}})");
    });
    HttpRequest::SetClient(fake);
    auto camera = std::make_shared<engine::Texture>(1280, 720, "camera");
    // The cast keeps the low byte of i * 31, which gives a varied picture that is the same on each
    // run: byte 9 becomes 279 - 256 = 23.
    for (std::size_t i = 0; i < camera->Pixels().size(); ++i) camera->MutablePixels()[i] = static_cast<std::uint8_t>(i * 31);
    PoseAccess::InitOverride = [](bool) {};
    PoseAccess::CloseCameraOverride = [] {};
    // The texture is captured by reference, so this override must be reset before the local camera
    // pointer goes out of scope; ResetOverrides below does that.
    PoseAccess::CameraTextureOverride = [&] { return camera; };

    D09_1_Data placed;
    placed.offsetPosition = {300, -100, 0};
    placed.scale = 1.5f;
    GameEntry::UIStack->PushAndOpen(UIFormAssetNames::View_D09_2, placed);
    auto* form = dynamic_cast<D09_2_Form*>(GameEntry::UIStack->CurrentPanel());
    // The null test comes first, so the wait never touches a missing form. Waiting for more than 3
    // keyed pictures puts the video's start-up outside the measured frames.
    if (!form || !h.PumpUntil([&] { return form->VideoImage->keyedFrames() > 3; }, 30)) {
        state.SkipWithError("the coach video did not play");
        return;
    }
    engine::OffscreenRenderer renderer(1280, 720);
    double worst = 0;
    std::vector<double> times;
    // Pictures keyed while waiting are subtracted at the end, so keyed_frames covers the measured
    // loop alone.
    const auto keyedBefore = form->VideoImage->keyedFrames();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        h.Step();
        renderer.Render(engine::Color::Black());
        benchmark::DoNotOptimize(renderer.ReadPixels());
        // The clock is read before the sample is stored, which keeps the bookkeeping out of the
        // interval.
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        worst = std::max(worst, ms);
        times.push_back(ms);
        state.SetIterationTime(ms / 1000);
    }
    state.counters["worst_ms"] = worst;
    std::sort(times.begin(), times.end());
    // After sorting, 300 samples give index 300 * 99 / 100 = 297, so two samples rank above the
    // reported one. The empty test guards the indexing.
    if (!times.empty()) state.counters["p99_ms"] = times[times.size() * 99 / 100];
    state.counters["over_16.7ms"] =
        static_cast<double>(std::count_if(times.begin(), times.end(), [](double t) { return t > 16.7; }));
    state.counters["keyed_frames"] = static_cast<double>(form->VideoImage->keyedFrames() - keyedBefore);
    PoseAccess::ResetOverrides();
    HttpRequest::SetClient(nullptr);
    MorvexaWebAPIBase::SetAddresses(nullptr);
    GameEntry::ClearAll();
    GameEntry::Video = nullptr;
    engine::Templates::Clear();
    engine::PopupKit::Clear();
    engine::Audio::Stop();
}

}  // namespace

BENCHMARK(BM_KeyOneCoachPicture)->Unit(benchmark::kMillisecond);
// With manual time the library reports what SetIterationTime was given. The fixed count also fixes
// how many samples the percentile rests on.
BENCHMARK(BM_ARWorkoutFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(300);

BENCHMARK_MAIN();
