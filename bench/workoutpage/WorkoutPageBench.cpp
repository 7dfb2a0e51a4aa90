// The motion workout page's frames while the sample course plays through
// the real player, with the camera-less set-up of the app (the sample
// camera video, the replay detector) and the real clip recorder, at a 60 Hz
// loop on a 1280 x 720 screen. Reported per frame, mean and worst:
//   page_*   the page's own work: the frame's updates (pose round trip,
//            scoring, overlays, the player's and camera's pictures) and
//            the canvas layout, without the drawing of the clip's pictures;
//   frame_*  the whole frame: that, the clip's pictures (the replay view
//            drawn into its 1280 x 720 target, 30 a second) and the
//            software render of the screen;
//   steady_worst_ms  the worst whole frame after the first second;
//   clip_draw_mean_ms  one drawing of the replay view for the clip;
//   unit_start_worst_ms, unit_end_worst_ms  the whole frames in which a
//            replay unit began (its clip's encoder opens) or ended (the
//            clip stop waits for the finished file).
// Measure in the Release tree only.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "backend/api/HttpRequest.h"
#include "backend/api/MorvexaWebAPIBase.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioOutput.h"
#include "engine/camera/WebCamDevice.h"
#include "engine/canvas/Canvas.h"
#include "engine/canvas/Screen.h"
#include "engine/core/Log.h"
#include "engine/core/Templates.h"
#include "engine/io/DataFolder.h"
#include "engine/popup/PopupKit.h"
#include "engine/render/Offscreen.h"
#include "engine/video/FfmpegVideoPlayer.h"
#include "framework/DataNodeComponent.h"
#include "platform/http/FakeHttpClient.h"
#include "pose/capture/PoseControlComponent.h"
#include "pose/capture/PoseTrackingTemplate.h"
#include "pose/capture/WebCamSource.h"
#include "pose/overlay/ReplayCameraComponent.h"
#include "shell/DataNodeVariables.h"
#include "shell/GameEntry.h"
#include "shell/MorvexaConfig.h"
#include "shell/UIFormAssetNames.h"
#include "shell/UIStack.h"
#include "support/ApiAddresses.h"
#include "support/HeadlessApp.h"
#include "support/PageFramework.h"
#include "training/replay/ReplayCameraView.h"
#include "training/replay/ReplayRecordVideo.h"
#include "training/video/VideoManager.h"
#include "training/workout/D03_Form.h"
#include "training/workout/WorkoutTemplates.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

fs::path Sample(const char* file) { return fs::path(MORVEXA_SOURCE_DIR) / "assets/courses/sample" / file; }

