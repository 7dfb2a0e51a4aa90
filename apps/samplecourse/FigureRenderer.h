#pragma once

#include <cstdint>
#include <vector>

#include "CoachFigure.h"

namespace samplecourse {

struct Rgb {
    double r = 0;
    double g = 0;
    double b = 0;
};

// The flat colour behind the coach in the AR rendition (full green: far
// from skin, clothes and the limbs' teal and orange).
inline constexpr Rgb kKeyColour{0.0, 1.0, 0.0};

// Draws the figure over a plain backdrop into an RGBA picture, with soft
// edges. Flat colours and a still backdrop keep the encoded video small.
// With a key colour the backdrop is that colour alone (no floor, no
// progress line), so the AR pages can cut the coach out.
class FigureRenderer {
public:
    FigureRenderer(int width, int height, const Rgb* keyColour = nullptr);

    void Draw(const Skeleton& skeleton, double progress);
    const std::vector<std::uint8_t>& Pixels() const { return rgba_; }

private:
    void Capsule(Point a, Point b, double radius, Rgb colour);
    void Disc(Point c, double radius, Rgb colour) { Capsule(c, c, radius, colour); }
    void Quad(const std::array<Point, 4>& corners, Rgb colour);
    void Blend(int x, int y, double coverage, Rgb colour);

    int width_;
    int height_;
    bool keyed_ = false;
    std::vector<std::uint8_t> backdrop_;
    std::vector<std::uint8_t> rgba_;
};

}  // namespace samplecourse
