/*
 * Lends out RGBA buffers up to a fixed number and takes them back through the deleter of the
 * shared pointer. ResizeTexture sets the size, TryGetTextureFrame reuses or allocates a frame, and
 * CopyFrom fills it. The bookkeeping sits in a mutex-guarded State that deleters reach through a
 * weak pointer, whichever thread they run on.
 */
#include "pose/capture/TextureFramePool.h"

#include <cstring>

namespace Morvexa {

// Widened before multiplying to avoid int overflow; 1280 by 720 takes 3,686,400 bytes.
TextureFrame::TextureFrame(int width, int height)
    : width_(width), height_(height), pixels_(static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {}

bool TextureFrame::CopyFrom(const engine::FrameView& view) {
    if (view.Empty() || view.width != width_ || view.height != height_ || view.stride < width_ * 4) return false;
    const size_t row = static_cast<size_t>(width_) * 4;
    if (static_cast<size_t>(view.stride) == row) {
        std::memcpy(pixels_.data(), view.pixels, row * static_cast<size_t>(height_));
    } else {
        // Skips the padding at row ends: at width 100 and stride 448, 400 bytes are copied and 48
        // passed over.
        for (int y = 0; y < height_; ++y)
            std::memcpy(pixels_.data() + row * static_cast<size_t>(y), view.pixels + static_cast<size_t>(view.stride) * static_cast<size_t>(y), row);
    }
    info_ = view.info;
    return true;
}

struct TextureFramePool::State {
    std::mutex mutex;
    int width = 0;
    int height = 0;
    size_t inUse = 0;
    // Holds frames of the current size only, since a resize clears it and the deleter compares
    // sizes.
    std::vector<std::unique_ptr<TextureFrame>> free;
};

TextureFramePool::TextureFramePool(size_t poolSize) : poolSize_(poolSize == 0 ? 1 : poolSize), state_(std::make_shared<State>()) {}

TextureFramePool::~TextureFramePool() = default;

void TextureFramePool::ResizeTexture(int width, int height) {
    std::lock_guard lock(state_->mutex);
    if (width == state_->width && height == state_->height) return;
    // A size of zero or less is stored as 0, which makes TryGetTextureFrame return null.
    state_->width = width > 0 ? width : 0;
    state_->height = height > 0 ? height : 0;
    state_->free.clear();
}

std::shared_ptr<TextureFrame> TextureFramePool::TryGetTextureFrame() {
    std::unique_ptr<TextureFrame> frame;
    int width = 0;
    int height = 0;
    {
        std::lock_guard lock(state_->mutex);
        if (state_->width == 0 || state_->height == 0 || state_->inUse >= poolSize_) return nullptr;
        if (!state_->free.empty()) {
            frame = std::move(state_->free.back());
            state_->free.pop_back();
        }
        // The slot is claimed under the lock, but a new buffer is allocated outside it. Should a
        // resize slip in between, the deleter discards the frame on return.
        ++state_->inUse;
        width = state_->width;
        height = state_->height;
    }
    if (!frame) frame = std::make_unique<TextureFrame>(width, height);
    // The deleter holds the pool's state weakly: a frame that outlives the
    // pool is simply freed.
    std::weak_ptr<State> home = state_;
    return std::shared_ptr<TextureFrame>(frame.release(), [home](TextureFrame* f) {
        // Frees the frame on every path that does not put it back in the list.
        std::unique_ptr<TextureFrame> owned(f);
        auto state = home.lock();
        if (!state) return;
        std::lock_guard lock(state->mutex);
        if (state->inUse > 0) --state->inUse;
        if (owned->width() == state->width && owned->height() == state->height) state->free.push_back(std::move(owned));
    });
}

int TextureFramePool::textureWidth() const {
    std::lock_guard lock(state_->mutex);
    return state_->width;
}

int TextureFramePool::textureHeight() const {
    std::lock_guard lock(state_->mutex);
    return state_->height;
}

size_t TextureFramePool::FreeCount() const {
    std::lock_guard lock(state_->mutex);
    return state_->free.size();
}

size_t TextureFramePool::InUseCount() const {
    std::lock_guard lock(state_->mutex);
    return state_->inUse;
}

}  // namespace Morvexa
