// Per-pose cost of the pose engine (landmarks to pose, pose against coach
// frame) and the cost of reading a ten-minute course pose track.
#include <malloc.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "pose/core/CatchEngine.h"
#include "pose/core/DetectRedis.h"
#include "pose/core/EngineUtils.h"
#include "pose/core/MatchEngine.h"
#include "pose/core/SSIData.h"

// ---- Heap accounting, for the peak memory of a parse ------------------------

namespace {
// Times the steps from landmarks to a scored pose, and the parse of a synthetic course track with
// its memory use. The replaced global new and delete keep a running total and a peak of heap bytes
// for the whole program, which ParseTrack reads around each parse. The track builder supplies JSON
// text both to the parse benchmarks and to the scoring ones, which look up one coach frame in the
// parsed model. Resident memory is measured apart from the heap counters, in one extra parse after
// the timed loop.
std::atomic<long long> g_heapNow{0};
// Highest value g_heapNow has reached since ParseTrack last set this mark to the current total.
std::atomic<long long> g_heapPeak{0};

// Counts the usable size of the block, not the size asked for, so Release can subtract exactly the
// same number without storing it. A request of 0 becomes 1 because malloc(0) may return null,
// which operator new must not do.
void* Allocate(std::size_t size) {
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr) throw std::bad_alloc();
    // fetch_add returns the total before the addition, so the size is added once more to get the
    // total including this block.
    const long long now = g_heapNow.fetch_add(static_cast<long long>(malloc_usable_size(p))) +
                          static_cast<long long>(malloc_usable_size(p));
    long long peak = g_heapPeak.load();
    // When another thread changes the peak first, the failed exchange loads its value into peak.
    // The loop then ends if that value is already as high as now.
    while (now > peak && !g_heapPeak.compare_exchange_weak(peak, now)) {
    }
    return p;
}

void Release(void* p) {
    if (p == nullptr) return;
    // The size has to be read before free, as the block may not be touched afterwards.
    g_heapNow.fetch_sub(static_cast<long long>(malloc_usable_size(p)));
    std::free(p);
}
}  // namespace

// The plain, array and sized forms are replaced together so that a block counted on allocation is
// also counted on release. Direct malloc calls are outside the count.
void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
// The size passed in is ignored, since Release asks the allocator for the figure that was added.
void operator delete(void* p, std::size_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t) noexcept { Release(p); }

namespace Morvexa {
namespace {

// A person standing with arms half raised, as the detector reports it.
LandmarkList MakeLandmarks() {
    // The first two coordinates climb from 0.3 and 0.1 at index 0 to about 0.68 and 0.87 at index
    // 32, so they stay within 0 to 1.
    LandmarkList landmarks(33);
    for (std::size_t i = 0; i < landmarks.size(); ++i) {
        const auto f = static_cast<float>(i);
        landmarks[i] = Landmark{0.3f + 0.012f * f, 0.1f + 0.024f * f + 0.01f * std::sin(f), -0.1f, 0.9f, 0.95f};
    }
    return landmarks;
}

std::vector<TrackPoint> MakeCoachPoints(int frame) {
    std::vector<TrackPoint> points;
    for (int k = 0; k < 20; ++k) {
        // The frame number shifts the phase, so successive frames carry different points, each
        // moved by at most 8 units per axis.
        const float wobble = 8.0f * std::sin(0.05f * static_cast<float>(frame) + static_cast<float>(k));
        points.push_back({200.0f + 12.3456f * static_cast<float>(k) + wobble,
                          40.0f + 21.6543f * static_cast<float>(k) - wobble, 0.987654f});
    }
    return points;
}

// A ten-minute course: 10 blocks of 60 s, each with 6 feedback units and 6
// replay units of 10 s, one coach frame per 100 ms: 6,000 frames.
std::string MakeTenMinuteTrack(bool withAngles) {
    DetectRedis model;
    model.ssi = "bench";
    model.intensityRate = 85.5f;
    // Runs on through all blocks and units without a reset, so the frame times cover the track
    // from 0 to 599.9 s.
    int frame = 0;
    for (int b = 0; b < 10; ++b) {
        DetectBlockRedis block;
        block.sortNo = b;
        block.blockId = 1000 + b;
        block.blockMode = b % 2 == 0 ? 1 : 2;
        for (int u = 0; u < 6; ++u) {
            const float start = static_cast<float>(b * 60 + u * 10);
            VideoFeedbackUnitRedis feedback;
            feedback.unitId = b * 6 + u;
            feedback.startTime = start;
            feedback.endTime = start + 9.9f;
            feedback.ratio = std::vector<float>(10, 0.1f);
            block.feedbacks.push_back(feedback);

            VideoReplayUnitRedis replay;
            replay.unitId = feedback.unitId;
            replay.blockId = std::to_string(block.blockId);
            replay.startTime = start;
            replay.endTime = start + 9.9f;
            replay.ratio = feedback.ratio;
            for (int f = 0; f < 100; ++f, ++frame) {
                SSIModel coach;
                coach.gravity = {320.5f, 240.25f};
                coach.keypoints = MakeCoachPoints(frame);
                if (withAngles) {
                    std::vector<TrackAngle> rows;
                    for (const BoneAngle& a : EngineUtils::GetBonesAngle(std::span<const TrackPoint>(coach.keypoints))) {
                        // The offset keeps the stored angles from being equal to those computed
                        // from the keypoints.
                        rows.push_back({a.Angle + 0.123f, a.Reliability, a.BonePosition.x, a.BonePosition.y});
                    }
                    coach.angle = rows;
                }
                // The key is the frame's time as text. Frame 4553 stands for 455.3 s and falls in
                // block 7, replay unit 3; the scoring benchmarks ask for that time.
                replay.ssiModel.emplace(EngineUtils::CvtTime2String(static_cast<float>(frame) * 0.1f), coach);
            }
            block.replays.push_back(std::move(replay));
        }
        model.detectBlockRediss.push_back(std::move(block));
    }
    return model.ToJsonString();
}

void BM_LandmarksToPose(benchmark::State& state) {
    const LandmarkList landmarks = MakeLandmarks();
    for (auto _ : state) {
        PhotoSSIDataPtr pose = CatchEngine::GetPhotoSSI(EngineUtils::CvtNativePointToMarkPoints(landmarks, false, false),
                                                        std::string("00:01:15:300"));
        benchmark::DoNotOptimize(pose);
    }
}
BENCHMARK(BM_LandmarksToPose);

// Find the coach frame of the pose's key in the model, compute the coach's
// angles from its keypoints (the workout page drops the server's), score.
void BM_ScorePoseAgainstCoachFrame(benchmark::State& state) {
    // Building and parsing the track, and making the pose, happen before the loop, so only lookup,
    // coach angles and score are timed.
    const auto model = DetectRedis::Parse(MakeTenMinuteTrack(false));
    const PhotoSSIDataPtr pose =
        CatchEngine::GetPhotoSSI(EngineUtils::CvtNativePointToMarkPoints(MakeLandmarks(), false, false), 455.3f);
    for (auto _ : state) {
        // The result is dereferenced without a test, so the pose's time has to be one that the
        // track contains.
        const SSIModel* coach = EngineUtils::GetSSIFromVideoSSI(model.get(), pose->strmp);
        const auto coachAngles =
            EngineUtils::GetBonesAngle(EngineUtils::CvtVideoPoints2PhotoPoints(coach->keypoints));
        AnglesScore score = MatchEngine::AngleScore(pose->angle, coachAngles);
        benchmark::DoNotOptimize(score);
    }
}
BENCHMARK(BM_ScorePoseAgainstCoachFrame);

// Unlike the scoring benchmark, this one also builds the pose from landmarks in each iteration,
// which gives the whole cost of one pose.
void BM_PerPosePath(benchmark::State& state) {
    const auto model = DetectRedis::Parse(MakeTenMinuteTrack(false));
    const LandmarkList landmarks = MakeLandmarks();
    for (auto _ : state) {
        PhotoSSIDataPtr pose =
            CatchEngine::GetPhotoSSI(EngineUtils::CvtNativePointToMarkPoints(landmarks, false, false), 455.3f);
        const SSIModel* coach = EngineUtils::GetSSIFromVideoSSI(model.get(), pose->GetTime());
        const auto coachAngles =
            EngineUtils::GetBonesAngle(EngineUtils::CvtVideoPoints2PhotoPoints(coach->keypoints));
        AnglesScore score = MatchEngine::AngleScore(pose->angle, coachAngles);
        benchmark::DoNotOptimize(score);
    }
}
BENCHMARK(BM_PerPosePath);

// A "Vm...:" line of /proc/self/status, in KiB.
long StatusKiB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(status, line)) {
        if (line.rfind(prefix, 0) == 0) return std::atol(line.c_str() + prefix.size());
    }
    return -1;
}

