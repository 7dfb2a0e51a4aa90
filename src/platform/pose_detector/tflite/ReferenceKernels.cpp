/*
 * Computes each supported operator with plain nested loops over float tensors.
 * RunReferenceOperator picks the kernel from the operator's type; the kernels take shapes and
 * integer parameters from the model, fetch float data through the given lookup, and write the
 * whole output into a buffer the caller has sized. Four-dimensional data is laid out batch,
 * height, width, channel, with the channel varying fastest. Concatenate is also reachable on its
 * own, for a runner that needs just this kernel.
 */
#include "platform/pose_detector/tflite/ReferenceKernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace platform::tflite {
namespace {

// Applies the activation fused into an operator to one finished output value.
float Activate(float v, Activation a) {
    switch (a) {
        case Activation::None: return v;
        case Activation::Relu: return std::max(v, 0.0f);
        case Activation::ReluN1To1: return std::clamp(v, -1.0f, 1.0f);
        case Activation::Relu6: return std::clamp(v, 0.0f, 6.0f);
    }
    return v;
}

// The padding before the first row or column ("SAME" puts the smaller half
// first).
int PadBefore(int in, int out, int kernel, int stride, int dilation, Padding padding) {
    if (padding == Padding::Valid) return 0;
    // The last window starts at (out - 1) * stride and spans (kernel - 1) * dilation + 1
    // positions; what exceeds the input is the total padding. For input 224, output 112, kernel 3,
    // stride 2 this is 222 + 3 - 224 = 1, and half of it rounds down to 0, so the single extra row
    // falls at the end. A stride larger than the kernel can make the total negative, which counts
    // as none.
    const int needed = (out - 1) * stride + (kernel - 1) * dilation + 1 - in;
    return std::max(needed, 0) / 2;
}

struct Dims4 {
    int n = 1, h = 1, w = 1, c = 1;
};

// Reads four entries unchecked, so the shape must have four dimensions.
Dims4 D4(const std::vector<int>& s) { return {s[0], s[1], s[2], s[3]}; }

// Covers both convolution kinds: a plain one sums over all input channels for each output channel,
// a depthwise one reads a single input channel.
void Convolution(const Model& m, const Operator& op, const TensorData& data, float* out) {
    const auto& inT = m.tensors[static_cast<std::size_t>(op.inputs[0])];
    const auto& fT = m.tensors[static_cast<std::size_t>(op.inputs[1])];
    const auto& oT = m.tensors[static_cast<std::size_t>(op.outputs[0])];
    const float* in = data(op.inputs[0]);
    const float* filter = data(op.inputs[1]);
    // The bias is optional: it may be absent from the list or given as a negative index.
    const float* bias = op.inputs.size() > 2 && op.inputs[2] >= 0 ? data(op.inputs[2]) : nullptr;
    const Dims4 i = D4(inT.shape), o = D4(oT.shape);
    const int kh = fT.shape[1], kw = fT.shape[2];
    const bool depthwise = op.type == OpType::DepthwiseConv2D;
    const int padT = PadBefore(i.h, o.h, kh, op.strideH, op.dilationH, op.padding);
    const int padL = PadBefore(i.w, o.w, kw, op.strideW, op.dilationW, op.padding);
    for (int n = 0; n < o.n; ++n)
        for (int y = 0; y < o.h; ++y)
            for (int x = 0; x < o.w; ++x)
                for (int oc = 0; oc < o.c; ++oc) {
                    float sum = bias ? bias[oc] : 0.0f;
                    for (int ky = 0; ky < kh; ++ky) {
                        const int iy = y * op.strideH - padT + ky * op.dilationH;
                        // Positions in the padding are skipped, which equals adding zeros.
                        if (iy < 0 || iy >= i.h) continue;
                        for (int kx = 0; kx < kw; ++kx) {
                            const int ix = x * op.strideW - padL + kx * op.dilationW;
                            if (ix < 0 || ix >= i.w) continue;
                            // The cast on the first factor makes the whole index computation run
                            // in size_t, so large tensors do not overflow int.
                            const float* px = in + ((static_cast<std::size_t>(n) * i.h + iy) * i.w + ix) * i.c;
                            if (depthwise) {
                                // Each input channel feeds depthMultiplier consecutive output
                                // channels: with a multiplier of 2, output channels 4 and 5 both
                                // read input channel 2. The filter stores its output channel last
                                // here.
                                const int ic = oc / op.depthMultiplier;
                                sum += px[ic] * filter[(static_cast<std::size_t>(ky) * kw + kx) * o.c + oc];
                            } else {
                                // A plain filter stores the output channel first, so the weights
                                // for all input channels at one kernel position lie next to each
                                // other.
                                const float* f = filter + ((static_cast<std::size_t>(oc) * kh + ky) * kw + kx) * i.c;
                                for (int ic = 0; ic < i.c; ++ic) sum += px[ic] * f[ic];
                            }
                        }
                    }
                    out[((static_cast<std::size_t>(n) * o.h + y) * o.w + x) * o.c + oc] = Activate(sum, op.activation);
                }
}

void MaxPool(const Model& m, const Operator& op, const TensorData& data, float* out) {
    const Dims4 i = D4(m.tensors[static_cast<std::size_t>(op.inputs[0])].shape);
    const Dims4 o = D4(m.tensors[static_cast<std::size_t>(op.outputs[0])].shape);
    const float* in = data(op.inputs[0]);
    const int padT = PadBefore(i.h, o.h, op.filterH, op.strideH, 1, op.padding);
    const int padL = PadBefore(i.w, o.w, op.filterW, op.strideW, 1, op.padding);
    for (int n = 0; n < o.n; ++n)
        for (int y = 0; y < o.h; ++y)
            for (int x = 0; x < o.w; ++x)
                for (int c = 0; c < o.c; ++c) {
                    // Starting from minus infinity and skipping padded positions keeps padding out
                    // of the result; counting it as zero would give 0 for a border window holding
                    // only negative values.
                    float best = -std::numeric_limits<float>::infinity();
                    for (int ky = 0; ky < op.filterH; ++ky)
                        for (int kx = 0; kx < op.filterW; ++kx) {
                            const int iy = y * op.strideH - padT + ky, ix = x * op.strideW - padL + kx;
                            if (iy < 0 || iy >= i.h || ix < 0 || ix >= i.w) continue;
                            best = std::max(best, in[((static_cast<std::size_t>(n) * i.h + iy) * i.w + ix) * i.c + c]);
                        }
                    out[((static_cast<std::size_t>(n) * o.h + y) * o.w + x) * o.c + c] = Activate(best, op.activation);
                }
}

// Shapes padded at the front to four dimensions.
std::vector<int> As4(std::vector<int> s) {
    while (s.size() < 4) s.insert(s.begin(), 1);
    return s;
}

// Adds two tensors with broadcasting: a dimension of size 1 is repeated along the output's
// matching dimension, after missing leading dimensions have been filled with 1.
void Add(const Model& m, const Operator& op, const TensorData& data, float* out) {
    const auto a = As4(m.tensors[static_cast<std::size_t>(op.inputs[0])].shape);
    const auto b = As4(m.tensors[static_cast<std::size_t>(op.inputs[1])].shape);
    const auto o = As4(m.tensors[static_cast<std::size_t>(op.outputs[0])].shape);
    const float* pa = data(op.inputs[0]);
    const float* pb = data(op.inputs[1]);
    // Builds the row-major offset, using coordinate 0 wherever the operand's size is 1. A shape of
    // {3} becomes {1, 1, 1, 3}, so position (0, 5, 7, 2) reads element 2.
    auto index = [](const std::vector<int>& s, const int (&at)[4]) {
        std::size_t k = 0;
        for (int d = 0; d < 4; ++d) k = k * static_cast<std::size_t>(s[static_cast<std::size_t>(d)]) + static_cast<std::size_t>(s[static_cast<std::size_t>(d)] == 1 ? 0 : at[d]);
        return k;
    };
    std::size_t k = 0;
    for (int d0 = 0; d0 < o[0]; ++d0)
        for (int d1 = 0; d1 < o[1]; ++d1)
            for (int d2 = 0; d2 < o[2]; ++d2)
                for (int d3 = 0; d3 < o[3]; ++d3) {
                    const int at[4] = {d0, d1, d2, d3};
                    out[k++] = Activate(pa[index(a, at)] + pb[index(b, at)], op.activation);
                }
}

// Handles tensors of up to four dimensions, since As4 only adds dimensions and `before` has four
// places.
void Pad(const Model& m, const Operator& op, const TensorData& data, float* out) {
    const auto& inT = m.tensors[static_cast<std::size_t>(op.inputs[0])];
    const auto& pads = m.tensors[static_cast<std::size_t>(op.inputs[1])].intData;
    const auto& oT = m.tensors[static_cast<std::size_t>(op.outputs[0])];
    const float* in = data(op.inputs[0]);
    const std::size_t rank = inT.shape.size();
    // Zeroes everything first, because the loops below write only the places that receive an input
    // element.
    std::fill(out, out + oT.ElementCount(), 0.0f);
    const auto i = As4(inT.shape), o = As4(oT.shape);
    int before[4] = {0, 0, 0, 0};
    // Shifts the leading pads to match the shapes extended at the front. The trailing pads are not
    // read, as the output shape already includes them: width 4 padded by 1 and 2 gives 7, the
    // input fills columns 1 to 4, and 0, 5 and 6 stay zero.
    for (std::size_t d = 0; d < rank; ++d) before[4 - rank + d] = pads[2 * d];
    std::size_t k = 0;
    for (int d0 = 0; d0 < i[0]; ++d0)
        for (int d1 = 0; d1 < i[1]; ++d1)
            for (int d2 = 0; d2 < i[2]; ++d2)
                for (int d3 = 0; d3 < i[3]; ++d3) {
                    const std::size_t at = ((static_cast<std::size_t>(d0 + before[0]) * o[1] + (d1 + before[1])) * o[2] + (d2 + before[2])) * o[3] + (d3 + before[3]);
                    out[at] = in[k++];
                }
}

void ResizeBilinear(const Model& m, const Operator& op, const TensorData& data, float* out) {
    const Dims4 i = D4(m.tensors[static_cast<std::size_t>(op.inputs[0])].shape);
    const Dims4 o = D4(m.tensors[static_cast<std::size_t>(op.outputs[0])].shape);
    const float* in = data(op.inputs[0]);
    auto scale = [&](int inSize, int outSize) {
        // With aligned corners the first and last samples of both grids coincide: 4 to 7 gives 3 /
        // 6 = 0.5, and output 6 reads source 3. An output of size 1 takes the other formula, which
        // avoids dividing by zero.
        if (op.alignCorners && outSize > 1) return static_cast<float>(inSize - 1) / static_cast<float>(outSize - 1);
        return static_cast<float>(inSize) / static_cast<float>(outSize);
    };
    const float sy = scale(i.h, o.h), sx = scale(i.w, o.w);
    // Finds the source position and the two samples around it, clamped to the input. Resizing 2 to
    // 4 with half-pixel centres puts output 1 at 0.25, between samples 0 and 1.
    auto source = [&](int v, float s, int size, int& lo, int& hi) {
        const float f = op.halfPixelCenters ? (static_cast<float>(v) + 0.5f) * s - 0.5f : static_cast<float>(v) * s;
        lo = std::max(static_cast<int>(std::floor(f)), 0);
        hi = std::min(static_cast<int>(std::ceil(f)), size - 1);
        return f;
    };
    for (int n = 0; n < o.n; ++n)
        for (int y = 0; y < o.h; ++y) {
            int y0, y1;
            const float fy = source(y, sy, i.h, y0, y1);
            // At the border the weight may leave 0..1, as for a position of -0.25 where y0 is 0.
            // Both neighbours are then the same sample and the two weights still add up to 1, so
            // the result is that sample.
            const float wy = fy - static_cast<float>(y0);
            for (int x = 0; x < o.w; ++x) {
                int x0, x1;
                const float fx = source(x, sx, i.w, x0, x1);
                const float wx = fx - static_cast<float>(x0);
                for (int c = 0; c < o.c; ++c) {
                    auto at = [&](int yy, int xx) { return in[((static_cast<std::size_t>(n) * i.h + yy) * i.w + xx) * i.c + c]; };
                    const float top = at(y0, x0) * (1 - wx) + at(y0, x1) * wx;
                    const float bottom = at(y1, x0) * (1 - wx) + at(y1, x1) * wx;
                    out[((static_cast<std::size_t>(n) * o.h + y) * o.w + x) * o.c + c] = top * (1 - wy) + bottom * wy;
                }
            }
        }
}

void DepthToSpace(const Model& m, const Operator& op, const TensorData& data, float* out) {
    const Dims4 i = D4(m.tensors[static_cast<std::size_t>(op.inputs[0])].shape);
    const Dims4 o = D4(m.tensors[static_cast<std::size_t>(op.outputs[0])].shape);
    const float* in = data(op.inputs[0]);
    const int b = op.blockSize;
    for (int n = 0; n < o.n; ++n)
        for (int y = 0; y < o.h; ++y)
            for (int x = 0; x < o.w; ++x)
                for (int c = 0; c < o.c; ++c) {
                    // Each input pixel spreads its channels over a b by b block of output pixels,
                    // row by row. With b = 2 and 3 output channels, output pixel (y 3, x 2) reads
                    // input pixel (1, 1) from channel (1 * 2 + 0) * 3 = 6 on.
                    const int iy = y / b, ix = x / b, ic = ((y % b) * b + (x % b)) * o.c + c;
                    out[((static_cast<std::size_t>(n) * o.h + y) * o.w + x) * o.c + c] =
                        in[((static_cast<std::size_t>(n) * i.h + iy) * i.w + ix) * i.c + ic];
                }
}

}  // namespace

