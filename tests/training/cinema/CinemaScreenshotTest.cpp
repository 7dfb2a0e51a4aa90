#include <filesystem>
#include <iostream>

#include "CinemaFixture.h"
#include "engine/canvas/Canvas.h"
#include "engine/render/Offscreen.h"
#include "ui/theme/Theme.h"

namespace cinema_test {
namespace {

// The fake player showing a coach picture of the test's: the key colour
// with a red figure in its middle.
class CoachPlayer : public engine::FakeVideoPlayer {
public:
    engine::TexturePtr picture;
    engine::TexturePtr texture() const override { return picture ? picture : engine::FakeVideoPlayer::texture(); }
};

engine::TexturePtr Filled(int w, int h, engine::Rgba8 colour) {
    auto t = std::make_shared<engine::Texture>(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) t->SetPixel(x, y, colour);
    return t;
}

class CinemaScreenshotTest : public CinemaFixture {
protected:
    engine::FakeVideoPlayer* MakePlayer(engine::GameObject& go) override {
        coachPlayer = go.AddComponent<CoachPlayer>();
        return coachPlayer;
    }
    CoachPlayer* coachPlayer = nullptr;
    engine::TexturePtr Shot(const std::string& name) {
        engine::Canvas::ForceUpdateCanvases();
        engine::OffscreenRenderer renderer(engine::Screen::width(), engine::Screen::height());
        EXPECT_TRUE(renderer.ok()) << renderer.error();
        renderer.Render(engine::Color::Black());
        const auto file = std::filesystem::temp_directory_path() / name;
        EXPECT_TRUE(renderer.SavePng(file));
        std::cout << "screenshot: " << file.string() << "\n";
        return renderer.ReadPixels();
    }
    static bool Near(engine::Rgba8 a, engine::Color b, float tolerance = 0.06f) {
        auto close = [&](std::uint8_t v, float w) { return std::abs(v / 255.0f - w) < tolerance; };
        return close(a.r, b.r) && close(a.g, b.g) && close(a.b, b.b);
    }
};

const engine::Color kCamera = engine::Color::FromBytes(40, 90, 200);

// Screen 1280 x 720 shows the 1920 x 1080 page at two thirds; y from the top.
TEST_F(CinemaScreenshotTest, CinemaSetUpAndArPagesAtKnownPixels) {
    auto* cinema = Open<D03_1_Form>(Names::View_D03_1);
    ASSERT_TRUE(cinema);
    h.RunFor(0.5);
    auto p = Shot("cinema_workout.png");
    EXPECT_TRUE(Near(p->GetPixel(170, 142), theme::color::Surface)) << "the calories tile";
    EXPECT_TRUE(Near(p->GetPixel(150, 430), theme::color::Surface)) << "the dial";
    GameEntry::UIStack->Back();
    h.Step();

    cameraTexture = Filled(64, 36, {40, 90, 200, 255});
    auto* setup = Open<D09_1_FromUI>(Names::View_D09_1);
    ASSERT_TRUE(setup);
    ui.TapAt({640, 360});  // the coach where the finger was
    h.RunFor(0.3);
    p = Shot("ar_setup.png");
    EXPECT_TRUE(Near(p->GetPixel(300, 300), kCamera)) << "the camera picture around the figure";
    const auto body = p->GetPixel(640, 330);
    EXPECT_GT(body.r, 120) << "the figure's light body over the camera";
    EXPECT_GT(body.g, 150);
    GameEntry::UIStack->Back();
    h.Step();

    // The coach picture: key colour, a red figure in the middle 40 %.
    auto coach = Filled(160, 90, {0, 255, 0, 255});
    for (int y = 27; y < 63; ++y)
        for (int x = 48; x < 112; ++x) coach->SetPixel(x, y, {220, 30, 30, 255});
    coachPlayer->picture = coach;
    D09_1_Data data;  // the middle of the screen, at the layout's size
    auto* ar = Open<D09_2_Form>(Names::View_D09_2, data);
    ASSERT_TRUE(ar);
    h.RunFor(0.5);
    p = Shot("ar_workout.png");
    // The coach frame is 320 x 180 on screen around (640, 360).
    EXPECT_TRUE(Near(p->GetPixel(640, 360), engine::Color::FromBytes(220, 30, 30))) << "the coach, opaque";
    EXPECT_TRUE(Near(p->GetPixel(500, 290), kCamera)) << "the camera through the keyed backdrop";
    EXPECT_TRUE(Near(p->GetPixel(1000, 600), kCamera)) << "the camera outside the coach frame";
}

}  // namespace
}  // namespace cinema_test
