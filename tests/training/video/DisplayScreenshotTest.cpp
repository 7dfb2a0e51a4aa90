/*
 * Opens the sample course in the FFmpeg player, shows it through a DisplayUGUI that fills a 1280 x
 * 720 canvas, renders one image offscreen and samples a few pixels. The player decodes over
 * several frames, so the test pumps until a frame is out, then steps once more so that the display
 * takes over the player's texture before rendering.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "engine/canvas/Canvas.h"
#include "engine/canvas/RectTransform.h"
#include "engine/canvas/Screen.h"
#include "engine/core/GameObject.h"
#include "engine/render/Offscreen.h"
#include "engine/video/FfmpegVideoPlayer.h"
#include "support/HeadlessApp.h"
#include "ui/behaviours/VideoDisplayGlue.h"

namespace fs = std::filesystem;

// The course player's display on a canvas shows the sample course's picture:
// the coach figure over its backdrop, where the figure stands.
TEST(DisplayScreenshotTest, TheDisplayShowsThePlayersPicture) {
    engine::Screen::Reset();
    engine::Screen::SetResolution(1280, 720);
    testing_support::HeadlessApp h;
    auto* canvasObject = engine::GameObject::Create("Canvas");
    canvasObject->AddComponent<engine::Canvas>();
    auto* go = engine::GameObject::Create("Video", canvasObject);
    auto* rt = engine::EnsureRectTransform(go);
    // Anchors at the corners with a zero sizeDelta make the display exactly as large as the
    // canvas, so the pixel positions below are also positions in the picture.
    rt->SetAnchors({0, 0}, {1, 1});
    rt->set_sizeDelta({0, 0});
    auto* display = go->AddComponent<DisplayUGUI>();
    auto* player = engine::GameObject::Create("Player")->AddComponent<engine::FfmpegVideoPlayer>();
    display->set_CurrentMediaPlayer(player);
    const char* assets = std::getenv("MORVEXA_ASSETS");
    // An unset or empty variable falls back to the assets in the source tree.
    const fs::path file = fs::path(assets && *assets ? assets : MORVEXA_SOURCE_DIR "/assets") / "courses/sample/course_1280.mp4";
    player->OpenMedia(file.string(), false);
    player->Seek(1.0);  // arms up
    ASSERT_TRUE(h.PumpUntil([&] { return player->shownFrameTime() >= 0 && !player->isBuffering(); }, 60));
    h.Step();
    ASSERT_EQ(display->texture(), player->texture());

    engine::OffscreenRenderer renderer(1280, 720);
    renderer.Render();
    auto shot = renderer.ReadPixels();
    // Saving the picture is optional and has no effect on the checks.
    if (const char* dir = std::getenv("MORVEXA_SCREENSHOTS")) renderer.SavePng(fs::path(dir) / "display_sample.png");
    // Each colour channel may differ by up to 39 and alpha is ignored. Against a red of 64, 103
    // still passes and 104 does not.
    auto close = [](engine::Rgba8 a, engine::Rgba8 b) {
        return std::abs(a.r - b.r) < 40 && std::abs(a.g - b.g) < 40 && std::abs(a.b - b.b) < 40;
    };
    const engine::Rgba8 backdrop = shot->GetPixel(60, 360);  // the side fill
    EXPECT_FALSE(close(backdrop, {0, 0, 0, 255})) << "the picture, not the black background";
    EXPECT_FALSE(close(shot->GetPixel(640, 300), backdrop)) << "the figure's body at the centre";
    // The mirror of the first sample: 60 pixels from the right edge instead of the left.
    EXPECT_TRUE(close(shot->GetPixel(1220, 360), backdrop)) << "both sides filled alike";
    EXPECT_TRUE(close(shot->GetPixel(640, 330), {64, 74, 94, 255})) << "the shirt, centred";
    EXPECT_TRUE(close(shot->GetPixel(560, 180), {240, 140, 40, 255})) << "the raised left arm";
    engine::Screen::Reset();
}
