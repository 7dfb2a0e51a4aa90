#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/canvas/Canvas.h"
#include "engine/canvas/RectTransform.h"
#include "engine/canvas/VertexHelper.h"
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

// An object's rectangle on the screen, in pixels from the bottom left.
struct ScreenBox {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

inline ScreenBox BoxOf(const engine::GameObject* go) {
    auto* rt = go ? dynamic_cast<engine::RectTransform*>(go->transform()) : nullptr;
    if (!rt) return {};
    std::array<engine::Vec3, 4> c;
    rt->GetWorldCorners(c);
    return {c[0].x, c[0].y, c[2].x, c[2].y};
}

// Share of a box's pixels (every second one) near `colour`.
inline double ShareNear(const engine::TexturePtr& p, ScreenBox b, engine::Color colour, int tolerance = 12) {
    auto want = engine::Color32::FromColor(colour);
    int n = 0, all = 0;
    for (int y = static_cast<int>(b.y0) + 2; y < static_cast<int>(b.y1) - 2; y += 2)
        for (int x = static_cast<int>(b.x0) + 2; x < static_cast<int>(b.x1) - 2; x += 2) {
            auto px = p->GetPixel(x, p->Height() - 1 - y);
            ++all;
            if (std::abs(px.r - want.r) <= tolerance && std::abs(px.g - want.g) <= tolerance &&
                std::abs(px.b - want.b) <= tolerance)
                ++n;
        }
    return all ? static_cast<double>(n) / all : 0;
}

}  // namespace testing_support
