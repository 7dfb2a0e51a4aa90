/*
 * Builds the gallery in landscape and in portrait, renders it and checks the result two ways:
 * boxes of named objects must fit the screen, and pixels inside those boxes must have the expected
 * theme colours. A test looks an object up by path, turns its world corners into a screen box and
 * samples the picture there. Boxes count y from the bottom and pictures from the top, so sampling
 * goes through one helper that flips y. After a tap or a turn of the screen, a test steps the app
 * before it measures again.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>

#include "Gallery.h"
#include "engine/canvas/Canvas.h"
#include "engine/canvas/RectTransform.h"
#include "engine/canvas/Screen.h"
#include "engine/canvas/Text.h"
#include "engine/canvas/UiDriver.h"
#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "engine/popup/PopupKit.h"
#include "support/RenderScreen.h"
#include "ui/theme/Theme.h"

using namespace engine;

namespace {

// The value-initialised box is all zeros; BoxOf returns it when there is nothing to measure.
struct Box {
    float x0, y0, x1, y1;  // screen pixels, origin at the bottom left
};

// The parameter is true for portrait.
class GalleryScreenshotTest : public ::testing::TestWithParam<bool> {
protected:
    // Screen is static state that outlives a test, so it is reset first. Size and orientation are
    // set before the app exists, so that the one step at the end already lays the gallery out for
    // them.
    GalleryScreenshotTest() {
        Screen::Reset();
        Screen::SetResolution(1280, 720);
        if (portrait()) Screen::set_orientation(ScreenOrientation::Portrait);
        app = std::make_unique<App>();
        gallery = gallery::BuildGallery(gallery::Section::Theme);
        app->Step();
    }
    // The app goes first, while the pop-up kit and the screen settings are still there for its
    // teardown.
    ~GalleryScreenshotTest() override {
        app.reset();
        PopupKit::Clear();
        Screen::Reset();
    }
    bool portrait() const { return GetParam(); }

    TexturePtr Render() { return testing_support::RenderScreen(); }
    GameObject* Find(const std::string& path) { return UiDriver(app.get()).Find(path); }
    // Corner 0 is the bottom left and corner 2 the top right. A missing path records a failure but
    // still returns the zero box, so the caller carries on without a null pointer.
    Box BoxOf(const std::string& path) {
        GameObject* go = Find(path);
        EXPECT_NE(go, nullptr) << path;
        auto* rt = go ? dynamic_cast<RectTransform*>(go->transform()) : nullptr;
        if (!rt) return {};
        std::array<Vec3, 4> c;
        rt->GetWorldCorners(c);
        return {c[0].x, c[0].y, c[2].x, c[2].y};
    }
    // Flips y: in a picture 720 high, y = 0 reads row 719 and y = 719 reads row 0. The point has
    // to lie on the picture, since nothing is clamped here.
    static Rgba8 At(const TexturePtr& p, float x, float y) {
        return p->GetPixel(static_cast<int>(x), p->Height() - 1 - static_cast<int>(y));
    }
    // Each channel is compared on its own with the limit included; alpha is ignored.
    static bool Near(Rgba8 p, Color c, int tolerance = 8) {
        Color32 w = Color32::FromColor(c);
        return std::abs(p.r - w.r) <= tolerance && std::abs(p.g - w.g) <= tolerance && std::abs(p.b - w.b) <= tolerance;
    }
    // How many pixels of a box are near colour `c`.
    static int Count(const TexturePtr& p, Box b, Color c, int tolerance = 24) {
        // Leaves out the rim, where a neighbour's colour may blend in: a box from 10 to 20 is
        // scanned from 11 to 18.
        int n = 0;
        for (int y = static_cast<int>(b.y0) + 1; y < static_cast<int>(b.y1) - 1; ++y)
            for (int x = static_cast<int>(b.x0) + 1; x < static_cast<int>(b.x1) - 1; ++x)
                if (Near(At(p, static_cast<float>(x), static_cast<float>(y)), c, tolerance)) ++n;
        return n;
    }
    // The box lies on screen and above the section tab bar.
    void ExpectVisible(const std::string& path) {
        Box b = BoxOf(path);
        float barTop = BoxOf("Sections/TabBar").y1;
        EXPECT_GE(b.x0, -0.5f) << path;
        EXPECT_LE(b.x1, static_cast<float>(Screen::width()) + 0.5f) << path;
        EXPECT_GE(b.y0, barTop - 0.5f) << path << " runs under the tab bar";
        EXPECT_LE(b.y1, static_cast<float>(Screen::height()) + 0.5f) << path;
        // A missing or collapsed object has width 0 and fails here, even where the edge checks let
        // it through.
        EXPECT_GT(b.x1 - b.x0, 10) << path;
    }

    std::unique_ptr<App> app;
    GameObject* gallery = nullptr;
};

TEST_P(GalleryScreenshotTest, ThemeSectionFitsTheScreenAndShowsTheKit) {
    for (const char* block : {"Colours", "Text", "Icons", "Buttons", "Rows", "Cards"})
        ExpectVisible(std::string("Theme/Page/") + block);
    TexturePtr p = Render();
    Box start = BoxOf("Theme/Page/Buttons/PrimarySlot/Toast");
    Rgba8 fill = At(p, (start.x0 + start.x1) / 2, start.y0 + 6);  // below the label
    EXPECT_TRUE(Near(fill, theme::color::Primary)) << int(fill.r) << "," << int(fill.g) << "," << int(fill.b);
    Box row = BoxOf("Theme/Page/Rows/Rows/Language");
    EXPECT_TRUE(Near(At(p, (row.x0 + row.x1) / 2, row.y0 + 8), theme::color::Surface));
    // The right-hand column and the lower part are drawn, not left empty.
    Box picture = BoxOf("Theme/Page/Cards/CardSlot1/Intervals/Picture");
    EXPECT_GT(picture.x0, static_cast<float>(Screen::width()) / 2);
    // The wide tolerance makes this stricter: some channel has to differ from the background by
    // more than 20.
    EXPECT_FALSE(Near(At(p, (picture.x0 + picture.x1) / 2, (picture.y0 + picture.y1) / 2), theme::color::Background, 20));
    Box bar = BoxOf("Sections/TabBar");
    EXPECT_TRUE(Near(At(p, bar.x0 + 4, bar.y0 + 20), theme::color::Surface));
}

TEST_P(GalleryScreenshotTest, EverySwatchNameIsReadableOnItsColour) {
    TexturePtr p = Render();
    GameObject* colours = Find("Theme/Page/Colours");
    ASSERT_NE(colours, nullptr);
    int swatches = 0;
    for (const auto& child : colours->children()) {
        const std::string& name = child->name();
        if (name.rfind("Swatch ", 0) != 0) continue;
        ++swatches;
        auto* label = Find("Theme/Page/Colours/" + name + "/Name")->GetComponent<Text>();
        ASSERT_NE(label, nullptr);
        Box b = BoxOf("Theme/Page/Colours/" + name);
        // Enough pixels in the label's colour to read, and enough of the fill around them.
        Box middle{b.x0 + 4, b.y0 + 4, b.x1 - 4, b.y1 - 4};
        // Relies on the name leaving the left edge free; otherwise the contrast below would
        // compare ink with ink.
        Rgba8 fill = At(p, b.x0 + 6, (b.y0 + b.y1) / 2);
        int ink = Count(p, middle, label->color(), 40);
        EXPECT_GT(ink, 20) << name;
        // Sum of the three channel distances, from 0 to 765. A white label on a fill of 200, 180,
        // 160 gives 55 + 75 + 95 = 225 and passes.
        int contrast = std::abs(fill.r - static_cast<int>(label->color().r * 255)) +
                       std::abs(fill.g - static_cast<int>(label->color().g * 255)) +
                       std::abs(fill.b - static_cast<int>(label->color().b * 255));
        EXPECT_GT(contrast, 200) << name << " label too close to its fill";
    }
    // Without the exact count, the loop would pass even if it matched no child at all.
    EXPECT_EQ(swatches, 14);
}

TEST_P(GalleryScreenshotTest, ControlsSectionShowsEveryColumnAboveTheTabBar) {
    UiDriver ui(app.get());
    ASSERT_TRUE(ui.Tap("Sections/TabBar/Controls"));
    app->Step();
    // Paths reach active objects only.
    EXPECT_NE(Find("Gallery/Content"), nullptr);
    EXPECT_EQ(Find("Theme/Page"), nullptr);
    for (const char* column : {"Controls", "Texts", "Lists"}) ExpectVisible(std::string("Gallery/Content/") + column);
    TexturePtr p = Render();
    Box texts = BoxOf("Gallery/Content/Texts");
    Box lists = BoxOf("Gallery/Content/Lists");
    // The right column's panel colour right inside its right edge.
    EXPECT_FALSE(Near(At(p, texts.x1 - 6, (texts.y0 + texts.y1) / 2), theme::color::Background, 4));
    if (portrait()) {
        // The wide panel fills the lower half down to the tab bar.
        EXPECT_LT(lists.y0, static_cast<float>(Screen::height()) / 4);
    }
}

TEST_P(GalleryScreenshotTest, TurningTheScreenLaysTheSectionOutAgain) {
    // Turns to the orientation the fixture did not start in, so boxes kept from the first layout
    // would not fit.
    Screen::set_orientation(portrait() ? ScreenOrientation::LandscapeLeft : ScreenOrientation::Portrait);
    app->Step();
    app->Step();
    for (const char* block : {"Colours", "Icons", "Cards"}) ExpectVisible(std::string("Theme/Page/") + block);
}

INSTANTIATE_TEST_SUITE_P(Orientations, GalleryScreenshotTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "Portrait" : "Landscape"; });

}  // namespace
