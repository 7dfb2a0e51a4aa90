/*
 * Renders the course pages and checks pixels at points worked out from the centres of UI objects.
 * One test walks from the details page to its bottom, the teaching page, back, and on to the mode
 * chooser, since each page is reached from the one before. At finds an object's screen point, X
 * and Y turn it into a texture position, and Near compares the colour there. Pictures load late,
 * so the test waits for a sprite before taking a shot that depends on it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "engine/render/Offscreen.h"
#include "support/RenderScreen.h"
#include "training/details/DetailsFixture.h"

namespace {

// The course pages as a user sees them, checked at regions whose colour is
// the page's look; MORVEXA_SHOTS=<folder> also writes the PNGs.
class CourseScreenshotsTest : public course_test::DetailsFixture {
protected:
    // Half a second runs first so that the page can settle. The returned texture is rendered
    // afresh whether or not a file is written.
    engine::TexturePtr Shot(const std::string& name) {
        h.RunFor(0.5);
        if (const char* dir = std::getenv("MORVEXA_SHOTS")) {
            std::filesystem::create_directories(dir);
            engine::SaveScreenshot(std::filesystem::path(dir) / (name + ".png"), theme::color::Background);
        }
        return testing_support::RenderScreen(theme::color::Background);
    }
    // True when the pixel is within `tolerance` of `colour` in every channel.
    static bool Near(const engine::Texture& t, int x, int y, engine::Color colour, int tolerance = 12) {
        auto p = t.GetPixel(x, y);
        // Rounds a 0 to 1 channel to 0 to 255: 0.5 gives 128, so with tolerance 12 the values 116
        // to 140 pass. Alpha is not compared.
        auto c = [](float v) { return static_cast<int>(v * 255 + 0.5f); };
        return std::abs(p.r - c(colour.r)) <= tolerance && std::abs(p.g - c(colour.g)) <= tolerance &&
               std::abs(p.b - c(colour.b)) <= tolerance;
    }
    // The screen point of an object's centre.
    engine::Vec2 At(const std::string& path) {
        auto p = ui.ScreenPoint(path);
        EXPECT_TRUE(p.has_value()) << path;
        return p.value_or(engine::Vec2{});
    }
    static int X(engine::Vec2 p) { return static_cast<int>(p.x); }
    // Flips the axis, because screen points and texture rows count from opposite edges: in a
    // texture 1920 high, y 100 becomes row 1819.
    static int Y(const engine::Texture& t, engine::Vec2 p) { return t.Height() - 1 - static_cast<int>(p.y); }
};

}  // namespace

TEST_F(CourseScreenshotsTest, CardDetailsTeachingAndChooserPages) {
    auto* details = OpenLoaded("course-sample");
    ASSERT_NE(details, nullptr);
    Wait([&] { return details->TeacherIcon->sprite() != nullptr; });
    auto shot = Shot("course_details");
    // The start button is the accent; the preview is black around its play button.
    auto start = At(PathIn(details, "Footer/StartCourse"));
    EXPECT_TRUE(Near(*shot, X(start) - 200, Y(*shot, start), theme::color::Primary));
    auto video = At(PathIn(details, "Scroll/Viewport/Content/Video"));
    EXPECT_TRUE(Near(*shot, 40, Y(*shot, video) - 200, engine::Color::Black()));
    // The coach's picture arrived from the stand-in's picture route.
    auto coach = At(PathIn(details, "Scroll/Viewport/Content/Coach/TeacherIcon"));
    // A mismatch is wanted here, so the tolerance is narrow: a picture whose colour merely
    // resembles the placeholder still passes.
    EXPECT_FALSE(Near(*shot, X(coach), Y(*shot, coach), theme::color::SurfaceHigh, 4));

    ScrollPage(details, 0);
    auto cards = Shot("course_details_bottom");
    auto* card = details->CourseRecommendParent->GetChild(0)->GetComponent<CourseToShowItemUI>();
    Wait([&] { return card->_courseImage->sprite() != nullptr; });
    // Taken again because the shot before may predate the cover picture. The checks below read
    // this one.
    cards = Shot("course_card");
    auto name = At(PathIn(card, "CourseToShow/Name"));
    auto body = At(PathIn(card, "CourseToShow"));
    EXPECT_TRUE(Near(*cards, X(body) - 200, Y(*cards, name) + 50, theme::color::Surface)) << "the card's surface";
    auto cover = At(PathIn(card, "CourseToShow/Cover"));
    EXPECT_FALSE(Near(*cards, X(cover) - 100, Y(*cards, cover), theme::color::SurfaceHigh, 4)) << "the cover drawn";

    ASSERT_TRUE(ui.Tap(PathIn(Rows(details)[0], "Toggle/ExplainBtn")));
    h.Step();
    auto* teaching = dynamic_cast<CourseResolveC04*>(stack->CurrentPanel());
    ASSERT_NE(teaching, nullptr);
    auto teach = Shot("course_teaching");
    auto play = At(PathIn(teaching, "Video/PlayBtn"));
    EXPECT_TRUE(Near(*teach, X(play), Y(*teach, play) + 60, theme::color::Primary));
    // Goes back to the details page that `details` still points to, which the rest of the test
    // uses again.
    stack->Back();
    h.Step();

    ScrollPage(details, 1);
    ASSERT_TRUE(ui.Tap(PathIn(details, "Footer/StartCourse")));
    h.Step();
    auto* chooser = dynamic_cast<D01_Form*>(stack->CurrentPanel());
    ASSERT_NE(chooser, nullptr);
    auto modes = Shot("course_chooser");
    for (const char* mode : {"IntoNormal", "IntoSmart", "IntoAR"}) {
        auto p = At(PathIn(chooser, std::string("Modes/") + mode));
        EXPECT_TRUE(Near(*modes, X(p), Y(*modes, p) + 220, theme::color::Surface)) << mode;
    }
}
