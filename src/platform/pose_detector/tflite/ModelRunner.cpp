/*
 * Runs a loaded graph on the CPU in two interchangeable ways, and can first cut the graph down to
 * chosen outputs. The reference runner gives each computed float tensor a buffer and calls one
 * plain kernel per operator in list order. The XNNPACK runner translates the operators into a
 * subgraph once, binds the runtime to its own buffers, and afterwards joins concatenated outputs
 * itself. Tensor indices of the model serve throughout as buffer indices and as XNNPACK value ids,
 * so they must not be renumbered on the way.
 */
#include "platform/pose_detector/tflite/ModelRunner.h"

#include <pthreadpool.h>
#include <xnnpack.h>

#include <algorithm>
#include <limits>
#include <mutex>
#include <thread>

#include "platform/pose_detector/tflite/ReferenceKernels.h"

namespace platform::tflite {
namespace {

// XNNPACK reads up to this many bytes past the end of the buffers it is
// given (its vector kernels load whole registers).
constexpr std::size_t kSlackFloats = 16;

// Keeps each intermediate result in its own buffer for the runner's whole life, with no reuse of
// memory between tensors.
class ReferenceRunner : public ModelRunner {
public:
    explicit ReferenceRunner(std::shared_ptr<const Model> model) : ModelRunner(std::move(model)) {
        // The parameter has been moved into the base class by now, so the body reads model_.
        // Constants and integer tensors get empty buffers: constant values are read from the model
        // itself.
        buffers_.resize(model_->tensors.size());
        for (std::size_t i = 0; i < model_->tensors.size(); ++i)
            if (!model_->tensors[i].constant && !model_->tensors[i].isInt) buffers_[i].resize(model_->tensors[i].ElementCount());
    }
    std::span<float> Input(std::size_t index) override { return buffers_[static_cast<std::size_t>(model_->inputs.at(index))]; }
    std::span<const float> Output(std::size_t index) const override {
        return buffers_[static_cast<std::size_t>(model_->outputs.at(index))];
    }
    bool Invoke(std::string*) override {
        // Lets a kernel ask for a tensor by index without knowing whether it is a stored constant
        // or a result computed earlier in this run.
        const TensorData data = [this](int t) -> const float* {
            const auto& tensor = model_->tensors[static_cast<std::size_t>(t)];
            return tensor.constant ? tensor.data.data() : buffers_[static_cast<std::size_t>(t)].data();
        };
        // Relies on the operator list putting producers before their consumers; an operator placed
        // too early would read values left from the previous run.
        for (const auto& op : model_->operators)
            RunReferenceOperator(*model_, op, data, buffers_[static_cast<std::size_t>(op.outputs[0])].data());
        return true;
    }

private:
    std::vector<std::vector<float>> buffers_;
};

// Turns a fused activation into the output bounds that XNNPACK's node definitions take; infinite
// bounds mean no clamping.
std::pair<float, float> Range(Activation a) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    switch (a) {
        case Activation::None: return {-inf, inf};
        case Activation::Relu: return {0.0f, inf};
        case Activation::ReluN1To1: return {-1.0f, 1.0f};
        case Activation::Relu6: return {0.0f, 6.0f};
    }
    return {-inf, inf};
}

bool InitializeXnnpack() {
    // The static local makes initialisation happen once per process, even when several threads
    // build runners together, and later calls get the same result.
    static const bool ok = xnn_initialize(nullptr) == xnn_status_success;
    return ok;
}

// Owns the thread pool, the runtime and the buffers the runtime points into. Build must have
// succeeded before Input, Output or Invoke is used; MakeXnnRunner hands out a runner only then.
class XnnRunner : public ModelRunner {
public:
    XnnRunner(std::shared_ptr<const Model> model, int threads) : ModelRunner(std::move(model)), threads_(UsableThreads(threads)) {}
    // The runtime goes first because it uses the pool. Both may be null here when Build stopped
    // early or when one thread is enough.
    ~XnnRunner() override {
        if (runtime_) xnn_delete_runtime(runtime_);
        if (pool_) pthreadpool_destroy(pool_);
    }

