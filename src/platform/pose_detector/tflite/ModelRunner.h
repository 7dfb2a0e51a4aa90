#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/pose_detector/tflite/TfliteModel.h"

namespace platform::tflite {

// Runs a loaded model on the CPU. Buffers are sized once when the runner is
// made: a run writes the inputs in place, invokes, and reads the outputs in
// place, allocating nothing.
class ModelRunner {
public:
    virtual ~ModelRunner() = default;
    // The model's inputs and outputs, in the model's order, as float32 in
    // the tensors' NHWC layout.
    virtual std::span<float> Input(std::size_t index) = 0;
    virtual std::span<const float> Output(std::size_t index) const = 0;
    virtual bool Invoke(std::string* error) = 0;
    const Model& model() const { return *model_; }

protected:
    explicit ModelRunner(std::shared_ptr<const Model> model) : model_(std::move(model)) {}
    std::shared_ptr<const Model> model_;
};

// Plain loops, one per operator: slow and obviously right; the yardstick for
// the fast runner in tests and benchmarks.
std::unique_ptr<ModelRunner> MakeReferenceRunner(std::shared_ptr<const Model> model);

// XNNPACK's subgraph runtime on `threads` threads (capped to the machine's
// cores), with our own kernel for concatenations, which this XNNPACK lacks;
// they may only gather the graph's outputs. Null with a reason when XNNPACK
// refuses the model.
std::unique_ptr<ModelRunner> MakeXnnRunner(std::shared_ptr<const Model> model, int threads, std::string* error);

// The part of `model` that computes `outputs` (tensor indices), which become
// the graph's only outputs; operators nothing needs are left out.
std::shared_ptr<const Model> PruneToOutputs(const Model& model, const std::vector<int>& outputs);

// The threads a runner will use for a request: at least one, at most the
// machine's cores.
int UsableThreads(int requested);

}  // namespace platform::tflite
