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

// The screen as it is now over `background`; also written to
// $MORVEXA_TEST_SCREENSHOTS/<name>.png when that is set, to be looked at.
inline engine::TexturePtr ShootScreen(const std::string& name, engine::Color background) {
    engine::Canvas::ForceUpdateCanvases();
    engine::OffscreenRenderer target(engine::Screen::width(), engine::Screen::height());
    target.Render(background);
    if (const char* dir = std::getenv("MORVEXA_TEST_SCREENSHOTS"); dir && *dir) {
        std::filesystem::create_directories(dir);
        target.SavePng(std::filesystem::path(dir) / (name + ".png"));
    }
    return target.ReadPixels();
}

}  // namespace testing_support