    // Works in a fixed order: decide which tensors must be visible outside XNNPACK, define values
    // and nodes, size the remaining buffers, then create the runtime and bind it. A false return
    // leaves a partly built runner that is fit only for destruction.
    bool Build(std::string* error) {
        auto fail = [&](const std::string& why) {
            if (error) *error = model_->name + ": " + why;
            return false;
        };
        if (!InitializeXnnpack()) return fail("XNNPACK does not run on this processor");
        const Model& m = *model_;
        const std::size_t n = m.tensors.size();
        // Tensor indices become 32-bit value ids, and the largest 32-bit number is XNNPACK's mark
        // for an invalid id.
        if (n >= std::numeric_limits<std::uint32_t>::max()) return fail("too many tensors");

        // Concatenations run after XNNPACK, on its results.
        std::vector<bool> external(n, false), afterwards(n, false);
        // What a concatenation reads must be an external output: internal values live in memory
        // XNNPACK manages and reuses, where Concatenate could not find them after the run.
        for (const auto& op : m.operators) {
            if (op.type != OpType::Concatenation) continue;
            afterwards[static_cast<std::size_t>(op.outputs[0])] = true;
            for (int i : op.inputs) external[static_cast<std::size_t>(i)] = true;
        }
        // A separate pass, because every concatenation output must be marked before the checks can
        // rely on the marks. A concatenated tensor does not exist until the runtime has finished,
        // so no XNNPACK node may read it; nor may another concatenation.
        for (const auto& op : m.operators) {
            if (op.type == OpType::Concatenation) {
                for (int i : op.inputs)
                    if (afterwards[static_cast<std::size_t>(i)]) return fail("a concatenation feeds another concatenation");
                continue;
            }
            // A negative index stands for an omitted optional input, such as a missing bias, and
            // must not be used as a subscript.
            for (int i : op.inputs)
                if (i >= 0 && afterwards[static_cast<std::size_t>(i)]) return fail("a concatenation feeds an operator; only the graph's outputs may be concatenated");
        }
        // An output made by a concatenation is left out, since XNNPACK never produces it; the
        // others are written straight into our buffers.
        for (int i : m.outputs)
            if (!afterwards[static_cast<std::size_t>(i)]) external[static_cast<std::size_t>(i)] = true;

        buffers_.resize(n);
        xnn_subgraph_t subgraph = nullptr;
        // Reserving n external ids lets each tensor keep its model index as its value id.
        if (xnn_create_subgraph(static_cast<std::uint32_t>(n), 0, &subgraph) != xnn_status_success) return fail("XNNPACK cannot make a graph");
        // Frees the subgraph on each way out of Build, the failing returns included. The runtime
        // does not need it once created.
        struct Deleter {
            xnn_subgraph_t s;
            ~Deleter() { xnn_delete_subgraph(s); }
        } deleter{subgraph};

        // Values are defined on first use. The flags stop a tensor shared by several operators
        // from being defined twice, and later tell which buffers XNNPACK knows about.
        std::vector<bool> defined(n, false);
        auto define = [&](int t) -> bool {
            const auto k = static_cast<std::size_t>(t);
            if (defined[k]) return true;
            const Tensor& tensor = m.tensors[k];
            std::vector<std::size_t> dims(tensor.shape.begin(), tensor.shape.end());
            std::uint32_t flags = 0;
            const bool isInput = std::find(m.inputs.begin(), m.inputs.end(), t) != m.inputs.end();
            if (isInput) flags |= XNN_VALUE_FLAG_EXTERNAL_INPUT;
            if (external[k]) flags |= XNN_VALUE_FLAG_EXTERNAL_OUTPUT;
            // Only values exchanged with the outside get a buffer here; an empty buffer therefore
            // marks a constant or an internal value.
            if (flags) buffers_[k].resize(tensor.ElementCount() + kSlackFloats);
            std::uint32_t id = 0;
            // For a constant XNNPACK is given the model's own data without a copy, so that data
            // must outlive the runtime; the shared model_ pointer ensures it.
            if (xnn_define_tensor_value(subgraph, xnn_datatype_fp32, dims.size(), dims.data(), tensor.constant ? tensor.data.data() : nullptr,
                                        static_cast<std::uint32_t>(t), flags, &id) != xnn_status_success)
                return false;
            defined[k] = true;
            return true;
        };
        for (std::size_t k = 0; k < m.operators.size(); ++k) {
            const Operator& op = m.operators[k];
            if (op.type == OpType::Concatenation) {
                // Points into the model's operator list, which stays put because the model is
                // const and held by model_.
                concatenations_.push_back(&op);
                continue;
            }
            const std::string where = "operator " + std::to_string(k) + " (" + OpName(op.type) + ")";
            // Integer tensors hold parameters such as paddings and target sizes. DefineNode reads
            // them while building the graph, so they never become XNNPACK values.
            for (int i : op.inputs)
                if (i >= 0 && !m.tensors[static_cast<std::size_t>(i)].isInt && !define(i)) return fail(where + ": XNNPACK refused an input");
            if (!define(op.outputs[0])) return fail(where + ": XNNPACK refused the output");
            if (!DefineNode(subgraph, op)) return fail(where + ": XNNPACK refused the operator");
        }
        // These buffers need no slack, because only our own kernel touches them.
        for (const Operator* op : concatenations_) buffers_[static_cast<std::size_t>(op->outputs[0])].resize(m.tensors[static_cast<std::size_t>(op->outputs[0])].ElementCount());
        // Inputs that only a concatenation reads still need their buffers.
        for (int i : m.inputs)
            if (buffers_[static_cast<std::size_t>(i)].empty()) buffers_[static_cast<std::size_t>(i)].resize(m.tensors[static_cast<std::size_t>(i)].ElementCount() + kSlackFloats);

        // With one thread the pool stays null, and XNNPACK then runs on the calling thread.
        if (threads_ > 1) pool_ = pthreadpool_create(static_cast<std::size_t>(threads_));
        if (xnn_create_runtime_v2(subgraph, pool_, 0, &runtime_) != xnn_status_success) return fail("XNNPACK cannot build a runtime for the graph");
        std::vector<xnn_external_value> values;
        // Each external value needs a buffer address. The runtime keeps these addresses, so from
        // here on no buffer in this list may be resized or replaced. Inputs read only by a
        // concatenation are not defined and are left out.
        for (std::size_t k = 0; k < n; ++k)
            if (defined[k] && !buffers_[k].empty()) values.push_back({static_cast<std::uint32_t>(k), buffers_[k].data()});
        if (const auto status = xnn_setup_runtime(runtime_, values.size(), values.data()); status != xnn_status_success)
            return fail("XNNPACK cannot set the graph up (status " + std::to_string(static_cast<int>(status)) + ")");
        return true;
    }

