#include <array>
#include <cstdlib>

#include "engine/canvas/RectTransform.h"
#include "engine/media/ImageCodec.h"
#include "support/RenderScreen.h"
#include "training/home/HomeFixture.h"
#include "training/home/PictureCarousel.h"
#include "ui/theme/Theme.h"

namespace home_test {
namespace {

struct Box {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // screen pixels, y up
};

Box BoxOf(const engine::GameObject* go) {
    auto* rt = go ? dynamic_cast<engine::RectTransform*>(go->transform()) : nullptr;
    if (!rt) return {};
    std::array<engine::Vec3, 4> c;
    rt->GetWorldCorners(c);
    return {c[0].x, c[0].y, c[2].x, c[2].y};
}

// Share of a box's pixels near `colour`.
double Share(const engine::TexturePtr& p, Box b, engine::Color colour, int tolerance = 12) {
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

// Written next to the test binary for a person to look at.
void Keep(const engine::TexturePtr& shot, const std::string& name) {
    engine::SavePng(*shot, name + ".png");
}

using HomeScreenshotTest = HomeFixture;

TEST_F(HomeScreenshotTest, HomeTabShowsBannersModulesAndTheTabBar) {
    ASSERT_TRUE(EnterMain());
    ASSERT_TRUE(Pump([&] { return AreaCards().size() == 3 && AreaCards()[0] == 6; }));
    h.RunFor(1);
    auto shot = testing_support::RenderScreen();
    Keep(shot, "home");
    // The tab bar along the bottom in the surface colour, the banner strip
    // near the top drawn (not the page background), the first module's cards below.
    Box bar = BoxOf(Bar()->gameObject()->FindChild("TabBar"));
    EXPECT_LT(bar.y0, 1);
    EXPECT_GT(Share(shot, bar, theme::color::Surface), 0.5);
    Box banner = BoxOf(Home()->pictureCarousel->gameObject());
    EXPECT_GT(banner.y0, bar.y1);
    EXPECT_LT(Share(shot, banner, theme::color::Background), 0.5);
    Box cards = BoxOf(Home()->objects[0]->FindChild("Content"));
    EXPECT_GT(cards.x1 - cards.x0, 900);
    EXPECT_LE(cards.x1, 1080.5f) << "the cards fit the width";
}

}  // namespace
}  // namespace home_test
