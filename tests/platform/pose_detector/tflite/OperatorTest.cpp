// Every operator the pose models use, run by the XNNPACK runner, against the
// plain reference loops on small random tensors.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "platform/pose_detector/tflite/ModelRunner.h"
#include "platform/pose_detector/tflite/ReferenceKernels.h"

using namespace platform::tflite;

namespace {

// Builds a one-operator graph: inputs first, then constants, then the output.
Tensor Named(std::string name, std::vector<int> shape) {
    // Describes a tensor by name and shape only; values are added for constants, while inputs and
    // results are left to the runner.
    Tensor t;
    t.name = std::move(name);
    t.shape = std::move(shape);
    return t;
}

// Grows a model step by step. Each method appends a tensor and returns its index, and operators
// refer to tensors by these indices, which stay valid however far the list grows. The number in a
// name is the list's size at that moment, so names do not repeat within a graph.
struct GraphBuilder {
    Model model;
    // A fixed seed gives a case the same weights in each run, so a mismatch can be reproduced.
    std::mt19937 rng{7};

    // Also enters the tensor in the model's input list; the order of these calls is the order in
    // which the test later fills the runner's inputs.
    int Input(std::vector<int> shape) {
        model.tensors.push_back(Named("in" + std::to_string(model.tensors.size()), std::move(shape)));
        model.inputs.push_back(static_cast<int>(model.tensors.size() - 1));
        return model.inputs.back();
    }
    // Random weights or biases between -1 and 1, positive and negative, so that sums partly cancel
    // as well as add up.
    int Constant(std::vector<int> shape) {
        Tensor t = Named("const" + std::to_string(model.tensors.size()), std::move(shape));
        t.constant = true;
        std::uniform_real_distribution<float> u(-1, 1);
        t.data.resize(t.ElementCount());
        for (auto& v : t.data) v = u(rng);
        model.tensors.push_back(std::move(t));
        return static_cast<int>(model.tensors.size() - 1);
    }
    // Whole-number constants for operators that take a parameter as a tensor, such as padding
    // amounts or a target size.
    int Ints(std::vector<int> shape, std::vector<std::int32_t> values) {
        Tensor t = Named("ints" + std::to_string(model.tensors.size()), std::move(shape));
        t.constant = t.isInt = true;
        t.intData = std::move(values);
        model.tensors.push_back(std::move(t));
        return static_cast<int>(model.tensors.size() - 1);
    }
    // A tensor that is neither input nor constant, for an operator to write. The underscore keeps
    // the method's name apart from the type Tensor.
    int Tensor_(std::vector<int> shape) {
        model.tensors.push_back(Named("t" + std::to_string(model.tensors.size()), std::move(shape)));
        return static_cast<int>(model.tensors.size() - 1);
    }
    // The output is made after the inputs, and becomes the graph's output.
    int Op(Operator op, std::vector<int> inputs, std::vector<int> outShape) {
        op.inputs = std::move(inputs);
        op.outputs = {Tensor_(std::move(outShape))};
        model.operators.push_back(op);
        // Replaces the output list instead of adding to it, so in a graph of several operators the
        // one added last provides the output.
        model.outputs = op.outputs;
        return op.outputs[0];
    }
};

// Shared by ordinary and depthwise convolutions; stride and dilation are the same in both
// directions.
Operator Conv(OpType type, int stride, Padding padding, Activation activation, int dilation = 1) {
    Operator op;
    op.type = type;
    op.strideH = op.strideW = stride;
    op.padding = padding;
    op.activation = activation;
    op.dilationH = op.dilationW = dilation;
    return op;
}

// The build function receives an empty GraphBuilder and fills it; the name ends up in the test
// name and in the failure text.
struct Case {
    const char* name;
    std::function<void(GraphBuilder&)> build;
};

// Shapes are batch, height, width, channels. The output shapes are worked out by hand: Same
// padding gives the input size divided by the stride, rounded up; Valid gives (input - filter) /
// stride, rounded down, plus 1.
const Case kCases[] = {
    {"conv 3x3 stride 1 same relu",
     [](GraphBuilder& g) {
         int in = g.Input({1, 9, 9, 5});
         // The weights are 7 filters of 3x3 over the 5 input channels, with one bias for each
         // filter.
         g.Op(Conv(OpType::Conv2D, 1, Padding::Same, Activation::Relu), {in, g.Constant({7, 3, 3, 5}), g.Constant({7})}, std::vector<int>({1, 9, 9, 7}));
     }},
    {"conv 3x3 stride 2 valid relu6",
     [](GraphBuilder& g) {
         int in = g.Input({1, 10, 11, 4});
         // (10 - 3) / 2 + 1 gives 4 rows and (11 - 3) / 2 + 1 gives 5 columns. The unequal sides
         // would show up height and width being swapped.
         g.Op(Conv(OpType::Conv2D, 2, Padding::Valid, Activation::Relu6), {in, g.Constant({6, 3, 3, 4}), g.Constant({6})}, std::vector<int>({1, 4, 5, 6}));
     }},
    {"conv 5x5 stride 2 same, no bias",
     [](GraphBuilder& g) {
         int in = g.Input({1, 12, 12, 3});
         // An input index of -1 means the operator has no bias.
         g.Op(Conv(OpType::Conv2D, 2, Padding::Same, Activation::None), {in, g.Constant({8, 5, 5, 3}), -1}, std::vector<int>({1, 6, 6, 8}));
     }},
    {"conv 1x1",
     [](GraphBuilder& g) {
         int in = g.Input({1, 6, 7, 16});
         g.Op(Conv(OpType::Conv2D, 1, Padding::Same, Activation::ReluN1To1), {in, g.Constant({24, 1, 1, 16}), g.Constant({24})}, std::vector<int>({1, 6, 7, 24}));
     }},
    {"conv 3x3 dilation 2",
     [](GraphBuilder& g) {
         int in = g.Input({1, 11, 11, 3});
         // With dilation 2 the 3x3 filter reaches over 5x5 pixels, and the padding has to grow
         // with it to keep the output at 11x11.
         g.Op(Conv(OpType::Conv2D, 1, Padding::Same, Activation::None, 2), {in, g.Constant({4, 3, 3, 3}), g.Constant({4})}, std::vector<int>({1, 11, 11, 4}));
     }},
    {"depthwise 3x3 stride 1 same",
     [](GraphBuilder& g) {
         int in = g.Input({1, 8, 8, 6});
         // In a depthwise convolution each channel has its own filter; the weights have a leading
         // 1 and count the output channels last.
         g.Op(Conv(OpType::DepthwiseConv2D, 1, Padding::Same, Activation::Relu), {in, g.Constant({1, 3, 3, 6}), g.Constant({6})}, std::vector<int>({1, 8, 8, 6}));
     }},
    {"depthwise 3x3 stride 2 valid",
     [](GraphBuilder& g) {
         int in = g.Input({1, 10, 10, 8});
         g.Op(Conv(OpType::DepthwiseConv2D, 2, Padding::Valid, Activation::None), {in, g.Constant({1, 3, 3, 8}), g.Constant({8})}, std::vector<int>({1, 4, 4, 8}));
     }},
    {"depthwise 5x5 stride 2 same, multiplier 2",
     [](GraphBuilder& g) {
         int in = g.Input({1, 9, 9, 3});
         Operator op = Conv(OpType::DepthwiseConv2D, 2, Padding::Same, Activation::Relu6);
         // Each of the 3 input channels feeds 2 outputs, hence 6 filters and 6 biases. The height
         // and width of 9 at stride 2 round up to 5.
         op.depthMultiplier = 2;
         g.Op(op, {in, g.Constant({1, 5, 5, 6}), g.Constant({6})}, std::vector<int>({1, 5, 5, 6}));
     }},
    {"max pool 2x2 stride 2 valid",
     [](GraphBuilder& g) {
         int in = g.Input({1, 8, 10, 5});
         Operator op;
         op.type = OpType::MaxPool2D;
         // Pooling has no weights tensor to take a size from, so the window is set on the operator
         // itself.
         op.filterH = op.filterW = op.strideH = op.strideW = 2;
         g.Op(op, {in}, std::vector<int>({1, 4, 5, 5}));
     }},
    {"max pool 3x3 stride 2 same",
     [](GraphBuilder& g) {
         int in = g.Input({1, 9, 9, 4});
         Operator op;
         op.type = OpType::MaxPool2D;
         op.filterH = op.filterW = 3;
         op.strideH = op.strideW = 2;
         op.padding = Padding::Same;
         // Five windows of 3 at stride 2 span 11 cells over an input of 9, so one cell of padding
         // lies on each side. The padding must not take part in the maximum, or all-negative edges
         // would come out wrong.
         g.Op(op, {in}, std::vector<int>({1, 5, 5, 4}));
     }},
    {"add relu6",
     [](GraphBuilder& g) {
         // With inputs between -3 and 3 the sums lie between -6 and 6, so it is the lower bound of
         // Relu6 that cuts here.
         int a = g.Input({1, 5, 5, 7}), b = g.Input({1, 5, 5, 7});
         Operator op;
         op.type = OpType::Add;
         op.activation = Activation::Relu6;
         g.Op(op, {a, b}, std::vector<int>({1, 5, 5, 7}));
     }},
    {"add broadcast constant",
     [](GraphBuilder& g) {
         int a = g.Input({1, 4, 3, 6});
         Operator op;
         op.type = OpType::Add;
         // The six values are spread over all 4x3 positions, one for each channel.
         g.Op(op, {a, g.Constant({1, 1, 1, 6})}, std::vector<int>({1, 4, 3, 6}));
     }},
    {"pad",
     [](GraphBuilder& g) {
         int in = g.Input({1, 4, 5, 3});
         Operator op;
         op.type = OpType::Pad;
         // The numbers are pairs of before and after for each dimension: height 1 + 4 + 2 = 7,
         // width 0 + 5 + 1 = 6, channels 0 + 3 + 3 = 6. The uneven pairs reveal a mix-up of the
         // two sides.
         g.Op(op, {in, g.Ints({4, 2}, {0, 0, 1, 2, 0, 1, 0, 3})}, std::vector<int>({1, 7, 6, 6}));
     }},
    {"resize bilinear half-pixel",
     [](GraphBuilder& g) {
         int in = g.Input({1, 4, 5, 3});
         Operator op;
         op.type = OpType::ResizeBilinear;
         op.halfPixelCenters = true;
         // Pixels are matched by their centres: output column 0 maps to (0 + 0.5) * 5 / 10 - 0.5 =
         // -0.25, outside the input, so the edge has to be held there.
         g.Op(op, {in, g.Ints({2}, {8, 10})}, std::vector<int>({1, 8, 10, 3}));
     }},
    {"resize bilinear align corners",
     [](GraphBuilder& g) {
         int in = g.Input({1, 3, 4, 2});
         Operator op;
         op.type = OpType::ResizeBilinear;
         op.alignCorners = true;
         // First and last pixels coincide, so the step is (3 - 1) / (7 - 1) = 1/3 down and (4 - 1)
         // / (9 - 1) = 3/8 across.
         g.Op(op, {in, g.Ints({2}, {7, 9})}, std::vector<int>({1, 7, 9, 2}));
     }},
    {"resize bilinear legacy",
     [](GraphBuilder& g) {
         int in = g.Input({1, 4, 4, 2});
         Operator op;
         op.type = OpType::ResizeBilinear;
         // With neither flag set the source position is simply the output index times input size
         // over output size: 4/6 down and 4/8 across.
         g.Op(op, {in, g.Ints({2}, {6, 8})}, std::vector<int>({1, 6, 8, 2}));
     }},
    {"reshape",
     [](GraphBuilder& g) {
         int in = g.Input({1, 4, 4, 6});
         Operator op;
         op.type = OpType::Reshape;
         // The 4 * 4 * 6 = 96 values stay in order and are only counted differently, as 32 * 3.
         g.Op(op, {in, g.Ints({3}, {1, 32, 3})}, std::vector<int>({1, 32, 3}));
     }},
    {"logistic",
     [](GraphBuilder& g) {
         int in = g.Input({1, 3, 3, 5});
         Operator op;
         op.type = OpType::Logistic;
         g.Op(op, {in}, std::vector<int>({1, 3, 3, 5}));
     }},
    {"depth to space",
     [](GraphBuilder& g) {
         int in = g.Input({1, 3, 4, 12});
         Operator op;
         op.type = OpType::DepthToSpace;
         op.blockSize = 2;
         // Every 12 channels become a block of 2x2 pixels with 12 / 4 = 3 channels, which doubles
         // height and width.
         g.Op(op, {in}, std::vector<int>({1, 6, 8, 3}));
     }},
    {"three reshaped heads concatenated",
     [](GraphBuilder& g) {
         int in = g.Input({1, 4, 4, 6});
         std::vector<int> heads;
         // The heads have 2, 3 and 4 channels over 16 positions, so they flatten to 32, 48 and 64
         // rows. Joined along axis 1 they give 16 * 9 = 144, and the differing lengths would
         // expose a wrong offset.
         for (int k = 0; k < 3; ++k) {
             const int channels = 2 + k;
             const int conv = g.Op(Conv(OpType::Conv2D, 1, Padding::Same, Activation::None),
                                   {in, g.Constant({channels, 1, 1, 6}), g.Constant({channels})}, {1, 4, 4, channels});
             Operator reshape;
             reshape.type = OpType::Reshape;
             // This reshape has no shape tensor, unlike the case above, so the target has to come
             // from the output tensor's shape.
             heads.push_back(g.Op(reshape, {conv}, {1, 16 * channels, 1}));
         }
         Operator op;
         op.type = OpType::Concatenation;
         op.axis = 1;
         g.Op(op, heads, std::vector<int>({1, 16 * 9, 1}));
     }},
};

class OperatorTest : public ::testing::TestWithParam<Case> {};

TEST_P(OperatorTest, XnnpackMatchesTheReferenceLoops) {
    GraphBuilder g;
    GetParam().build(g);
    // Checked before any runner is made, so a wrongly built case fails here and does not look like
    // a difference between the runners.
    ASSERT_EQ(ValidateModel(g.model), "");
    // Both runners share this one model and so compute with the same weights.
    auto model = std::make_shared<const Model>(g.model);
    std::string error;
    auto fast = MakeXnnRunner(model, 2, &error);
    ASSERT_TRUE(fast) << error;
    auto reference = MakeReferenceRunner(model);
    std::mt19937 rng(11);
    // The range reaches well past zero on both sides, so the activations have something to cut.
    std::uniform_real_distribution<float> u(-3, 3);
    for (std::size_t i = 0; i < model->inputs.size(); ++i) {
        auto a = fast->Input(i);
        auto b = reference->Input(i);
        ASSERT_EQ(a.size(), b.size());
        // One random number goes to both runners; drawing separately for each would make the
        // outputs impossible to compare.
        for (std::size_t k = 0; k < a.size(); ++k) a[k] = b[k] = u(rng);
    }
    ASSERT_TRUE(fast->Invoke(&error)) << error;
    ASSERT_TRUE(reference->Invoke(&error));
    const auto got = fast->Output(0), want = reference->Output(0);
    ASSERT_EQ(got.size(), want.size());
    float worst = 0, largest = 0;
    for (std::size_t k = 0; k < got.size(); ++k) {
        worst = std::max(worst, std::fabs(got[k] - want[k]));
        largest = std::max(largest, std::fabs(want[k]));
    }
    // The tolerance grows with the output: with a largest value of 20 the two may differ by 0.002.
    // Below 1 it stays at 0.0001, so small outputs are not held to an unreachable precision.
    EXPECT_LE(worst, 1e-4f * std::max(1.0f, largest)) << GetParam().name;
    EXPECT_GT(largest, 0.0f) << "the output is all zero; the case shows nothing";
}

INSTANTIATE_TEST_SUITE_P(Operators, OperatorTest, ::testing::ValuesIn(kCases), [](const ::testing::TestParamInfo<Case>& param) {
    // Googletest allows only letters, digits and underscores here, so "conv 1x1" becomes conv_1x1.
    // Two cases must not end up with the same name after this.
    std::string name = param.param.name;
    for (auto& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
});

TEST(Operators, ConcatenationFeedingAnOperatorIsRefusedByTheFastRunner) {
    GraphBuilder g;
    int a = g.Input({1, 2, 2, 1}), b = g.Input({1, 2, 2, 1});
    Operator concat;
    concat.type = OpType::Concatenation;
    concat.axis = 3;
    // The joined tensor is read by another operator and not handed out as a result, which is what
    // sets this graph apart from the heads case above.
    const int joined = g.Op(concat, {a, b}, {1, 2, 2, 2});
    Operator logistic;
    logistic.type = OpType::Logistic;
    g.Op(logistic, {joined}, {1, 2, 2, 2});
    g.model.name = "joined";
    ASSERT_EQ(ValidateModel(g.model), "");
    std::string error;
    // The model passes validation, yet making the runner already fails, so a caller learns of the
    // limit before any picture is run. The model's name leads the message.
    EXPECT_FALSE(MakeXnnRunner(std::make_shared<const Model>(g.model), 1, &error));
    EXPECT_NE(error.find("joined: a concatenation feeds an operator"), std::string::npos) << error;
}

TEST(Operators, HalfPrecisionValuesConvert) {
    // A half has one sign bit, five exponent bits biased by 15 and ten fraction bits. 0x3c00 has
    // exponent 15 and no fraction, so 1; 0xc000 has the sign set and exponent 16, so -2.
    EXPECT_EQ(HalfToFloat(0x3c00), 1.0f);
    EXPECT_EQ(HalfToFloat(0xc000), -2.0f);
    EXPECT_EQ(HalfToFloat(0x0000), 0.0f);
    EXPECT_FLOAT_EQ(HalfToFloat(0x0001), 5.9604645e-8f);  // smallest subnormal
    // The largest finite half: exponent 30 with a full fraction, (2 - 1/1024) * 32768 = 65504. The
    // next pattern, 0x7c00, has all exponent bits set and no fraction, which means infinity.
    EXPECT_FLOAT_EQ(HalfToFloat(0x7bff), 65504.0f);
    EXPECT_TRUE(std::isinf(HalfToFloat(0x7c00)));
}

}  // namespace
