/*
 * Draws a fixed test picture in software and shows it. Start makes the texture and the buffer;
 * Update then redraws the same circle and lines into the buffer on each frame, and Upload copies
 * it to the texture. Drawing changes the buffer alone, so nothing shows until Upload runs, and
 * nothing clears old pixels between frames.
 */
#include "devtests/DrawLine.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "engine/canvas/Image.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace devtests {

namespace {
// Writes only inside the buffer: shapes partly outside lose those pixels
// instead of writing past the buffer's ends or wrapping into other rows.
void Put(std::vector<Color32>& img, int imgW, int imgH, int x, int y, Color32 c) {
    if (x < 0 || y < 0 || x >= imgW || y >= imgH) return;
    const size_t i = static_cast<size_t>(DrawLine::GetPix1Index(imgW, x, y));
    if (i < img.size()) img[i] = c;
}
int Toward(int from, int to) { return to > from ? 1 : -1; }
}  // namespace

void DrawLine::Start() {
    t2d = std::make_shared<engine::Texture>(width, height, "DrawLine");
    color32s.assign(static_cast<size_t>(width) * static_cast<size_t>(height), Color32{});
    if (auto* raw = gameObject()->GetComponent<engine::RawImage>()) raw->set_texture(t2d);
    Upload();
}

void DrawLine::Update() {
    engine::Log::Debug(std::to_string(b) + " " + std::to_string(a), "devtests");
    draw_circle(color32s, width, height, 500, 200, 50, Color32{255, 0, 0, 255});
    for (int x = 100; x < 120; ++x) draw_line(color32s, x, 100, x + 100, 200, Color32{0, 0, 255, 255});
    Upload();
}

void DrawLine::Upload() {
    // Before Start there is no texture, and after a change of width or height its size no longer
    // fits; the copy is then left out.
    if (!t2d || t2d->Width() != width || t2d->Height() != height) return;
    auto& pixels = t2d->MutablePixels();
    for (int y = 0; y < height; ++y) {
        // Buffer row y (from the bottom) is texture row height - 1 - y.
        const size_t dst = static_cast<size_t>(height - 1 - y) * static_cast<size_t>(width) * 4;
        for (int x = 0; x < width; ++x) {
            const Color32& c = color32s[static_cast<size_t>(GetPix1Index(width, x, y))];
            std::uint8_t* p = &pixels[dst + static_cast<size_t>(x) * 4];
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            p[3] = c.a;
        }
    }
}

void DrawLine::draw_line(std::vector<Color32>& img, int x1, int y1, int x2, int y2, Color32 c) const {
    const int imgH = width > 0 ? static_cast<int>(img.size()) / width : 0;
    const int dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
    const bool yDrives = dx < dy;
    // Driving and other coordinate with their ends.
    int d = yDrives ? y1 : x1, dEnd = yDrives ? y2 : x2;
    int o = yDrives ? x1 : y1, oEnd = yDrives ? x2 : y2;
    if (d == dEnd) return;
    const int lo = std::min(dx, dy), hi = std::max(dx, dy);
    // The error term decides when the other coordinate steps. From (0, 0) to (5, 2) it starts at 2
    // * 2 - 5 = -1, then runs 3, -3, 1, -5, which gives (0, 0), (1, 1), (2, 1), (3, 2), (4, 2).
    int error = 2 * lo - hi;
    const int dStep = Toward(d, dEnd), oStep = Toward(o, oEnd);
    while (d != dEnd) {
        if (error >= 0) o += oStep;
        if (yDrives) Put(img, width, imgH, o, d, c);
        else Put(img, width, imgH, d, o, c);
        error += error < 0 ? 2 * lo : 2 * (lo - hi);
        d += dStep;
    }
}

// Walks one eighth of the circle, from x = 0 until x passes y, and mirrors it into the other
// seven. The inner loop runs from the diagonal out to the edge, so the disc is filled and not just
// outlined.
void DrawLine::draw_circle(std::vector<Color32>& img, int imgW, int imgH, int xc, int yc, int r, Color32 c) {
    if (r < 0) return;
    if (yc - r >= imgH || xc + r < 0 || yc + r < 0 || xc - r >= imgW) return;
    int x = 0, y = r, d = 3 - 2 * r;
    while (x <= y) {
        for (int l = x; l <= y; ++l) {
            Put(img, imgW, imgH, xc + x, yc + l, c);
            Put(img, imgW, imgH, xc - x, yc + l, c);
            Put(img, imgW, imgH, xc + x, yc - l, c);
            Put(img, imgW, imgH, xc - x, yc - l, c);
            Put(img, imgW, imgH, xc + l, yc + x, c);
            Put(img, imgW, imgH, xc - l, yc + x, c);
            Put(img, imgW, imgH, xc + l, yc - x, c);
            Put(img, imgW, imgH, xc - l, yc - x, c);
        }
        if (d < 0) {
            d += 4 * x + 6;
        } else {
            // y must shrink after d is updated, since the step uses the old y. With r = 2, d goes
            // from -1 to 5 and then to 11, and y drops to 1 at the second step.
            d += 4 * (x - y) + 10;
            --y;
        }
        ++x;
    }
}

}  // namespace devtests
