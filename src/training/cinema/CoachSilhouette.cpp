/*
 * Draws a standing figure into a transparent RGBA picture without an image file. The body is a
 * union of capsules; each pixel takes its greatest depth inside them, and that depth decides both
 * the soft edge and the brighter rim.
 */
#include "training/cinema/CoachSilhouette.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

struct P {
    double x, y;
};

// Projects p onto the line and clamps t to the segment's ends, which gives capsules round caps.
// Equal ends, as for the head, would divide by zero, so t stays 0 and the result is a circle's
// distance.
double SegmentDistance(P p, P a, P b) {
    const double vx = b.x - a.x, vy = b.y - a.y;
    const double len2 = vx * vx + vy * vy;
    const double t = len2 > 0 ? std::clamp(((p.x - a.x) * vx + (p.y - a.y) * vy) / len2, 0.0, 1.0) : 0;
    const double dx = p.x - (a.x + t * vx), dy = p.y - (a.y + t * vy);
    return std::sqrt(dx * dx + dy * dy);
}

struct Capsule {
    P a, b;
    double r;
};

}  // namespace

engine::TexturePtr MakeCoachSilhouette(int width, int height) {
    // Keeps zero or negative sizes from reaching the buffer arithmetic.
    width = std::max(width, 16);
    height = std::max(height, 9);
    // In units of the picture's height, x from the centre, y down from the
    // top: the course video's coach stands from about 0.12 to 0.92.
    const double h = height;
    // For 480 by 270, at(0.07, 0.33) is (258.9, 89.1).
    auto at = [&](double x, double y) { return P{width / 2.0 + x * h, y * h}; };
    const std::vector<Capsule> parts = {
        {at(0, 0.19), at(0, 0.19), 0.060 * h},         // head
        {at(0, 0.26), at(0, 0.30), 0.030 * h},         // neck
        {at(-0.07, 0.33), at(0.07, 0.33), 0.045 * h},  // shoulders
        {at(-0.045, 0.36), at(-0.04, 0.56), 0.050 * h},
        {at(0.045, 0.36), at(0.04, 0.56), 0.050 * h},  // torso
        {at(-0.10, 0.34), at(-0.13, 0.47), 0.030 * h},
        {at(-0.13, 0.47), at(-0.14, 0.60), 0.026 * h},  // arms
        {at(0.10, 0.34), at(0.13, 0.47), 0.030 * h},
        {at(0.13, 0.47), at(0.14, 0.60), 0.026 * h},
        {at(-0.04, 0.58), at(-0.05, 0.75), 0.036 * h},
        {at(-0.05, 0.75), at(-0.055, 0.90), 0.030 * h},  // legs
        {at(0.04, 0.58), at(0.05, 0.75), 0.036 * h},
        {at(0.05, 0.75), at(0.055, 0.90), 0.030 * h},
    };
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const P p{x + 0.5, y + 0.5};
            double inside = -1e9;
            for (const auto& c : parts) inside = std::max(inside, c.r - SegmentDistance(p, c.a, c.b));
            // A light body with a bright rim, so it reads over any camera picture.
            const double cover = std::clamp(inside + 0.5, 0.0, 1.0);
            if (cover <= 0) continue;
            // Full down to 1.5 pixels deep, gone at 2.5.
            const double rim = std::clamp(2.5 - inside, 0.0, 1.0);
            std::uint8_t* px = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
            px[0] = px[1] = px[2] = 255;
            // Alpha is 110 deep inside and 230 in the rim; exactly on the outline it is 0.5 * 230
            // = 115.
            px[3] = static_cast<std::uint8_t>(std::lround(cover * (110 + 120 * rim)));
        }
    return std::make_shared<engine::Texture>(width, height, std::move(rgba), "CoachSilhouette");
}
