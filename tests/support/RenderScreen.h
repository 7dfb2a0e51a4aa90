#pragma once

#include <gtest/gtest.h>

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

}  // namespace testing_support
