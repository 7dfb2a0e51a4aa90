#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/canvas/Canvas.h"
#include "engine/canvas/Screen.h"
#include "engine/render/Offscreen.h"

namespace testing_support {

// The canvases as they are now, painted at the screen's size over
// `background` (header-only: link engine_render).
inline engine::TexturePtr RenderScreen(engine::Color background = engine::Color::Black()) {
    engine::Canvas::ForceUpdateCanvases();
    engine::OffscreenRenderer r(engine::Screen::width(), engine::Screen::height());
    EXPECT_TRUE(r.ok()) << r.error();
    r.Render(background);
    return r.ReadPixels();
}

// RenderScreen, also written to $MORVEXA_TEST_SCREENSHOTS/<name>.png when
// that is set, to be looked at.
inline engine::TexturePtr ShootScreen(const std::string& name, engine::Color background) {
    engine::Canvas::ForceUpdateCanvases();
    engine::OffscreenRenderer r(engine::Screen::width(), engine::Screen::height());
    EXPECT_TRUE(r.ok()) << r.error();
    r.Render(background);
    if (const char* dir = std::getenv("MORVEXA_TEST_SCREENSHOTS"); dir && *dir) {
        std::filesystem::create_directories(dir);
        r.SavePng(std::filesystem::path(dir) / (name + ".png"));
    }
    return r.ReadPixels();
}

// Whether the pixel at `point` (screen pixels, origin bottom left) is
// within `tolerance` of `colour` in each channel.
inline bool PixelNear(const engine::TexturePtr& picture, engine::Vec2 point, engine::Color colour, int tolerance = 16) {
    auto p = picture->GetPixel(static_cast<int>(point.x), picture->Height() - 1 - static_cast<int>(point.y));
    auto byte = [](float v) { return static_cast<int>(v * 255 + 0.5f); };
    return std::abs(p.r - byte(colour.r)) <= tolerance && std::abs(p.g - byte(colour.g)) <= tolerance &&
           std::abs(p.b - byte(colour.b)) <= tolerance;
}

}  // namespace testing_support
