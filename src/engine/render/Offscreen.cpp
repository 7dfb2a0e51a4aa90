/*
 * Paints the canvases into an SDL surface in memory and hands the result out as a texture or a
 * PNG. The constructor either makes both surface and painter or records an error, and the
 * painter's presence is what the other methods test. The free functions update the canvases first,
 * then use a target for a single picture.
 */
#include "engine/render/Offscreen.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "engine/canvas/Canvas.h"
#include "engine/canvas/Screen.h"
#include "engine/media/ImageCodec.h"
#include "engine/render/CanvasPainter.h"
#include "engine/render/SoftRaster.h"

namespace engine {

struct OffscreenRenderer::Impl {
    SDL_Surface* surface = nullptr;
    std::unique_ptr<CanvasPainter> painter;
    ~Impl() {
        painter.reset();
        if (surface) SDL_FreeSurface(surface);
    }
};

OffscreenRenderer::OffscreenRenderer(int width, int height)
    : impl_(std::make_unique<Impl>()), width_(std::max(1, width)), height_(std::max(1, height)) {
    // RGBA bytes in memory, as textures hold them.
    impl_->surface = SDL_CreateRGBSurfaceWithFormat(0, width_, height_, 32, SDL_PIXELFORMAT_ABGR8888);
    // Returning before the painter is made is what turns ok() false.
    if (!impl_->surface) {
        error_ = std::string("cannot make an off-screen picture: ") + SDL_GetError();
        return;
    }
    impl_->painter = std::make_unique<CanvasPainter>();
}

OffscreenRenderer::~OffscreenRenderer() = default;

bool OffscreenRenderer::ok() const { return impl_->painter != nullptr; }

void OffscreenRenderer::Render(Color background) {
    if (!ok()) return;
    SDL_Surface* s = impl_->surface;
    SDL_LockSurface(s);
    // The raster writes straight into the surface's memory, so it is used only between lock and
    // unlock.
    SoftRaster raster(static_cast<std::uint8_t*>(s->pixels), s->w, s->h, s->pitch);
    impl_->painter->Paint(raster, background);
    SDL_UnlockSurface(s);
}

TexturePtr OffscreenRenderer::ReadPixels() const {
    // Made before the check, so a failed target gives a texture of the right size with nothing
    // copied in, not null.
    auto picture = std::make_shared<Texture>(width_, height_, "screenshot");
    if (!ok()) return picture;
    SDL_Surface* s = impl_->surface;
    SDL_LockSurface(s);
    auto& px = picture->MutablePixels();
    // Copied row by row because the surface's pitch may be larger than the texture's packed width
    // * 4.
    for (int y = 0; y < height_; ++y)
        std::memcpy(px.data() + static_cast<size_t>(y) * static_cast<size_t>(width_) * 4,
                    static_cast<const std::uint8_t*>(s->pixels) + static_cast<size_t>(y) * static_cast<size_t>(s->pitch),
                    static_cast<size_t>(width_) * 4);
    SDL_UnlockSurface(s);
    return picture;
}

bool OffscreenRenderer::SavePng(const std::filesystem::path& file, std::string* error) const {
    if (!ok()) {
        if (error) *error = error_;
        return false;
    }
    return engine::SavePng(*ReadPixels(), file, error);
}

bool SaveScreenshot(const std::filesystem::path& file, Color background, std::string* error) {
    // Painting takes the tree as it stands, so pending canvas changes have to be applied first.
    Canvas::ForceUpdateCanvases();
    OffscreenRenderer target(Screen::width(), Screen::height());
    if (!target.ok()) {
        if (error) *error = target.error();
        return false;
    }
    target.Render(background);
    return target.SavePng(file, error);
}

TexturePtr CaptureScreen(Color background) {
    Canvas::ForceUpdateCanvases();
    OffscreenRenderer target(Screen::width(), Screen::height());
    if (!target.ok()) return nullptr;
    target.Render(background);
    return target.ReadPixels();
}

}  // namespace engine
