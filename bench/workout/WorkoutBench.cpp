// A whole workout through the per-workout scorers: one captured pose every
// 0.05 s into feedback and replay scoring (with the fake clip recorder) and a
// frame of the heart calculation, then the end-of-video calls and the page's
// clear. Reports the time per pose and the peak heap the workout adds.
#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "pose/core/CatchEngine.h"
#include "pose/core/EngineUtils.h"
#include "pose/workout/FeedBack.h"
#include "pose/workout/HearCalculation.h"
#include "pose/workout/Replay.h"
#include "pose/workout/ReplayRecorder.h"

// ---- Heap accounting ---------------------------------------------------------

namespace {
std::atomic<long long> g_heapNow{0};
std::atomic<long long> g_heapPeak{0};

void* Allocate(std::size_t size) {
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr) throw std::bad_alloc();
    const auto usable = static_cast<long long>(malloc_usable_size(p));
    const long long now = g_heapNow.fetch_add(usable) + usable;
    long long peak = g_heapPeak.load();
    while (now > peak && !g_heapPeak.compare_exchange_weak(peak, now)) {
    }
    return p;
}

void Release(void* p) {
    if (p == nullptr) return;
    g_heapNow.fetch_sub(static_cast<long long>(malloc_usable_size(p)));
    std::free(p);
}
}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, std::size_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t) noexcept { Release(p); }

