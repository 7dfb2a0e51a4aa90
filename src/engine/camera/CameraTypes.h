#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace engine {

// A capture mode: picture size and frames per second.
struct CameraResolution {
    int width = 0;
    int height = 0;
    double frameRate = 0;

    bool operator==(const CameraResolution&) const = default;
    bool SameSize(const CameraResolution& o) const { return width == o.width && height == o.height; }
    std::string ToString() const;
};

// Time stamp of one delivered picture. `timestamp` is the picture's own time
// in seconds: the position in the file for a video, the time since Play for
// a live device, index / frame rate for synthetic frames. `index` counts the
// pictures delivered since Play, from 0.
struct FrameInfo {
    double timestamp = 0;
    std::int64_t index = -1;
};

// A read-only view of one RGBA8 picture, rows top first, `stride` bytes apart.
struct FrameView {
    const std::uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;
    FrameInfo info;

    bool Empty() const { return pixels == nullptr || width <= 0 || height <= 0; }
    std::span<const std::uint8_t> Bytes() const {
        return Empty() ? std::span<const std::uint8_t>{}
                       : std::span<const std::uint8_t>(pixels, static_cast<size_t>(stride) * static_cast<size_t>(height));
    }
};

}  // namespace engine
