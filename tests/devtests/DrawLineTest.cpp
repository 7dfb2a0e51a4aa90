/*
 * Fixes which pixels lines and circles set, first on plain 8 x 8 buffers without an app, then in a
 * built scene whose buffer is copied to a texture. The small tests draw into a fresh buffer and
 * compare the set of inked positions, so the order of drawing and repeated pixels do not matter.
 */
#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "devtests/DevScenes.h"
#include "devtests/DrawLine.h"
#include "engine/canvas/Screen.h"
#include "support/HeadlessApp.h"

namespace {

using devtests::Color32;
using devtests::DrawLine;
using Points = std::set<std::pair<int, int>>;

// Must differ from the colour of a fresh buffer, or untouched pixels would count as drawn.
constexpr Color32 kInk{9, 8, 7, 255};

// The set pixels of a small buffer.
Points Set(const std::vector<Color32>& img, int w) {
    Points out;
    // Turns a flat index back into column and row: with a width of 8, index 17 is (1, 2).
    for (size_t i = 0; i < img.size(); ++i)
        if (img[i] == kInk) out.insert({static_cast<int>(i) % w, static_cast<int>(i) / w});
    return out;
}

TEST(DrawLineTest, LinesStepAlongTheirDrivingAxisAndLeaveTheEndOut) {
    struct Case {
        const char* name;
        int x1, y1, x2, y2;
        Points expected;
    };
    // The end point is left out along the axis that is stepped: (1, 0) to (2, 3) covers rows 0, 1
    // and 2. Swapping the ends gives other pixels, so both directions are listed: (0, 0) to (4, 2)
    // sets (2, 2), while the way back sets (2, 0).
    const Case cases[] = {
        // A term of 0 moves the other coordinate before the first pixel.
        {"shallow, rightward", 0, 0, 4, 2, {{0, 1}, {1, 1}, {2, 2}, {3, 2}}},
        {"shallow, leftward", 4, 2, 0, 0, {{4, 1}, {3, 1}, {2, 0}, {1, 0}}},
        {"steep, upward", 1, 0, 2, 3, {{1, 0}, {2, 1}, {2, 2}}},
        {"steep, downward", 2, 3, 1, 0, {{2, 3}, {1, 2}, {1, 1}}},
        {"equal driving ends", 3, 1, 3, 1, {}},
        {"horizontal", 1, 5, 4, 5, {{1, 5}, {2, 5}, {3, 5}}},
    };
    DrawLine d;
    // The buffer is flat, so the row length has to be given; 64 pixels then make 8 rows.
    d.width = 8;
    for (const auto& c : cases) {
        std::vector<Color32> img(64);
        d.draw_line(img, c.x1, c.y1, c.x2, c.y2, kInk);
        EXPECT_EQ(Set(img, 8), c.expected) << c.name;
    }
}

TEST(DrawLineTest, ShapesPartlyOutsideTheBufferDrawOnlyTheirInsidePixels) {
    DrawLine d;
    d.width = 8;
    // Off the left edge and past the bottom: nothing wraps into other rows
    // or lands outside the buffer (ASan would see that).
    std::vector<Color32> img(64);
    d.draw_line(img, -3, 2, 3, 2, kInk);
    d.draw_line(img, 6, -4, 6, 3, kInk);
    d.draw_line(img, 2, 6, 2, 12, kInk);
    // Clipping and the missing end add up: x from -3 to 3 leaves 0 to 2, y from -4 to 3 leaves 0
    // to 2, and y from 6 to 12 leaves 6 and 7.
    EXPECT_EQ(Set(img, 8), (Points{{0, 2}, {1, 2}, {2, 2}, {6, 0}, {6, 1}, {6, 2}, {2, 6}, {2, 7}}));

    struct Circle {
        const char* name;
        int xc, yc, r;
        size_t pixels;
    };
    // The discs are filled, so radius 20 around (4, 4) covers all 64 pixels. The outside cases
    // miss by a little: centre 11 with radius 2 starts at column 9, past the last column 7, and
    // centre -3 with radius 2 ends at row -1.
    const Circle circles[] = {
        {"negative radius", 4, 4, -1, 0},
        {"radius 0", 4, 4, 0, 1},
        {"wholly right", 11, 4, 2, 0},
        {"wholly below", 4, -3, 2, 0},
        {"on the corner", 0, 0, 2, 8},
        {"covering all", 4, 4, 20, 64},
    };
    for (const auto& c : circles) {
        std::vector<Color32> buf(64);
        DrawLine::draw_circle(buf, 8, 8, c.xc, c.yc, c.r, kInk);
        EXPECT_EQ(Set(buf, 8).size(), c.pixels) << c.name;
    }
}

TEST(DrawLineTest, IndexHelpersRoundTrip) {
    // 2 * 640 + 5 = 1285. The way back returns the row first, so column 5 and row 2 come out as
    // (2, 5).
    EXPECT_EQ(DrawLine::GetPix1Index(640, 5, 2), 1285);
    EXPECT_EQ(DrawLine::GetPix2Index(640, 1285), (std::pair<int, int>{2, 5}));
    int x = 1, y = 2;
    DrawLine::swap_int(x, y);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(2, 1));
}

TEST(DrawLineTest, TheFramesShapesReachTheTextureWithTheBottomRowFirst) {
    engine::Screen::SetResolution(1280, 720);
    testing_support::HeadlessApp h;
    DrawLine* d = devtests::BuildDrawingScene();
    h.Step();
    h.Step();
    ASSERT_TRUE(d->t2d);
    ASSERT_EQ(d->t2d->Width(), 640);
    // Buffer (500, 200) is the circle's centre: texture row 479 - 200.
    EXPECT_EQ(d->t2d->GetPixel(500, 279), (engine::Rgba8{255, 0, 0, 255}));
    // Texture row 229 is 50 rows from the centre and still filled; row 228 is one beyond the
    // radius and stays clear.
    EXPECT_EQ(d->t2d->GetPixel(500, 279 - 50), (engine::Rgba8{255, 0, 0, 255})) << "the circle's top";
    EXPECT_EQ(d->t2d->GetPixel(500, 279 - 51), (engine::Rgba8{0, 0, 0, 0}));
    // The first line's first pixel is buffer (100, 101): a diagonal's term
    // starts at 0, so y moves first.
    EXPECT_EQ(d->t2d->GetPixel(100, 378), (engine::Rgba8{0, 0, 255, 255}));
    EXPECT_EQ(d->t2d->GetPixel(10, 10), (engine::Rgba8{0, 0, 0, 0}));
}

}  // namespace
