// The pose models on the CPU: per-frame time of person detector + landmarks
// at 640x480 (tracking frames and detection frames apart) for the lite, full
// and heavy models on 1 and 4 threads; each graph alone with its GFLOP/s,
// beside the plain-loop reference of the same graph; and model load times.
// Needs the models ./dev bench places in build/pose_models.

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <random>

#include "engine/media/ImageCodec.h"
#include "platform/pose_detector/model/ModelPoseDetector.h"
#include "platform/pose_detector/tflite/ModelRunner.h"

#ifdef MORVEXA_BENCH_EIGEN
#include <Eigen/Core>
#endif

namespace fs = std::filesystem;
using namespace platform;

namespace {

// Times the pose models at three levels: the whole detector on a photo, single graphs on random
// input, and one layer built in code. The model folder comes from the environment variable when it
// is set and not empty, otherwise from the build tree. Detectors are built anew on each request,
// which the load benchmark relies on, while the photo and the graphs are kept after first use.
// When a model or runner cannot be made, the benchmark reports an error and the program goes on.
fs::path Models() {
    if (const char* folder = std::getenv("MORVEXA_POSE_MODELS"); folder && *folder) return folder;
    return fs::path(MORVEXA_SOURCE_DIR) / "build/pose_models";
}

// Indexed by complexity and by the first three graph numbers, so the order has to match the file
// list in Graph.
const char* kNames[] = {"lite", "full", "heavy"};

// The 640x480 photo of two people (the left one whole).
const engine::TexturePtr& Photo() {
    // Loaded on the first call only. BM_Frame tests the pointer before PhotoFrame dereferences it.
    static const engine::TexturePtr photo = engine::LoadImageFile(fs::path(MORVEXA_SOURCE_DIR) / "tests/fixtures/pose/basketball1.png");
    return photo;
}

ImageFrame PhotoFrame(double timestamp) {
    ImageFrame f;
    f.pixels = Photo()->Pixels().data();
    f.width = Photo()->Width();
    f.height = Photo()->Height();
    // Row length in bytes at 4 bytes per pixel: 640 x 4 = 2560.
    f.stride = f.width * 4;
    f.timestamp = timestamp;
    return f;
}

// Returns null when Initialize fails, with the reason left in error for the caller to show.
std::shared_ptr<ModelPoseDetector> Detector(int complexity, int threads, std::string* error) {
    auto d = std::make_shared<ModelPoseDetector>(threads);
    PoseDetectorOptions o;
    for (const auto& n : d->RequiredModelFiles(complexity)) o.modelFiles.push_back((Models() / n).string());
    if (!d->Initialize(o, error)) return nullptr;
    return d;
}

// range(0): complexity; range(1): threads; range(2): 1 tracking, 0 detection.
void BM_Frame(benchmark::State& state) {
    const int complexity = static_cast<int>(state.range(0)), threads = static_cast<int>(state.range(1));
    const bool tracking = state.range(2) != 0;
    std::string error;
    auto detector = Detector(complexity, threads, &error);
    if (!detector || !Photo()) {
        state.SkipWithError(("no models or photo: " + error).c_str());
        return;
    }
    double t = 0;
    // One untimed frame comes first, so a tracking run starts with the person already found. From
    // here on found stays true only if no frame misses; a single miss marks the run as failed.
    bool found = detector->Detect(PhotoFrame(t)).landmarks.has_value();
    for (auto _ : state) {
        // Drops the tracked person so the next call has to detect again. The reset itself is
        // inside the timed part.
        if (!tracking) detector->ResetTracking();
        // Time moves on by a thirtieth of a second per frame, so the detector sees the same photo
        // as a 30 fps stream.
        t += 1.0 / 30;
        auto out = detector->Detect(PhotoFrame(t));
        found = found && out.landmarks.has_value();
        benchmark::DoNotOptimize(out);
    }
    if (!found) state.SkipWithError("the person was lost");
    state.SetLabel(std::string(kNames[complexity]) + (tracking ? " tracking" : " detection"));
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Frame)->ArgsProduct({{0, 1, 2}, {1, 4}, {1, 0}})->Unit(benchmark::kMillisecond)->UseRealTime();

// The landmark graph (0..2) or the person detector (3) alone, as the
// detector runs it (pruned to the outputs it reads).
std::shared_ptr<const tflite::Model> Graph(int which) {
    static std::shared_ptr<const tflite::Model> graphs[4];
    if (graphs[which]) return graphs[which];
    const char* files[] = {"pose_landmark_lite.bytes", "pose_landmark_full.bytes", "pose_landmark_heavy.bytes", "pose_detection.bytes"};
    std::string error;
    auto model = tflite::LoadModel(Models() / files[which], &error);
    if (!model) return nullptr;
    if (which < 3) {
        std::vector<int> keep;
        for (int o : model->outputs) {
            const auto n = model->tensors[static_cast<std::size_t>(o)].ElementCount();
            // Outputs are chosen by element count, not by name or position. The detector graph,
            // number 3, skips this and keeps all its outputs.
            if (n == 195 || n == 1 || n == 117) keep.push_back(o);
        }
        model = tflite::PruneToOutputs(*model, keep);
    }
    return graphs[which] = model;
}

void Fill(tflite::ModelRunner& r) {
    // The fixed seed gives each runner of a graph the same input, so their times can be compared.
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> u(0, 1);
    for (auto& v : r.Input(0)) v = u(rng);
}

// range(0): graph; range(1): threads, 0 for the plain-loop reference.
void BM_Graph(benchmark::State& state) {
    const int which = static_cast<int>(state.range(0)), threads = static_cast<int>(state.range(1));
    auto model = Graph(which);
    if (!model) {
        state.SkipWithError("no models");
        return;
    }
    std::string error;
    std::unique_ptr<tflite::ModelRunner> runner = threads ? tflite::MakeXnnRunner(model, threads, &error) : tflite::MakeReferenceRunner(model);
    if (!runner) {
        state.SkipWithError(error.c_str());
        return;
    }
    Fill(*runner);
    for (auto _ : state) runner->Invoke(nullptr);
    state.SetLabel(std::string(which < 3 ? kNames[which] : "detector") + (threads ? "" : " plain loops"));
    // The library multiplies this by the iterations and divides by the time: 0.5 GFLOP per run at
    // 20 runs a second shows as 10 GFLOP/s.
    state.counters["GFLOP/s"] = benchmark::Counter(model->Flops() * 1e-9, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Graph)->ArgsProduct({{0, 1, 2, 3}, {1, 4}})->Unit(benchmark::kMillisecond)->UseRealTime();
// Two fixed iterations keep the library from repeating the plain loops until its minimum time is
// reached.
BENCHMARK(BM_Graph)->ArgsProduct({{0, 1, 2, 3}, {0}})->Unit(benchmark::kMillisecond)->Iterations(2);

// Loading: reading and checking the files, folding the weights, building
// the runtimes.
void BM_Load(benchmark::State& state) {
    const int complexity = static_cast<int>(state.range(0));
    for (auto _ : state) {
        std::string error;
        // The detector also goes out of scope in each iteration, so tearing it down is part of the
        // time.
        auto d = Detector(complexity, 4, &error);
        if (!d) {
            state.SkipWithError(error.c_str());
            return;
        }
        benchmark::DoNotOptimize(d);
    }
    state.SetLabel(kNames[complexity]);
}
BENCHMARK(BM_Load)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

// One typical pointwise layer (64x64x48 -> 48), the bulk of the landmark
// models' work: XNNPACK's kernel against a GEMM on Eigen, single thread.
tflite::Model PointwiseLayer() {
    tflite::Model m;
    // Appends a tensor and returns its index, which is how operators refer to tensors. Only
    // constant tensors get data.
    auto add = [&](std::vector<int> shape, bool constant) {
        tflite::Tensor t;
        t.shape = std::move(shape);
        t.name = "t" + std::to_string(m.tensors.size());
        t.constant = constant;
        if (constant) t.data.assign(t.ElementCount(), 0.01f);
        m.tensors.push_back(std::move(t));
        return static_cast<int>(m.tensors.size() - 1);
    };
    // The declarators are evaluated left to right, giving indices 0 to 3. The filter's shape lists
    // output channels, height, width and input channels.
    const int in = add({1, 64, 64, 48}, false), filter = add({48, 1, 1, 48}, true), bias = add({48}, true), out = add({1, 64, 64, 48}, false);
    tflite::Operator op;
    op.type = tflite::OpType::Conv2D;
    op.inputs = {in, filter, bias};
    op.outputs = {out};
    op.activation = tflite::Activation::Relu6;
    m.operators.push_back(op);
    m.inputs = {in};
    m.outputs = {out};
    tflite::ValidateModel(m);
    return m;
}

void BM_PointwiseXnnpack(benchmark::State& state) {
    auto model = std::make_shared<const tflite::Model>(PointwiseLayer());
    std::string error;
    // One thread, to match the Eigen version below.
    auto runner = tflite::MakeXnnRunner(model, 1, &error);
    if (!runner) {
        state.SkipWithError(error.c_str());
        return;
    }
    Fill(*runner);
    for (auto _ : state) runner->Invoke(nullptr);
    state.counters["GFLOP/s"] = benchmark::Counter(model->Flops() * 1e-9, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_PointwiseXnnpack)->Unit(benchmark::kMicrosecond);

#ifdef MORVEXA_BENCH_EIGEN
void BM_PointwiseEigen(benchmark::State& state) {
    Eigen::setNbThreads(1);
    using Matrix = Eigen::Matrix<float, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;
    // Each of the 64 x 64 = 4096 pixels is a row of 48 channels, so a 1x1 convolution becomes a
    // single product with a 48 x 48 matrix.
    Matrix in = Matrix::Random(64 * 64, 48), weights = Matrix::Random(48, 48), out(64 * 64, 48);
    Eigen::RowVectorXf bias = Eigen::RowVectorXf::Random(48);
    for (auto _ : state) {
        // noalias lets Eigen write straight into out without a temporary, which is allowed because
        // out is not an operand.
        out.noalias() = in * weights;
        // Adds the bias and clamps to 0..6, the same work as the Relu6 activation in the other
        // layer.
        out = (out.rowwise() + bias).cwiseMax(0.0f).cwiseMin(6.0f);
        benchmark::DoNotOptimize(out.data());
    }
    // A multiply and an add per weight and pixel: 2 x 4096 x 48 x 48 = 18,874,368 operations. Bias
    // and clamp are not counted.
    state.counters["GFLOP/s"] = benchmark::Counter(2.0 * 64 * 64 * 48 * 48 * 1e-9, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_PointwiseEigen)->Unit(benchmark::kMicrosecond);
#endif

}  // namespace

BENCHMARK_MAIN();