// Growth of the resident set while one parse runs. The heap counter also
// counts parser buffers that are reserved but never touched; this is what the
// parse really occupies. Freed memory is handed back first and the peak mark
// reset, so neither hides nor inflates the figure.
double ResidentPeakGrowthMB(const std::string& text) {
    malloc_trim(0);
    {
        // Writing 5 resets the kernel's peak resident mark to the present size. The inner scope
        // closes the stream, so the write is done before the first reading.
        std::ofstream clear("/proc/self/clear_refs");
        clear << "5";
    }
    const long before = StatusKiB("VmRSS");
    auto model = Morvexa::DetectRedis::Parse(text);
    const long peak = StatusKiB("VmHWM");
    benchmark::DoNotOptimize(model);
    if (before < 0 || peak < 0) return -1;
    // KiB to MiB: a rise from 20480 to 51200 gives 30. The -1 above means the figure could not be
    // read.
    return static_cast<double>(peak - before) / 1024.0;
}

void ParseTrack(benchmark::State& state, bool withAngles) {
    const std::string text = MakeTenMinuteTrack(withAngles);
    long long peak = 0;
    std::size_t frames = 0;
    for (auto _ : state) {
        // The model of the previous iteration is already freed here, so the baseline holds only
        // what lives outside the parse, such as the text.
        const long long before = g_heapNow.load();
        g_heapPeak.store(before);
        auto model = DetectRedis::Parse(text);
        // Keeps the largest growth of any iteration. The frame count restarts each time and comes
        // to 10 x 6 x 100 = 6000.
        peak = std::max(peak, g_heapPeak.load() - before);
        frames = 0;
        for (const auto& block : model->detectBlockRediss) {
            for (const auto& replay : block.replays) frames += replay.ssiModel.size();
        }
        benchmark::DoNotOptimize(model);
    }
    state.counters["frames"] = static_cast<double>(frames);
    state.counters["text_MB"] = static_cast<double>(text.size()) / 1e6;
    state.counters["peak_heap_MB"] = static_cast<double>(peak) / 1e6;
    // Parses once more outside the timed loop, so trimming the heap and reading /proc do not
    // affect the timings.
    state.counters["peak_resident_MB"] = ResidentPeakGrowthMB(text);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}

void BM_ParseTenMinuteTrack(benchmark::State& state) { ParseTrack(state, false); }
void BM_ParseTenMinuteTrackWithAngles(benchmark::State& state) { ParseTrack(state, true); }
BENCHMARK(BM_ParseTenMinuteTrack)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseTenMinuteTrackWithAngles)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace Morvexa

BENCHMARK_MAIN();
