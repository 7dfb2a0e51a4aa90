#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace platform::tflite {

// The operators the pose models are built from. Anything else in a file is a
// load error; constant folding (float16 weights, sparse weights) happens at
// load and leaves no operator behind.
enum class OpType { Conv2D, DepthwiseConv2D, Add, MaxPool2D, Pad, ResizeBilinear, Reshape, Logistic, Concatenation, DepthToSpace };
enum class Activation { None, Relu, ReluN1To1, Relu6 };
enum class Padding { Same, Valid };

const char* OpName(OpType type);

// One tensor of the graph. Constants hold their values as float32 (weights,
// biases) or int32 (shapes, paddings) after load; the rest are filled while
// the graph runs.
struct Tensor {
    std::string name;
    std::vector<int> shape;
    bool isInt = false;  // int32 data (paddings, shapes); float32 otherwise
    bool constant = false;
    std::vector<float> data;
    std::vector<std::int32_t> intData;

    std::size_t ElementCount() const;
};

struct Operator {
    OpType type = OpType::Add;
    std::vector<int> inputs;  // -1 for an absent optional input (a bias)
    std::vector<int> outputs;
    Activation activation = Activation::None;
    Padding padding = Padding::Valid;
    int strideH = 1, strideW = 1;
    int dilationH = 1, dilationW = 1;
    int filterH = 1, filterW = 1;  // pooling window
    int depthMultiplier = 1;
    int axis = 0;       // concatenation, after resolving a negative axis
    int blockSize = 1;  // depth to space
    bool alignCorners = false;
    bool halfPixelCenters = false;
};

// A loaded model: its tensors, the operators in execution order, and the
// graph's inputs and outputs (tensor indices). Shapes are checked at load, so
// a runner can trust every operator's shapes.
struct Model {
    std::string name;
    std::vector<Tensor> tensors;
    std::vector<Operator> operators;
    std::vector<int> inputs;
    std::vector<int> outputs;

    // Multiply-adds of one run, counted as two floating-point operations each.
    double Flops() const;
    int FindTensor(const std::string& tensorName) const;
};

// Reads a .tflite file. Null with "<name>: <cause>" in `error` for anything
// it cannot use: a damaged or truncated file, an operator or type it does not
// know, a shape that does not fit its operator.
std::shared_ptr<const Model> LoadModel(const std::filesystem::path& file, std::string* error);
std::shared_ptr<const Model> ParseModel(std::span<const std::uint8_t> bytes, const std::string& name, std::string* error);

// Checks an in-memory model the way a loaded one is checked (tests build
// single operators this way). Empty when it is sound, else the cause.
std::string ValidateModel(Model& model);

// IEEE half to single precision.
float HalfToFloat(std::uint16_t half);

}  // namespace platform::tflite
