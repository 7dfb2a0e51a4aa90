/*
 * Builds small canvas scenes on a 320 x 240 screen, draws them and compares chosen pixels with
 * colours worked out from the layout. The fixture creates the app and a root canvas, Box adds
 * images by their lower left corner, and Render lays out, draws offscreen and reads the result
 * back. At turns a screen point into a texture pixel for ExpectColor. Later tests go through the
 * capture, screenshot and camera target paths instead. Screen holds static state, so each fixture
 * resets it before setting the size and again at the end.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <memory>

#include "engine/canvas/Canvas.h"
#include "engine/canvas/CanvasDrawList.h"
#include "engine/canvas/CanvasGroup.h"
#include "engine/canvas/Image.h"
#include "engine/canvas/Mask.h"
#include "engine/canvas/RectTransform.h"
#include "engine/canvas/Screen.h"
#include "engine/canvas/Text.h"
#include "engine/core/App.h"
#include "engine/core/Camera.h"
#include "engine/core/GameObject.h"
#include "engine/media/ImageCodec.h"
#include "engine/render/CameraTargets.h"
#include "engine/render/Offscreen.h"

using namespace engine;

namespace {

class RenderTest : public ::testing::Test {
protected:
    RenderTest() {
        Screen::Reset();
        Screen::SetResolution(320, 240);
        app = std::make_unique<App>();
        canvasObject = GameObject::Create("Canvas");
        canvasObject->AddComponent<Canvas>();
    }
    ~RenderTest() override {
        // Members are destroyed after the destructor body, so without this explicit reset the app
        // would outlive the Screen state it was set up with.
        app.reset();
        Screen::Reset();
    }

    // An image whose lower left corner is at (x, y) on screen.
    Image* Box(const std::string& name, float x, float y, float w, float h, Color c, GameObject* parent = nullptr) {
        GameObject* go = GameObject::Create(name, parent ? parent : canvasObject);
        auto* rt = EnsureRectTransform(go);
        // Both anchors and the pivot sit at a lower left corner, so the position is the plain
        // offset from the parent's corner and the size delta is the full size.
        rt->SetAnchors({0, 0}, {0, 0});
        rt->set_pivot({0, 0});
        rt->set_sizeDelta({w, h});
        rt->set_anchoredPosition({x, y});
        auto* image = go->AddComponent<Image>();
        image->set_color(c);
        return image;
    }

    TexturePtr Render() {
        // Several tests call Render without ever stepping the app, so the layout has to be brought
        // up to date here before the canvases are drawn.
        Canvas::ForceUpdateCanvases();
        OffscreenRenderer r(Screen::width(), Screen::height());
        EXPECT_TRUE(r.ok()) << r.error();
        r.Render(Color::Black());
        return r.ReadPixels();
    }

    // Pixel at screen point (x, y), origin at the bottom left.
    static Rgba8 At(const TexturePtr& p, int x, int y) { return p->GetPixel(x, p->Height() - 1 - y); }

    std::unique_ptr<App> app;
    GameObject* canvasObject = nullptr;
};

// Compares red, green and blue only; the alpha of the pixel is not checked. The tolerance is in
// levels of 0 to 255 and absorbs rounding.
void ExpectColor(Rgba8 p, int r, int g, int b, int tolerance = 2) {
    EXPECT_NEAR(p.r, r, tolerance);
    EXPECT_NEAR(p.g, g, tolerance);
    EXPECT_NEAR(p.b, b, tolerance);
}

TEST_F(RenderTest, ColouredRectsLandWhereTheLayoutPutsThem) {
    Box("Red", 0, 0, 320, 240, Color(1, 0, 0, 1));
    Box("Blue", 100, 50, 40, 30, Color(0, 0, 1, 1));
    // An alpha of 0.5 keeps 255 x 0.5 = 127.5 of the red below and adds 127.5 of green, which is
    // where the expected 128, 128, 0 comes from.
    Image* half = Box("Half", 200, 150, 20, 20, Color(0, 1, 0, 0.5f));
    (void)half;
    TexturePtr p = Render();
    ExpectColor(At(p, 5, 5), 255, 0, 0);
    // The blue box covers x 100 to 139 and y 50 to 79. The samples take its first and last pixel,
    // then (140, 80) and (99, 60) just outside, so a layout shifted by one pixel fails.
    ExpectColor(At(p, 100, 50), 0, 0, 255);
    ExpectColor(At(p, 139, 79), 0, 0, 255);
    ExpectColor(At(p, 140, 80), 255, 0, 0);
    ExpectColor(At(p, 99, 60), 255, 0, 0);
    // Half-transparent green over red.
    ExpectColor(At(p, 210, 160), 128, 128, 0, 3);
}

TEST_F(RenderTest, GroupsFadeMasksClipAndOrderFollowsTheHierarchy) {
    GameObject* faded = GameObject::Create("Faded", canvasObject);
    EnsureRectTransform(faded)->Stretch();
    // The group's alpha has to reach the child, whose own colour is opaque: white x 0.5 over black
    // gives 127.5 in each channel.
    faded->AddComponent<CanvasGroup>()->set_alpha(0.5f);
    Box("White", 10, 10, 50, 50, Color(1, 1, 1, 1), faded);

    Image* view = Box("View", 100, 100, 50, 50, Color(0, 0, 1, 1));
    // The view spans x 100 to 149. Its child starts at 100 - 50 = 50 and would run to 250, so the
    // samples at x 90 and 160 are yellow unless the mask clips them.
    view->gameObject()->AddComponent<RectMask2D>();
    // Wider than its mask: only the part inside shows.
    Box("Wide", -50, 10, 200, 20, Color(1, 1, 0, 1), view->gameObject());

    // The two boxes share x 220 to 239. At x 230 the later sibling must win; at x 210 there is
    // only the first one.
    Box("Under", 200, 10, 40, 40, Color(1, 0, 0, 1));
    Box("Over", 220, 10, 40, 40, Color(0, 1, 0, 1));

    TexturePtr p = Render();
    ExpectColor(At(p, 30, 30), 128, 128, 128, 3);
    ExpectColor(At(p, 120, 115), 255, 255, 0);
    ExpectColor(At(p, 90, 115), 0, 0, 0);   // left of the mask
    ExpectColor(At(p, 160, 115), 0, 0, 0);  // right of it
    // The child fills rows 110 to 129, so at y 140 the view's own blue is visible: the mask clips
    // the child without hiding the graphic it sits on.
    ExpectColor(At(p, 120, 140), 0, 0, 255);
    ExpectColor(At(p, 230, 30), 0, 255, 0);
    ExpectColor(At(p, 210, 30), 255, 0, 0);
}

TEST_F(RenderTest, SpritesFillsAndRotationsAreDrawn) {
    // A 2 x 2 texture: red and green on top, blue and white below.
    auto tex = std::make_shared<Texture>(2, 2);
    tex->SetPixel(0, 0, {255, 0, 0, 255});
    tex->SetPixel(1, 0, {0, 255, 0, 255});
    tex->SetPixel(0, 1, {0, 0, 255, 255});
    tex->SetPixel(1, 1, {255, 255, 255, 255});
    Image* pic = Box("Picture", 0, 0, 100, 100, Color(1, 1, 1, 1));
    pic->set_sprite(Sprite::Create(tex));
    Image* ring = Box("Ring", 200, 100, 100, 100, Color(1, 1, 1, 1));
    ring->set_type(Image::Type::Filled);
    ring->set_fillMethod(Image::FillMethod::Radial360);
    ring->set_fillOrigin(static_cast<int>(Image::Origin360::Top));
    ring->set_fillAmount(0.25f);  // the upper right quarter, clockwise from the top
    Image* diamond = Box("Diamond", 130, 150, 40, 40, Color(0, 1, 1, 1));
    // With the pivot in the middle, the position becomes the centre of the box and the rotation
    // turns it about that point, (150, 200).
    diamond->rectTransform()->set_pivot({0.5f, 0.5f});
    diamond->rectTransform()->set_anchoredPosition({150, 200});
    diamond->rectTransform()->localEulerAngles = Vec3(0, 0, 45);

    // Each texel covers 50 px, with its centre at 25 or 75. Pixel 25 is sampled at 25.5, so it
    // takes 0.5 / 50 = 1% of its neighbour, about 2.5 levels; the wider tolerances below leave
    // room for that.
    TexturePtr p = Render();
    // Sampled bilinearly: the quarter centres are (almost) the texels.
    ExpectColor(At(p, 25, 75), 255, 0, 0, 6);
    ExpectColor(At(p, 75, 75), 0, 255, 0, 6);
    ExpectColor(At(p, 25, 25), 0, 0, 255, 6);
    ExpectColor(At(p, 75, 25), 255, 255, 255, 6);
    // Halfway between red and green.
    ExpectColor(At(p, 50, 75), 128, 128, 0, 8);
    // The box is centred on (250, 150). The first sample lies in its upper right quarter, the next
    // two in the upper left and lower right, which a fill of 0.25 leaves empty.
    ExpectColor(At(p, 275, 175), 255, 255, 255);
    ExpectColor(At(p, 225, 175), 0, 0, 0);
    ExpectColor(At(p, 275, 125), 0, 0, 0);
    // The diamond covers its centre and the points straight above it, but
    // not the corners of its unrotated box.
    ExpectColor(At(p, 150, 200), 0, 255, 255);
    // Half the diagonal is 20 x 1.414 = 28.3. This point is 25 above the centre, inside the
    // diamond but beyond the unrotated edge at 220. The next is 18 off in both directions, and 18
    // + 18 = 36 puts it outside.
    ExpectColor(At(p, 150, 225), 0, 255, 255);
    ExpectColor(At(p, 132, 218), 0, 0, 0);
}

TEST_F(RenderTest, TextIsDrawnInsideItsRectangle) {
    GameObject* go = GameObject::Create("Label", canvasObject);
    auto* rt = EnsureRectTransform(go);
    rt->SetAnchors({0, 0}, {0, 0});
    rt->set_pivot({0, 0});
    rt->set_sizeDelta({200, 60});
    rt->set_anchoredPosition({50, 100});
    auto* text = go->AddComponent<Text>();
    text->set_fontSize(40);
    text->set_text("HH中");
    text->set_color(Color(1, 1, 1, 1));
    TexturePtr p = Render();
    int lit = 0, outside = 0;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) {
            // Counting only pixels brighter than half keeps faint smoothed glyph edges out of both
            // totals.
            bool on = At(p, x, y).r > 128;
            bool inside = x >= 50 && x < 250 && y >= 100 && y < 160;
            if (on && inside) ++lit;
            if (on && !inside) ++outside;
        }
    EXPECT_GT(lit, 300);
    EXPECT_EQ(outside, 0);
}

TEST_F(RenderTest, BrokenGeometryDrawsNothingAndNeverCrashes) {
    Image* nan = Box("Nan", 10, 10, 50, 50, Color(1, 1, 1, 1));
    nan->rectTransform()->localScale = Vec3(std::nanf(""), 1, 1);
    Image* huge = Box("Huge", 10, 10, 50, 50, Color(1, 1, 1, 1));
    huge->rectTransform()->localScale = Vec3(1e30f, 1e30f, 1);
    huge->rectTransform()->localEulerAngles = Vec3(0, 0, 30);  // through the triangle path
    Box("Sane", 200, 100, 20, 20, Color(0, 1, 0, 1));
    TexturePtr p = Render();
    // The broken ones are skipped (a matrix past float range has no area to
    // speak of); what comes after them still draws.
    ExpectColor(At(p, 210, 110), 0, 255, 0);
    // The point lies inside the unscaled boxes of both broken images, so black shows that neither
    // falls back to its plain rectangle.
    ExpectColor(At(p, 30, 30), 0, 0, 0);
}

TEST_F(RenderTest, EmissionBrightensAGraphicAndTheScreenCanBeCaptured) {
    Image* dim = Box("Dim", 0, 0, 160, 240, Color(0.4f, 0.2f, 0.1f, 1));
    Box("Plain", 160, 0, 160, 240, Color(0.4f, 0.2f, 0.1f, 1));
    // The expected values follow colour x (1 + emission): 0.4 x 2 x 255 = 204, then 102 and 51.
    // The other box has the same colour and must stay at 102, 51, 26, so the setting may not leak
    // from one graphic to another.
    dim->material().SetFloat("_Emission", 1);
    TexturePtr shot = CaptureScreen(Color(0, 0, 1, 1));
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->Width(), 320);
    EXPECT_EQ(shot->Height(), 240);
    ExpectColor(At(shot, 10, 10), 204, 102, 51);
    ExpectColor(At(shot, 200, 10), 102, 51, 26);
    // Past white it clamps.
    dim->material().SetFloat("_Emission", 4);
    // With emission 4 the factor is 5: 0.4 gives 2 and is cut to 1, 0.2 gives exactly 1, and 0.1
    // gives 0.5, or 128.
    ExpectColor(At(CaptureScreen(), 10, 10), 255, 255, 128);
}

TEST_F(RenderTest, ScreenshotIsWrittenAsPng) {
    Box("Red", 0, 0, 160, 240, Color(1, 0, 0, 1));
    // The process id in the folder name keeps test processes running side by side from overwriting
    // each other's file.
    auto dir = std::filesystem::temp_directory_path() / ("morvexa-render-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto file = dir / "shot.png";
    std::string error;
    ASSERT_TRUE(SaveScreenshot(file, Color(0, 0, 1, 1), &error)) << error;
    TexturePtr back = LoadImageFile(file, &error);
    ASSERT_NE(back, nullptr) << error;
    EXPECT_EQ(back->Width(), 320);
    EXPECT_EQ(back->Height(), 240);
    // Read without At, so row 10 counts from the top. Both halves run the full height, which makes
    // the flip irrelevant; x = 300 is right of the box and shows the clear colour.
    ExpectColor(back->GetPixel(10, 10), 255, 0, 0);
    ExpectColor(back->GetPixel(300, 10), 0, 0, 255);
    std::filesystem::remove_all(dir);
}

}  // namespace

// A camera with a target texture: its canvases are laid out for the texture,
// drawn only into it at the end of the frame, and never hit by the pointer.
TEST_F(RenderTest, CameraTargetsGetTheirCanvasesAndTheScreenAndPointerDoNot) {
    Box("OnScreen", 0, 0, 320, 240, Color(0, 0, 1, 1));
    auto* cameraObject = GameObject::Create("Replay Camera");
    auto* camera = cameraObject->AddComponent<Camera>();
    camera->isMain = false;
    camera->backgroundColor = Color(0, 1, 0, 1);
    camera->targetTexture = std::make_shared<Texture>(64, 32);
    auto* targetCanvasObject = GameObject::Create("Replay Canvas", cameraObject);
    auto* targetCanvas = targetCanvasObject->AddComponent<Canvas>();
    targetCanvas->set_renderMode(RenderMode::ScreenSpaceCamera);
    targetCanvas->worldCamera = camera;
    // Fills the left 16 of the texture's 64 columns over its full height, so column 4 must be red
    // and column 40 the camera's background.
    auto* red = Box("Red", 0, 0, 16, 32, Color(1, 0, 0, 1), targetCanvasObject);
    red->raycastTarget = true;
    CameraTargets::Install(*app);
    CameraTargets::Install(*app);  // once per app
    const auto revision = camera->targetTexture->Revision();
    app->Step();
    // Had the second Install hooked in again, a single step would raise the revision by two.
    EXPECT_EQ(camera->targetTexture->Revision(), revision + 1) << "painted once a frame";
    EXPECT_NEAR(targetCanvas->rectTransform()->rect().width, 64, 1e-3) << "laid out for the texture";
    ExpectColor(camera->targetTexture->GetPixel(4, 16), 255, 0, 0);
    ExpectColor(camera->targetTexture->GetPixel(40, 16), 0, 255, 0);

    // The red box also covers (4, 16) in its own canvas and was created after the blue one, so it
    // would show here if the target canvas leaked onto the screen.
    auto screen = Render();
    ExpectColor(At(screen, 4, 16), 0, 0, 255);  // the screen shows only its own canvas

    std::vector<DrawItem> items;
    CanvasDrawList::Build(items);
    for (const auto& item : items) EXPECT_NE(item.graphic, red) << "the event system's list has no target canvas";

    // The target canvas is a child of the camera object, so this switches off both; the revision
    // must stay where the first step left it.
    cameraObject->SetActive(false);
    app->Step();
    EXPECT_EQ(camera->targetTexture->Revision(), revision + 1) << "an inactive camera draws nothing";
}
