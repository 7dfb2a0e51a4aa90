/*
 * Paints the figure in software, pixel by pixel. The constructor prepares the backdrop once; each
 * Draw copies it into the output picture and lays capsules, discs and a quad over it. Every shape
 * works out how far a pixel's centre lies inside its edge and hands that to Blend as coverage,
 * which gives the soft edges. There is no depth, so whatever is drawn later covers what came
 * before.
 */
#include "FigureRenderer.h"

#include <algorithm>
#include <cmath>

namespace samplecourse {
namespace {

// Colour parts run from 0 to 1 and are multiplied by 255 when written.
constexpr Rgb kSkin{0.93, 0.76, 0.62};
constexpr Rgb kShirt{0.25, 0.30, 0.38};
constexpr Rgb kShorts{0.18, 0.20, 0.24};
// The figure's left limbs teal, its right limbs orange: mirroring shows.
constexpr Rgb kLeft{0.10, 0.62, 0.64};
constexpr Rgb kRight{0.95, 0.55, 0.15};
constexpr Rgb kEye{0.12, 0.12, 0.14};
constexpr Rgb kProgress{0.10, 0.62, 0.64};

// Projects the pixel onto the line through a and b and clamps t to the segment, which gives
// capsules their round ends. From (0,0) to (10,0), the point (13,4) gives t = 1.3, clamped to 1,
// and distance 5. When a equals b, t stays 0 and the result is the distance to that point; Disc
// relies on this.
double SegmentDistance(double px, double py, Point a, Point b) {
    const double vx = b.x - a.x, vy = b.y - a.y;
    const double len2 = vx * vx + vy * vy;
    double t = len2 > 0 ? ((px - a.x) * vx + (py - a.y) * vy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    const double dx = px - (a.x + t * vx), dy = py - (a.y + t * vy);
    return std::sqrt(dx * dx + dy * dy);
}

}  // namespace

// rgba_ takes its size from backdrop_, so backdrop_ must stay declared first in the class. The key
// colour is read only during construction; afterwards keyed_ alone remembers that there was one.
FigureRenderer::FigureRenderer(int width, int height, const Rgb* keyColour)
    : width_(width), height_(height), keyed_(keyColour != nullptr), backdrop_(static_cast<size_t>(width) * height * 4),
      rgba_(backdrop_.size()) {
    // At a height of 480 the floor begins at row 451.
    const int floorY = static_cast<int>(height * 0.94);
    for (int y = 0; y < height; ++y) {
        const double t = static_cast<double>(y) / height;
        Rgb c = keyColour    ? *keyColour
                : y < floorY ? Rgb{0.86 - 0.10 * t, 0.89 - 0.08 * t, 0.93 - 0.05 * t}
                             : Rgb{0.62, 0.60, 0.57};
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &backdrop_[(static_cast<size_t>(y) * width + x) * 4];
            p[0] = static_cast<std::uint8_t>(c.r * 255);
            p[1] = static_cast<std::uint8_t>(c.g * 255);
            p[2] = static_cast<std::uint8_t>(c.b * 255);
            p[3] = 255;
        }
    }
}

// Moves each channel towards the colour by the coverage: 100 towards 200 at 0.25 gives 125. Zero
// or negative coverage and positions outside the picture change nothing, and alpha keeps the
// backdrop's 255.
void FigureRenderer::Blend(int x, int y, double coverage, Rgb colour) {
    if (coverage <= 0 || x < 0 || y < 0 || x >= width_ || y >= height_) return;
    coverage = std::min(coverage, 1.0);
    std::uint8_t* p = &rgba_[(static_cast<size_t>(y) * width_ + x) * 4];
    auto mix = [&](std::uint8_t& v, double c) { v = static_cast<std::uint8_t>(std::lround(v + (c * 255 - v) * coverage)); };
    mix(p[0], colour.r);
    mix(p[1], colour.g);
    mix(p[2], colour.b);
}

// Coverage falls from 1 to 0 over one pixel around the radius: with radius 8, a pixel centre at
// distance 7.5 is fully covered, at 8 half, at 8.5 not at all. The box reaches one pixel past the
// radius to hold that rim.
void FigureRenderer::Capsule(Point a, Point b, double radius, Rgb colour) {
    const int x0 = static_cast<int>(std::floor(std::min(a.x, b.x) - radius - 1));
    const int x1 = static_cast<int>(std::ceil(std::max(a.x, b.x) + radius + 1));
    const int y0 = static_cast<int>(std::floor(std::min(a.y, b.y) - radius - 1));
    const int y1 = static_cast<int>(std::ceil(std::max(a.y, b.y) + radius + 1));
    for (int y = std::max(0, y0); y <= std::min(height_ - 1, y1); ++y)
        for (int x = std::max(0, x0); x <= std::min(width_ - 1, x1); ++x)
            Blend(x, y, radius + 0.5 - SegmentDistance(x + 0.5, y + 0.5, a, b), colour);
}

// The corners must go round a convex shape in order, in either direction, because a pixel counts
// as inside only when it is on the inner side of all four edges.
void FigureRenderer::Quad(const std::array<Point, 4>& c, Rgb colour) {
    double minX = c[0].x, maxX = c[0].x, minY = c[0].y, maxY = c[0].y;
    for (const auto& p : c) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    // Signed area tells which way the corners run, so inside is positive.
    double area = 0;
    for (int i = 0; i < 4; ++i) area += c[i].x * c[(i + 1) % 4].y - c[(i + 1) % 4].x * c[i].y;
    const double sign = area >= 0 ? 1 : -1;
    for (int y = std::max(0, static_cast<int>(minY) - 1); y <= std::min(height_ - 1, static_cast<int>(maxY) + 1); ++y)
        for (int x = std::max(0, static_cast<int>(minX) - 1); x <= std::min(width_ - 1, static_cast<int>(maxX) + 1); ++x) {
            // Ends as the distance to the nearest edge line, negative outside. The large start
            // value lets the first edge replace it.
            double inside = 1e9;
            for (int i = 0; i < 4; ++i) {
                const Point a = c[i], b = c[(i + 1) % 4];
                const double ex = b.x - a.x, ey = b.y - a.y;
                const double len = std::sqrt(ex * ex + ey * ey);
                // Two corners at the same place make an edge without direction; skipping it avoids
                // a division by zero.
                if (len <= 0) continue;
                inside = std::min(inside, sign * (ex * (y + 0.5 - a.y) - ey * (x + 0.5 - a.x)) / len);
            }
            Blend(x, y, inside + 0.5, colour);
        }
}

void FigureRenderer::Draw(const Skeleton& s, double progress) {
    // Starting from the clean backdrop removes the previous figure. It also overwrites the buffer
    // that Pixels refers to, so a caller must use or copy a picture before the next Draw.
    rgba_ = backdrop_;
    const auto& L = s.landmarks;
    auto P = [&](int i) { return L[static_cast<size_t>(i)]; };
    // Limb widths follow the head: a radius of 26 gives 1, and 22.36 gives 0.86, so a thigh's
    // radius of 15 becomes 12.9.
    const double k = s.headRadius / 26;

    // Legs first, then the body over them, then the arms in front.
    for (int left : {0, 1}) {
        const Rgb c = left ? kLeft : kRight;
        // The right leg is drawn first, so the left one covers it where they cross.
        const int hip = left ? 23 : 24, knee = left ? 25 : 26, ankle = left ? 27 : 28, toe = left ? 31 : 32;
        Capsule(P(hip), P(knee), 15 * k, c);
        Capsule(P(knee), P(ankle), 12 * k, c);
        Capsule(P(ankle), P(toe), 8 * k, kShorts);
    }
    // Shoulder, shoulder, hip, hip in this order runs round the torso; swapping the last two would
    // make the sides cross.
    Quad({P(11), P(12), P(24), P(23)}, kShirt);
    Capsule(P(23), P(24), 14 * k, kShorts);
    // The neck comes before the head so that the disc lies over its upper part.
    Capsule(s.shoulderCentre, P(0), 9 * k, kSkin);
    Disc(s.headCentre, s.headRadius, kSkin);
    Disc(P(2), 2.6 * k, kEye);
    Disc(P(5), 2.6 * k, kEye);
    Capsule(P(9), P(10), 1.5 * k, kEye);
    for (int left : {0, 1}) {
        const Rgb c = left ? kLeft : kRight;
        // Drawn after the head, so a hand raised across the face stays visible.
        const int shoulder = left ? 11 : 12, elbow = left ? 13 : 14, wrist = left ? 15 : 16, index = left ? 19 : 20;
        Capsule(P(shoulder), P(elbow), 11 * k, c);
        Capsule(P(elbow), P(wrist), 9 * k, c);
        Capsule(P(wrist), P(index), 8 * k, kSkin);
    }
    // How far through the course, along the floor (the keyed coach has none).
    if (keyed_) return;
    const int barY = height_ - 6;
    // Progress outside 0 to 1 is clamped, so the line never runs past the picture; 0.5 fills 320
    // of 640 columns.
    const int barEnd = static_cast<int>(std::clamp(progress, 0.0, 1.0) * width_);
    for (int y = barY; y < barY + 3; ++y)
        for (int x = 0; x < barEnd; ++x) Blend(x, y, 1, kProgress);
}

}  // namespace samplecourse