    std::span<float> Input(std::size_t index) override {
        const auto t = static_cast<std::size_t>(model_->inputs.at(index));
        // Cuts off the slack at the buffer's end, so callers see exactly the tensor's elements.
        return std::span<float>(buffers_[t]).first(model_->tensors[t].ElementCount());
    }
    std::span<const float> Output(std::size_t index) const override {
        const auto t = static_cast<std::size_t>(model_->outputs.at(index));
        return std::span<const float>(buffers_[t]).first(model_->tensors[t].ElementCount());
    }
    bool Invoke(std::string* error) override {
        if (xnn_invoke_runtime(runtime_) != xnn_status_success) {
            if (error) *error = model_->name + ": XNNPACK failed to run the graph";
            return false;
        }
        // The concatenations come after the runtime because their sources are the external outputs
        // it has just written.
        const TensorData data = [this](int t) -> const float* { return buffers_[static_cast<std::size_t>(t)].data(); };
        for (const Operator* op : concatenations_) Concatenate(*model_, *op, data, buffers_[static_cast<std::size_t>(op->outputs[0])].data());
        return true;
    }

private:
    // Translates one operator into one XNNPACK node. The float tensors it names must already be
    // defined in the subgraph; false means that XNNPACK refused the node or that the type has no
    // translation.
    bool DefineNode(xnn_subgraph_t g, const Operator& op) {
        const Model& m = *model_;
        const auto in = static_cast<std::uint32_t>(op.inputs[0]);
        const auto out = static_cast<std::uint32_t>(op.outputs[0]);
        const auto [lo, hi] = Range(op.activation);
        // With this flag XNNPACK works out the padding itself, which is why the explicit padding
        // arguments below are all zero.
        const std::uint32_t same = op.padding == Padding::Same ? XNN_FLAG_TENSORFLOW_SAME_PADDING : 0;
        auto& inShape = m.tensors[op.inputs[0]].shape;
        switch (op.type) {
            case OpType::Conv2D:
            case OpType::DepthwiseConv2D: {
                // The filter's shape is output channels, height, width, input channels for a plain
                // convolution, so f[0] and f[3] give the channel counts. A depthwise filter has
                // its output channels last, and the input channel count comes from the input
                // tensor instead.
                const auto& f = m.tensors[static_cast<std::size_t>(op.inputs[1])].shape;
                const std::uint32_t bias = op.inputs.size() > 2 && op.inputs[2] >= 0 ? static_cast<std::uint32_t>(op.inputs[2]) : XNN_INVALID_VALUE_ID;
                const auto kh = static_cast<std::uint32_t>(f[1]), kw = static_cast<std::uint32_t>(f[2]);
                const auto sh = static_cast<std::uint32_t>(op.strideH), sw = static_cast<std::uint32_t>(op.strideW);
                const auto dh = static_cast<std::uint32_t>(op.dilationH), dw = static_cast<std::uint32_t>(op.dilationW);
                if (op.type == OpType::Conv2D)
                    return xnn_define_convolution_2d(g, 0, 0, 0, 0, kh, kw, sh, sw, dh, dw, 1, static_cast<std::size_t>(f[3]), static_cast<std::size_t>(f[0]), lo, hi, in,
                                                     static_cast<std::uint32_t>(op.inputs[1]), bias, out, same) == xnn_status_success;
                return xnn_define_depthwise_convolution_2d(g, 0, 0, 0, 0, kh, kw, sh, sw, dh, dw, static_cast<std::uint32_t>(op.depthMultiplier),
                                                           static_cast<std::size_t>(inShape[3]), lo, hi, in, static_cast<std::uint32_t>(op.inputs[1]), bias, out,
                                                           same) == xnn_status_success;
            }
            case OpType::MaxPool2D:
                return xnn_define_max_pooling_2d(g, 0, 0, 0, 0, static_cast<std::uint32_t>(op.filterH), static_cast<std::uint32_t>(op.filterW),
                                                 static_cast<std::uint32_t>(op.strideH), static_cast<std::uint32_t>(op.strideW), 1, 1, lo, hi, in, out,
                                                 same) == xnn_status_success;
            case OpType::Add:
                return xnn_define_add2(g, lo, hi, in, static_cast<std::uint32_t>(op.inputs[1]), out, 0) == xnn_status_success;
            case OpType::Pad: {
                // The paddings come in pairs, before then after, one pair per dimension: 0, 0, 1,
                // 2 gives pre = {0, 1} and post = {0, 2}.
                const auto& p = m.tensors[static_cast<std::size_t>(op.inputs[1])].intData;
                std::size_t pre[XNN_MAX_TENSOR_DIMS] = {}, post[XNN_MAX_TENSOR_DIMS] = {};
                for (std::size_t d = 0; d < inShape.size(); ++d) {
                    pre[d] = static_cast<std::size_t>(p[2 * d]);
                    post[d] = static_cast<std::size_t>(p[2 * d + 1]);
                }
                return xnn_define_static_constant_pad(g, pre, post, 0.0f, in, out, 0) == xnn_status_success;
            }
            case OpType::ResizeBilinear: {
                // Holds the target height, then the target width. XNNPACK samples at half-pixel
                // centres when no flag is set, so the two other conventions each need their own
                // flag.
                const auto& s = m.tensors[static_cast<std::size_t>(op.inputs[1])].intData;
                std::uint32_t flags = 0;
                if (op.alignCorners) flags |= XNN_FLAG_ALIGN_CORNERS;
                else if (!op.halfPixelCenters) flags |= XNN_FLAG_TENSORFLOW_LEGACY_MODE;
                return xnn_define_static_resize_bilinear_2d(g, static_cast<std::size_t>(s[0]), static_cast<std::size_t>(s[1]), in, out, flags) ==
                       xnn_status_success;
            }
            case OpType::Reshape: {
                // The target shape is taken from the output tensor, not from a shape input.
                const auto& s = m.tensors[static_cast<std::size_t>(op.outputs[0])].shape;
                std::vector<std::size_t> dims(s.begin(), s.end());
                return xnn_define_static_reshape(g, dims.size(), dims.data(), in, out, 0) == xnn_status_success;
            }
            case OpType::Logistic: return xnn_define_sigmoid(g, in, out, 0) == xnn_status_success;
            case OpType::DepthToSpace:
                return xnn_define_depth_to_space(g, in, out, static_cast<std::uint32_t>(op.blockSize), 0) == xnn_status_success;
            // Build sets concatenations aside before calling here, so this case only completes the
            // switch.
            case OpType::Concatenation: return false;
        }
        return false;
    }

