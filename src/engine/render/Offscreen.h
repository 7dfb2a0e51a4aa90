#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/Math.h"
#include "engine/media/Texture.h"

namespace engine {

// Paints the canvases into a picture in memory, without a display: the
// headless renderer behind screenshots and picture tests.
class OffscreenRenderer {
public:
    // A target of the given size (at least 1 x 1).
    OffscreenRenderer(int width, int height);
    ~OffscreenRenderer();
    OffscreenRenderer(const OffscreenRenderer&) = delete;
    OffscreenRenderer& operator=(const OffscreenRenderer&) = delete;

    bool ok() const;
    const std::string& error() const { return error_; }
    int width() const { return width_; }
    int height() const { return height_; }

    // Paints the canvases as they are now over `background`.
    void Render(Color background = Color::Black());
    // The last picture, RGBA, top row first.
    TexturePtr ReadPixels() const;
    bool SavePng(const std::filesystem::path& file, std::string* error = nullptr) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    int width_ = 0;
    int height_ = 0;
    std::string error_;
};

// Brings the canvases up to date for the current screen, paints them at the
// screen's size and writes a PNG.
bool SaveScreenshot(const std::filesystem::path& file, Color background = Color::Black(), std::string* error = nullptr);
// The same picture in memory (RGBA, top row first); null when no target
// could be made.
TexturePtr CaptureScreen(Color background = Color::Black());

}  // namespace engine