double Ms(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

std::string ReadText(const fs::path& file) {
    std::FILE* f = std::fopen(file.c_str(), "rb");
    std::string text;
    if (!f) return text;
    char buffer[65536];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
    std::fclose(f);
    return text;
}

struct Figures {
    double sum = 0, worst = 0, worstAt = 0;
    int count = 0;
    void Add(double ms, double videoTime = 0) {
        sum += ms;
        if (ms > worst) worstAt = videoTime;
        worst = std::max(worst, ms);
        ++count;
    }
    double mean() const { return count ? sum / count : 0; }
};

void BM_WorkoutPageFrames(benchmark::State& state) {
    engine::Log::SetConsoleLevel(engine::LogLevel::Error);
    for (auto _ : state) {
        engine::Screen::Reset();
        engine::Screen::SetResolution(1280, 720);
        engine::WebCamDevices::Reset();
        engine::WebCamDevices::SetSystemDevicesEnabled(false);
        engine::WebCamDevices::Add(engine::WebCamDevices::VideoFile(Sample("course.mp4"), "Recorded workout"));
        Morvexa::WebCamSource::ResetPermission();
        testing_support::HeadlessApp h;
        engine::TempDataFolder folder;
        engine::Audio::Start(h.app(), {true, engine::AudioFormat{48000, engine::SpeakerMode::Stereo}});
        auto addresses = testing_support::PointApiAt(folder.File("server_address.json"), "http://127.0.0.1:1");
        Morvexa::PoseTrackingSetup setup;
        setup.runningMode = Morvexa::RunningMode::Sync;
        setup.detector = Morvexa::ReplayDetectorFactory(Sample("user_landmarks.json"));
        Morvexa::RegisterPoseTrackingTemplate(setup);
        UIStack::RegisterPopupTemplates();
        RegisterWorkoutTemplates();
        engine::Templates::Register(UIFormAssetNames::View_D06, [](engine::GameObject& root) {
            root.AddComponent<UIViewForm>();
        });
        testing_support::BuildPageFramework();
        engine::GameObject::Create("Listener")->AddComponent<engine::AudioListener>();
        auto* videoObject = engine::GameObject::Create("Video");
        videoObject->AddComponent<engine::FfmpegVideoPlayer>();
        auto* video = videoObject->AddComponent<VideoManager>();
        auto* pose = engine::GameObject::Create("Pose Control")->AddComponent<Morvexa::PoseControlComponent>();
        auto* view = engine::GameObject::Create("Replay Camera")->AddComponent<ReplayCameraComponent>();
        BuildReplayCameraView(*view);
        const std::size_t hooksBefore = h.app().endOfFrameHooks.size();
        auto* recorder = engine::GameObject::Create("Replay Record")->AddComponent<ReplayRecordVideo>();
        // The recorder installs the drawing of camera targets: time it apart.
        double clipDrawMs = 0;
        if (h.app().endOfFrameHooks.size() == hooksBefore + 1) {
            auto& hook = h.app().endOfFrameHooks.back();
            hook = [draw = std::move(hook), &clipDrawMs] {
                const auto start = Clock::now();
                draw();
                clipDrawMs += Ms(start, Clock::now());
            };
        }
        recorder->folder = folder.File("clips");
        h.Step();
        GameEntry::PublishAll();
        GameEntry::Video = video;
        GameEntry::PoseControl = pose;
        GameEntry::ReplayCamera = view;
        GameEntry::UI->AddUIGroup(MorvexaConfig::UIGroupName);

        // The sample course's scoring model and its 1280 x 720 video.
        const std::string model = ReadText(Sample("detect_redis.json"));
        const std::string urls = nlohmann::json{{"url1280", Sample("course_1280.mp4").string()}}.dump();
        auto fake = std::make_shared<platform::FakeHttpClient>(h.app().Queue());
        fake->SetAutoAnswer([&](const platform::HttpClientRequest& r) -> std::optional<platform::HttpOutcome> {
            // The model comes as it is; every other reply in its envelope.
            if (r.url.find("getSSIModel") != std::string::npos) return platform::HttpOutcome::Reply(200, model);
            return platform::HttpOutcome::Reply(200, std::string(R"({"code":0,"msg":"ok","data":)") + urls + "}");
        });
        HttpRequest::SetClient(fake);
        backend::CourseDetailsInfo course;
        course.courseInfo.uuid = "course-sample";
        backend::TMorvexaVideo sample;
        sample.uuid = "video-sample";
        sample.videoName = "Sample Moves";
        sample.calorie = "5";
        sample.videoType = "0123";
        course.videoList = {sample};
        GameEntry::DataNode->SetData(DataNoteConfig::CurrentCourseDetailsInfo, fw::MakeVar<VarCourseDetailsInfo>(course));
        GameEntry::DataNode->SetData(DataNoteConfig::CurrentCourseDetailsInfoVideoIndex, fw::MakeVar<fw::VarInt32>(0));

        auto* stack = GameEntry::UIStack.Get();
        stack->PushAndOpen(UIFormAssetNames::View_D03);
        auto* form = dynamic_cast<D03_Form*>(stack->CurrentPanel());
        engine::OffscreenRenderer renderer(1280, 720);
        // Until the video plays (outside the figures).
        for (int i = 0; i < 600 && !video->isPlaying(); ++i) h.Step(1.0f / 60);
        if (!form || !video->isPlaying()) {
            state.SkipWithError("the sample course did not start");
            break;
        }

        // `steady`: the whole frames after the first second of playing
        // (the first frames fill the glyph and texture caches).
        Figures page, frame, steady, clipDraw, unitStart, unitEnd;
        int clips = 0;
        for (int i = 0; i < 60 * 30 && stack->CurrentPanel() == form; ++i) {
            const std::size_t finished = form->ReplayComp->detectionReplayResults().size();
            const Morvexa::ReplayResults* unit = form->ReplayComp->currentReplayResults();
            clipDrawMs = 0;
            const auto t0 = Clock::now();
            h.Step(1.0f / 60);
            engine::Canvas::ForceUpdateCanvases();
            const auto t1 = Clock::now();
            renderer.Render(engine::Color::Black());
            const auto t2 = Clock::now();
            // A replay unit ended in this frame (the next may have begun in it too).
            if (stack->CurrentPanel() != form) break;
            if (form->ReplayComp->detectionReplayResults().size() > finished) {
                unitEnd.Add(Ms(t0, t2));
                ++clips;
            } else if (form->ReplayComp->currentReplayResults() && form->ReplayComp->currentReplayResults() != unit) {
                unitStart.Add(Ms(t0, t2));
            } else {
                page.Add(Ms(t0, t1) - clipDrawMs, video->time());
                if (clipDrawMs > 0) clipDraw.Add(clipDrawMs);
                frame.Add(Ms(t0, t2), video->time());
                if (video->time() > 1) steady.Add(Ms(t0, t2), video->time());
            }
        }
        state.counters["frames"] = page.count;
        state.counters["page_mean_ms"] = page.mean();
        state.counters["page_worst_ms"] = page.worst;
        state.counters["frame_mean_ms"] = frame.mean();
        state.counters["frame_worst_ms"] = frame.worst;
        state.counters["frame_worst_at_s"] = frame.worstAt;
        state.counters["steady_worst_ms"] = steady.worst;
        state.counters["clip_draw_mean_ms"] = clipDraw.mean();
        state.counters["unit_start_worst_ms"] = unitStart.worst;
        state.counters["unit_ends"] = clips;
        state.counters["unit_end_worst_ms"] = unitEnd.worst;

        HttpRequest::SetClient(nullptr);
        MorvexaWebAPIBase::SetAddresses(nullptr);
        GameEntry::ClearAll();
        GameEntry::Video = nullptr;
        GameEntry::PoseControl = nullptr;
        GameEntry::ReplayCamera = nullptr;
        engine::Templates::Clear();
        engine::PopupKit::Clear();
        engine::Audio::Stop();
        engine::WebCamDevices::Reset();
        engine::WebCamDevices::SetSystemDevicesEnabled(true);
    }
}

}  // namespace

BENCHMARK(BM_WorkoutPageFrames)->Unit(benchmark::kSecond)->Iterations(1);

BENCHMARK_MAIN();