namespace Morvexa {
namespace {

constexpr float kPoseStep = 0.05f;

// The fixture skeleton (pixels of 640 x 480) with the arms swinging: frame n
// of a coach track or of a user who follows it a little late.
std::vector<TrackPoint> SkeletonAt(float phase) {
    const float px[20][2] = {{320, 60},  {320, 120}, {280, 120}, {220, 120}, {160, 100}, {360, 120}, {420, 120},
                             {480, 100}, {300, 260}, {300, 360}, {300, 460}, {340, 260}, {340, 360}, {340, 460},
                             {310, 50},  {330, 50},  {300, 55},  {340, 55},  {290, 470}, {350, 470}};
    std::vector<TrackPoint> points;
    for (const auto& p : px) points.push_back({p[0], p[1], 0.9f});
    const float swing = 40.0f * std::sin(phase);
    for (int i : {3, 4, 6, 7}) points[static_cast<std::size_t>(i)][1] += swing;
    return points;
}

// A scoring model of `seconds` of video: 5 s feedback units, 10 s replay
// units, a coach frame at every 100 ms key.
std::shared_ptr<const DetectRedis> MakeModel(int seconds) {
    auto model = std::make_shared<DetectRedis>();
    for (int minute = 0; minute * 60 < seconds; ++minute) {
        DetectBlockRedis& block = model->detectBlockRediss.emplace_back();
        const int blockEnd = std::min(seconds, (minute + 1) * 60);
        for (int s = minute * 60; s < blockEnd; s += 5) {
            VideoFeedbackUnitRedis unit;
            unit.startTime = static_cast<float>(s);
            unit.endTime = static_cast<float>(s) + 4.9f;
            block.feedbacks.push_back(unit);
        }
        for (int s = minute * 60; s < blockEnd; s += 10) {
            VideoReplayUnitRedis unit;
            unit.startTime = static_cast<float>(s);
            unit.endTime = static_cast<float>(s) + 9.9f;
            for (int tenth = s * 10; tenth < (s + 10) * 10; ++tenth) {
                SSIModel frame;
                frame.keypoints = SkeletonAt(static_cast<float>(tenth) * 0.1f);
                unit.ssiModel.emplace(EngineUtils::CvtTime2StringNormalize(static_cast<float>(tenth) / 10.0f), frame);
            }
            block.replays.push_back(std::move(unit));
        }
    }
    return model;
}

std::vector<PhotoSSIDataPtr> MakePoses(int seconds) {
    std::vector<PhotoSSIDataPtr> poses;
    const int count = static_cast<int>(static_cast<float>(seconds) / kPoseStep);
    poses.reserve(static_cast<std::size_t>(count));
    for (int i = 1; i <= count; ++i) {
        const float t = static_cast<float>(i) * kPoseStep;
        poses.push_back(CatchEngine::GetPhotoSSI(EngineUtils::CvtVideoPoints2PhotoPoints(SkeletonAt(t - 0.15f)),
                                                 EngineUtils::CvtTime2StringFloor(t)));
    }
    return poses;
}

void BM_Workout(benchmark::State& state) {
    const int seconds = static_cast<int>(state.range(0));
    const auto model = MakeModel(seconds);
    const auto poses = MakePoses(seconds);
    // The services outlive the page that uses them.
    FakeReplayRecorder recorder;
    FakeHeartRateBelt belt;
    belt.heartRate = 120;
    FixedHeartProfile profile;
    engine::App app;

    engine::GameObject* page = engine::GameObject::Create("D03");
    auto* feedBack = page->AddComponent<FeedBack>();
    auto* replay = page->AddComponent<Replay>();
    auto* heart = page->AddComponent<HearCalculation>();
    replay->ReplayRecord = &recorder;
    heart->belt = &belt;
    heart->profile = &profile;
    // A page's finish handler: the unit score and movement ratio of each unit.
    float scoreSum = 0;
    feedBack->OnFinishFeedBack.Subscribe([&](FeedBackResults& r) {
        scoreSum += r.GetAvgAngleScoreWithBoneOffset().Avg() + r.GetOffsetScore();
    });

    long long peakAdded = 0;
    std::size_t scoredFrames = 0;
    double feedSeconds = 0;
    double clearSeconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const long long base = g_heapNow.load();
        g_heapPeak.store(base);
        feedBack->Init(model);
        replay->Init(model);
        heart->ClearData();
        heart->IsStarted = true;
        for (const PhotoSSIDataPtr& pose : poses) {
            feedBack->WritePhotoSSI(pose);
            replay->WritePhotoSSI(pose);
            heart->Calculation(kPoseStep, 120.0f, static_cast<float>(seconds));
            app.Step(kPoseStep);
        }
        feedBack->FinishAtVideoEnd();
        replay->FinishAtVideoEnd();
        scoredFrames = replay->totalScore().size();
        benchmark::DoNotOptimize(replay->accuracy());
        benchmark::DoNotOptimize(heart->GetCal());
        peakAdded = g_heapPeak.load() - base;
        const auto fed = std::chrono::steady_clock::now();
        feedBack->Clear();
        replay->Clear();
        const auto cleared = std::chrono::steady_clock::now();
        feedSeconds += std::chrono::duration<double>(fed - start).count();
        clearSeconds += std::chrono::duration<double>(cleared - fed).count();
    }
    benchmark::DoNotOptimize(scoreSum);
    const auto perRun = static_cast<double>(poses.size());
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(poses.size()));
    const double runs = static_cast<double>(state.iterations());
    // Wall time of the poses (scoring, heart step, engine frame) and of the
    // page's clear at the end, each per pose of the workout.
    state.counters["us_per_pose"] = (feedSeconds + clearSeconds) * 1e6 / (runs * perRun);
    state.counters["us_per_pose_feed"] = feedSeconds * 1e6 / (runs * perRun);
    state.counters["ms_clear"] = clearSeconds * 1e3 / runs;
    state.counters["poses"] = perRun;
    state.counters["scored_frames"] = static_cast<double>(scoredFrames);
    state.counters["peak_heap_MiB"] = static_cast<double>(peakAdded) / (1024.0 * 1024.0);
    state.counters["heap_B_per_frame"] =
        scoredFrames > 0 ? static_cast<double>(peakAdded) / static_cast<double>(scoredFrames) : 0.0;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["max_rss_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}
// 2.5, 5, 10 and 20 minutes: the heap a workout adds should grow linearly,
// the time per pose stay flat.
BENCHMARK(BM_Workout)->Arg(150)->Arg(300)->Arg(600)->Arg(1200)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace Morvexa

BENCHMARK_MAIN();
