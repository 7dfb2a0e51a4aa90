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

// Draws the figure over a plain backdrop into an RGBA picture, with soft
// edges. Flat colours and a still backdrop keep the encoded video small.
class FigureRenderer {
public:
    FigureRenderer(int width, int height);

    void Draw(const Skeleton& skeleton, double progress);
    const std::vector<std::uint8_t>& Pixels() const { return rgba_; }

private:
    void Capsule(Point a, Point b, double radius, Rgb colour);
    void Disc(Point c, double radius, Rgb colour) { Capsule(c, c, radius, colour); }
    void Quad(const std::array<Point, 4>& corners, Rgb colour);
    void Blend(int x, int y, double coverage, Rgb colour);

    int width_;
    int height_;
    std::vector<std::uint8_t> backdrop_;
    std::vector<std::uint8_t> rgba_;
};

}  // namespace samplecourse
