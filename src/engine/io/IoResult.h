#pragma once

#include "engine/core/Result.h"

namespace engine {

// The outcomes of io calls.
template <class T>
using IoResult = Result<T>;
using IoStatus = Status;

}  // namespace engine
