/*
 * Keeps a picture's size and its RGBA8 bytes consistent: the buffer is built as width * height * 4
 * bytes, and a zero side collapses both sides to zero.
 */
#include "engine/media/Texture.h"

#include <algorithm>
#include <cstddef>

namespace engine {

namespace {

std::size_t ByteCount(int width, int height) {
    return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4u;
}

}  // namespace

Texture::Texture(int width, int height, std::string name)
    : width_(std::max(width, 0)), height_(std::max(height, 0)), name_(std::move(name)) {
    if (width_ == 0 || height_ == 0) width_ = height_ = 0;
    pixels_.assign(ByteCount(width_, height_), 0);
}

Texture::Texture(int width, int height, std::vector<std::uint8_t> rgba, std::string name)
    : Texture(width, height, std::move(name)) {
    if (rgba.size() == pixels_.size()) pixels_ = std::move(rgba);
}

// The revision moves when the reference is handed out, not when bytes are written, so take it anew
// for a later round of writes.
std::vector<std::uint8_t>& Texture::MutablePixels() {
    ++revision_;
    return pixels_;
}

Rgba8 Texture::GetPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return {};
    // Row-major offset: in a picture 10 wide, pixel (3, 2) is number 23 and starts at byte 92.
    const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)) * 4u;
    return {pixels_[i], pixels_[i + 1], pixels_[i + 2], pixels_[i + 3]};
}

void Texture::SetPixel(int x, int y, Rgba8 colour) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)) * 4u;
    pixels_[i] = colour.r;
    pixels_[i + 1] = colour.g;
    pixels_[i + 2] = colour.b;
    pixels_[i + 3] = colour.a;
    ++revision_;
}

}  // namespace engine
