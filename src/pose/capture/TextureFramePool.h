#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/camera/CameraTypes.h"

namespace Morvexa {

// One RGBA picture on its way to the detector, with the source's time stamp.
class TextureFrame {
public:
    TextureFrame(int width, int height);

    int width() const { return width_; }
    int height() const { return height_; }
    const std::vector<std::uint8_t>& pixels() const { return pixels_; }
    const engine::FrameInfo& info() const { return info_; }

    // Copies a picture of the frame's size (false, and nothing copied, for
    // another size or an empty view).
    bool CopyFrom(const engine::FrameView& view);

private:
    int width_;
    int height_;
    std::vector<std::uint8_t> pixels_;
    engine::FrameInfo info_;
};

// A fixed number of reusable texture frames of one size, so no picture
// buffer is allocated per request. A frame taken from the pool comes back
// by itself when its last holder (the detector, on its own thread) lets go.
// After a resize, frames of the old size are discarded as they come back.
// Thread-safe.
class TextureFramePool {
public:
    explicit TextureFramePool(size_t poolSize = 10);
    ~TextureFramePool();
    TextureFramePool(const TextureFramePool&) = delete;
    TextureFramePool& operator=(const TextureFramePool&) = delete;

    void ResizeTexture(int width, int height);
    // Null when every frame is in use (or the pool has no size yet).
    std::shared_ptr<TextureFrame> TryGetTextureFrame();

    int textureWidth() const;
    int textureHeight() const;
    size_t poolSize() const { return poolSize_; }
    size_t FreeCount() const;
    size_t InUseCount() const;

private:
    struct State;
    size_t poolSize_;
    std::shared_ptr<State> state_;
};

}  // namespace Morvexa
