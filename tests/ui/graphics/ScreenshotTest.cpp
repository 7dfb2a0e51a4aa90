/*
 * Paints two kinds of rounded graphic and a spaced label into an offscreen image, saves it as a
 * PNG and compares single pixels with the expected colours. Sample points sit just inside the
 * corners of the bounding boxes, where a round corner leaves the black background visible and a
 * square one does not. The fixture sets the screen to the renderer's size, so canvas positions can
 * be used directly as pixel coordinates.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "engine/canvas/Canvas.h"
#include "engine/canvas/RectTransform.h"
#include "engine/canvas/Screen.h"
#include "engine/canvas/Text.h"
#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "support/CanvasPlace.h"
#include "engine/render/Offscreen.h"
#include "ui/graphics/RoundRectangleImage.h"
#include "ui/graphics/RoundedRectangle.h"
#include "ui/graphics/TextSpacing.h"
#include "ui/graphics/UnicodeInlineText.h"

namespace {

class ScreenshotTest : public ::testing::Test {
protected:
    ScreenshotTest() {
        engine::Screen::Reset();
        engine::Screen::SetResolution(320, 240);
        app = std::make_unique<engine::App>();
        canvasObject = engine::GameObject::Create("Canvas");
        canvasObject->AddComponent<engine::Canvas>();
    }
    // The App goes first, while the test's resolution is still in force, and then the shared
    // screen state is reset for the next test.
    ~ScreenshotTest() override {
        app.reset();
        engine::Screen::Reset();
    }
    // An object whose lower left corner is at (x, y) on screen.
    engine::GameObject* Place(const std::string& name, float x, float y, float w, float h) {
        return testing_support::PlaceAt(canvasObject, name, x, y, w, h);
    }
    // Flips y, so the checks can count from the bottom as Place does: y = 0 reads row 239 of 240.
    static engine::Rgba8 At(const engine::TexturePtr& p, int x, int y) { return p->GetPixel(x, p->Height() - 1 - y); }
    // The tolerance absorbs rounding from float colours to bytes: 0.9 * 255 = 229.5 is expected as
    // 230.
    static bool Is(engine::Rgba8 p, int r, int g, int b) {
        return std::abs(p.r - r) <= 2 && std::abs(p.g - g) <= 2 && std::abs(p.b - b) <= 2;
    }

    std::unique_ptr<engine::App> app;
    engine::GameObject* canvasObject = nullptr;
};

TEST_F(ScreenshotTest, RoundedGraphicsPaintTheirCornersAndFill) {
    auto* card = Place("Card", 20, 20, 120, 80)->AddComponent<RoundedRectangle>();
    card->set_color(engine::Color(0.9f, 0.2f, 0.2f, 1));
    // Fractions of the shorter side, 80: upper left 40, upper right 20, lower left 0 and the last
    // corner 8.
    card->SetCornerRadii({0.5f, 0.25f, 0, 0.1f});

    auto* pie = Place("Pie", 180, 20, 120, 80)->AddComponent<RoundRectangleImage>();
    pie->set_color(engine::Color(0.2f, 0.4f, 0.9f, 1));
    pie->roundRectangleRadius = 20;
    pie->fillPercent = 0.5f;
    pie->SetVerticesDirty();

    auto* badge = Place("Badge", 180, 130, 120, 60)->AddComponent<RoundRectangleImage>();
    badge->set_color(engine::Color(0.2f, 0.8f, 0.3f, 1));
    // Half the height of 60, so the straight parts of the left and right sides vanish.
    badge->roundRectangleRadius = 30;

    auto* label = Place("Label", 20, 140, 140, 40)->AddComponent<UnicodeInlineText>();
    // The escapes are stored as typed and stand for A and B. No pixel check covers the label, so
    // its spacing shows in the saved picture alone.
    label->set_text("SPACED \\u0041\\u0042");
    label->set_fontSize(20);
    label->gameObject()->AddComponent<TextSpacing>()->_textSpacing = 4;

    // No frame is stepped in this test, so layout and meshes are brought up to date here, before
    // the renderer draws them.
    engine::Canvas::ForceUpdateCanvases();
    engine::OffscreenRenderer renderer(320, 240);
    ASSERT_TRUE(renderer.ok()) << renderer.error();
    renderer.Render(engine::Color::Black());
    const auto file = std::filesystem::temp_directory_path() / "ui_graphics_rounded.png";
    // Saved before the pixel checks, so a failed comparison still leaves a picture to look at.
    ASSERT_TRUE(renderer.SavePng(file));
    std::cout << "screenshot: " << file.string() << "\n";
    engine::TexturePtr p = renderer.ReadPixels();

    EXPECT_TRUE(Is(At(p, 80, 60), 230, 51, 51));   // centre of the card
    EXPECT_TRUE(Is(At(p, 21, 21), 230, 51, 51));   // square lower left corner
    EXPECT_TRUE(Is(At(p, 22, 97), 0, 0, 0));       // round upper left corner (radius 40)
    EXPECT_TRUE(Is(At(p, 138, 97), 0, 0, 0));      // upper right, radius 20
    EXPECT_TRUE(Is(At(p, 130, 90), 230, 51, 51));

    // The fan starts at the right side and runs anticlockwise, so half a fill covers what lies
    // above the centre line at y = 20 + 40 = 60. The samples at 80 and 30 lie on either side of
    // it.
    EXPECT_TRUE(Is(At(p, 240, 80), 51, 102, 230));  // the upper half of the pie is filled
    EXPECT_TRUE(Is(At(p, 240, 30), 0, 0, 0));       // the lower half is not
    EXPECT_TRUE(Is(At(p, 182, 98), 0, 0, 0));       // its corner is round

    EXPECT_TRUE(Is(At(p, 240, 160), 51, 204, 77));  // badge: a pill
    // Two pixels inside the box corner at (180, 130), but outside the arc of radius 30.
    EXPECT_TRUE(Is(At(p, 182, 132), 0, 0, 0));
}

}  // namespace
