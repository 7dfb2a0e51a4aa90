/*
 * Checks how the login pages look by drawing the canvas offscreen and comparing single pixels with
 * theme colours. Shoot takes the picture, At turns a UI driver point into a pixel of it, and Near
 * compares with some tolerance. The test walks through one login: Next disabled, Next enabled,
 * then the code form during its countdown.
 */
#include "LoginSceneFixture.h"

#include <cstdlib>
#include <filesystem>

#include "engine/canvas/Canvas.h"
#include "engine/render/Offscreen.h"
#include "ui/theme/Theme.h"

using namespace login_test;

namespace {

// The screen as it is now; also written to $MORVEXA_TEST_SCREENSHOTS/<name>.png
// when that is set, to be looked at.
engine::TexturePtr Shoot(const std::string& name) {
    // Brings the canvases up to date first, so changes made since the last frame are in the
    // picture.
    engine::Canvas::ForceUpdateCanvases();
    engine::OffscreenRenderer target(engine::Screen::width(), engine::Screen::height());
    target.Render(theme::color::Background);
    if (const char* dir = std::getenv("MORVEXA_TEST_SCREENSHOTS"); dir && *dir) {
        std::filesystem::create_directories(dir);
        target.SavePng(std::filesystem::path(dir) / (name + ".png"));
    }
    return target.ReadPixels();
}

// The pixel at a screen point (origin bottom left, as the UI driver's).
engine::Rgba8 At(const engine::TexturePtr& picture, engine::Vec2 point) {
    // Picture rows count from the top: in a picture 800 high, y = 0 reads row 799 and y = 799
    // reads row 0.
    return picture->GetPixel(static_cast<int>(point.x), picture->Height() - 1 - static_cast<int>(point.y));
}

bool Near(engine::Rgba8 p, engine::Color c, int tolerance = 8) {
    // Rounds to the nearest byte: 0.5 gives 128. Alpha is not compared.
    auto byte = [](float v) { return static_cast<int>(v * 255 + 0.5f); };
    return std::abs(p.r - byte(c.r)) <= tolerance && std::abs(p.g - byte(c.g)) <= tolerance &&
           std::abs(p.b - byte(c.b)) <= tolerance;
}

}  // namespace

TEST_F(LoginSceneTest, ScreenshotsOfTheLoginFormAndTheCountingDownCodeForm) {
    auto* form = EnterLogin();
    ASSERT_NE(form, nullptr);
    engine::UiDriver ui;
    // A point on Next away from its label.
    auto centre = ui.ScreenPoint(PathOf(form, "nextPage"));
    ASSERT_TRUE(centre);
    const engine::Vec2 onNext{centre->x - engine::Screen::width() * 0.3f, centre->y};

    ASSERT_TRUE(ui.Type(PathOf(form, "phoneNumber/Field"), "0912345678"));
    h.Step();
    auto disabled = Shoot("login-next-disabled");
    EXPECT_FALSE(Near(At(disabled, onNext), theme::color::Primary)) << "a disabled Next is dimmed";
    EXPECT_FALSE(Near(At(disabled, onNext), theme::color::Background)) << "but still there";

    ASSERT_TRUE(ui.Tap(PathOf(form, "agreeToggle")));
    h.RunFor(0.3);  // the check mark's fade and the button's tint
    auto enabled = Shoot("login-next-enabled");
    EXPECT_TRUE(Near(At(enabled, onNext), theme::color::Primary));

    ASSERT_TRUE(ui.Tap(PathOf(form, "nextPage")));
    // SetUp reset this static flag, so it turning true belongs to the code request made here.
    ASSERT_TRUE(Pump([&] { return VerificationCodeCountdown::IsStartCountdown; }));
    // Half a second past the fifth tick, so the text is not about to change when it is read.
    h.RunFor(5.5, 0.1f);
    auto* code = Current<A05_GetVerificationCode>();
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(code->countdownNumber->text(), "55");
    auto counting = Shoot("code-form-counting-down");
    auto resend = ui.ScreenPoint(PathOf(code, "countdownParent"));
    ASSERT_TRUE(resend);
    EXPECT_TRUE(Near(At(counting, {resend->x - 200, resend->y}), theme::color::Background))
        << "no resend button while counting down";
}