// Joins the inputs along op.axis by copying contiguous runs. The axis must be non-negative, the
// inputs may differ in size only along it, and `out` must not overlap an input, since memcpy does
// the copying.
void Concatenate(const Model& m, const Operator& op, const TensorData& data, float* out) {
    const auto& oShape = m.tensors[static_cast<std::size_t>(op.outputs[0])].shape;
    std::size_t outer = 1, inner = 1;
    for (int d = 0; d < op.axis; ++d) outer *= static_cast<std::size_t>(oShape[static_cast<std::size_t>(d)]);
    for (std::size_t d = static_cast<std::size_t>(op.axis) + 1; d < oShape.size(); ++d) inner *= static_cast<std::size_t>(oShape[d]);
    // Joining {2, 3} and {2, 1} on axis 1 gives outer 2, inner 1 and outRow 4. The first input
    // copies 3 values to positions 0 and 4, the second 1 value to positions 3 and 7.
    const std::size_t outRow = static_cast<std::size_t>(oShape[static_cast<std::size_t>(op.axis)]) * inner;
    std::size_t offset = 0;
    for (int input : op.inputs) {
        const auto& s = m.tensors[static_cast<std::size_t>(input)].shape;
        const std::size_t row = static_cast<std::size_t>(s[static_cast<std::size_t>(op.axis)]) * inner;
        const float* src = data(input);
        for (std::size_t r = 0; r < outer; ++r) std::memcpy(out + r * outRow + offset, src + r * row, row * sizeof(float));
        offset += row;
    }
    if (op.activation != Activation::None) {
        const std::size_t count = outer * outRow;
        for (std::size_t k = 0; k < count; ++k) out[k] = Activate(out[k], op.activation);
    }
}

