#pragma once

// Small helpers shared by the fuzz targets: a reader that splits the fuzzer's
// bytes into the pieces a target needs, and quiet logs (a reader that logs
// every bad input would spend the run writing to the console).

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/core/Log.h"

namespace fuzz {

class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    bool Empty() const { return pos_ >= size_; }
    uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    template <class T>
    T Value() {
        T out{};
        size_t n = std::min(sizeof(T), size_ - pos_);
        std::memcpy(&out, data_ + pos_, n);
        pos_ += n;
        return out;
    }
    // Up to the next NUL (dropped) or the end: how the seeds spell a list of
    // texts (method, path, header, body, ...) in one file.
    std::string Piece() {
        size_t start = pos_;
        while (pos_ < size_ && data_[pos_] != 0) ++pos_;
        std::string out(reinterpret_cast<const char*>(data_ + start), pos_ - start);
        if (pos_ < size_) ++pos_;
        return out;
    }
    // A two-byte length (little-endian), then that many bytes (fewer at
    // the end): binary frames, which may hold NUL bytes.
    std::string Sized() {
        const size_t n = std::min<size_t>(Value<uint16_t>(), size_ - pos_);
        std::string out(reinterpret_cast<const char*>(data_ + pos_), n);
        pos_ += n;
        return out;
    }
    std::string Rest() {
        std::string out(reinterpret_cast<const char*>(data_ + pos_), size_ - pos_);
        pos_ = size_;
        return out;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

inline std::string_view Text(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// Call once at start-up (a static initialiser in each target).
inline bool QuietLogs() {
    engine::Log::SetConsoleEnabled(false);
    return true;
}

}  // namespace fuzz
