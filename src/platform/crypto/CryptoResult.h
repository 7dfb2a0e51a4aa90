#pragma once

#include "engine/core/Result.h"

namespace platform::crypto {

// A value, or the reason there is none. Decryption and decoding of outside
// data fail in here, never by an exception.
template <class T>
using Result = engine::Result<T>;

}  // namespace platform::crypto