void RunReferenceOperator(const Model& m, const Operator& op, const TensorData& data, float* out) {
    switch (op.type) {
        case OpType::Conv2D:
        case OpType::DepthwiseConv2D: Convolution(m, op, data, out); break;
        case OpType::MaxPool2D: MaxPool(m, op, data, out); break;
        case OpType::Add: Add(m, op, data, out); break;
        case OpType::Pad: Pad(m, op, data, out); break;
        case OpType::ResizeBilinear: ResizeBilinear(m, op, data, out); break;
        case OpType::DepthToSpace: DepthToSpace(m, op, data, out); break;
        case OpType::Concatenation: Concatenate(m, op, data, out); break;
        // Only the shape changes, never the order of the elements, so a straight copy is enough.
        case OpType::Reshape: {
            const auto& t = m.tensors[static_cast<std::size_t>(op.outputs[0])];
            std::memcpy(out, data(op.inputs[0]), t.ElementCount() * sizeof(float));
            break;
        }
        case OpType::Logistic: {
            const auto count = m.tensors[static_cast<std::size_t>(op.outputs[0])].ElementCount();
            const float* in = data(op.inputs[0]);
            for (std::size_t k = 0; k < count; ++k) out[k] = 1.0f / (1.0f + std::exp(-in[k]));
            break;
        }
    }
}

}  // namespace platform::tflite