    // Already limited to the machine's cores; it decides whether a pool is made.
    int threads_;
    pthreadpool_t pool_ = nullptr;
    xnn_runtime_t runtime_ = nullptr;
    std::vector<std::vector<float>> buffers_;  // external values only
    std::vector<const Operator*> concatenations_;
};

}  // namespace

int UsableThreads(int requested) {
    // hardware_concurrency may return 0 when the count is unknown; raising it to 1 keeps the
    // clamp's bounds in order. On 8 cores a request for 0 gives 1 and a request for 16 gives 8.
    const int cores = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    return std::clamp(requested, 1, cores);
}

std::unique_ptr<ModelRunner> MakeReferenceRunner(std::shared_ptr<const Model> model) {
    return std::make_unique<ReferenceRunner>(std::move(model));
}

std::unique_ptr<ModelRunner> MakeXnnRunner(std::shared_ptr<const Model> model, int threads, std::string* error) {
    auto runner = std::make_unique<XnnRunner>(std::move(model), threads);
    // On failure the runner is destroyed here, which releases whatever Build had already created.
    if (!runner->Build(error)) return nullptr;
    return runner;
}

// Marks what is needed by walking from the outputs back to their sources, then copies the marked
// part. Tensors keep their positions, so indices inside the copied operators and in `outputs` stay
// valid; `outputs` must hold valid indices of this model.
std::shared_ptr<const Model> PruneToOutputs(const Model& model, const std::vector<int>& outputs) {
    std::vector<bool> needed(model.tensors.size(), false);
    for (int i : outputs) needed[static_cast<std::size_t>(i)] = true;
    std::vector<bool> keep(model.operators.size(), false);
    // Going backwards makes one pass enough: when an operator is reached, each later consumer of
    // its result has already marked it. This needs producers to come before consumers in the list.
    // The decrement inside the condition lets the unsigned counter visit index 0 and stop.
    for (std::size_t k = model.operators.size(); k-- > 0;) {
        const Operator& op = model.operators[k];
        if (!needed[static_cast<std::size_t>(op.outputs[0])]) continue;
        keep[k] = true;
        for (int i : op.inputs)
            if (i >= 0) needed[static_cast<std::size_t>(i)] = true;
    }
    auto pruned = std::make_shared<Model>();
    pruned->name = model.name;
    // Inputs are kept even if no remaining operator reads them, so their numbering does not change
    // for callers.
    pruned->inputs = model.inputs;
    pruned->outputs = outputs;
    pruned->tensors.reserve(model.tensors.size());
    for (std::size_t i = 0; i < model.tensors.size(); ++i) {
        Tensor t;
        t.name = model.tensors[i].name;
        t.shape = model.tensors[i].shape;
        t.isInt = model.tensors[i].isInt;
        // Constants nothing reads any more keep no values (and become plain
        // tensors that no operator touches).
        if (needed[i]) {
            t.constant = model.tensors[i].constant;
            t.data = model.tensors[i].data;
            t.intData = model.tensors[i].intData;
        }
        pruned->tensors.push_back(std::move(t));
    }
    for (std::size_t k = 0; k < model.operators.size(); ++k)
        if (keep[k]) pruned->operators.push_back(model.operators[k]);
    return pruned;
}

}  // namespace platform::tflite
