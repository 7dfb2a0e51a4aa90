#pragma once

#include <functional>

#include "platform/pose_detector/tflite/TfliteModel.h"

namespace platform::tflite {

// Where a kernel finds the values of a tensor (by index): a constant's own
// data or the runner's buffer.
using TensorData = std::function<const float*(int tensor)>;

// Runs one operator of `model` with plain loops, writing its output to `out`.
// The model must have passed ValidateModel.
void RunReferenceOperator(const Model& model, const Operator& op, const TensorData& input, float* out);

// Concatenation as block copies: the kernel the XNNPACK runner uses, since
// this XNNPACK has none.
void Concatenate(const Model& model, const Operator& op, const TensorData& input, float* out);

}  // namespace platform::tflite
