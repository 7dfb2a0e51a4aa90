#pragma once

#include <array>
#include <vector>

namespace platform::posemodel {

// Smooths one value over time with a low-pass filter whose strength follows
// the value's recent speed: still points are held steady, moving ones follow
// at once. Speeds are measured in object sizes per second (the value scale),
// so the filter behaves alike for a person near the camera and far away.
class VelocityFilter {
public:
    // At most kMaxWindow steps are remembered.
    static constexpr int kMaxWindow = 8;
    VelocityFilter(int windowSize = 5, float velocityScale = 10.0f)
        : windowSize_(windowSize < 1 ? 1 : windowSize > kMaxWindow ? kMaxWindow : windowSize), velocityScale_(velocityScale) {}

    float Apply(double timestamp, float valueScale, float value);
    void Reset();

private:
    struct Step {
        float distance;
        double duration;
    };
    int windowSize_;
    float velocityScale_;
    // Newest first: window_[(head_ + k) % kMaxWindow] for k < count_.
    std::array<Step, kMaxWindow> window_{};
    int head_ = 0;
    int count_ = 0;
    double lastTimestamp_ = -1;
    float lastValue_ = 0;
    float lastScale_ = 1;
    float filtered_ = 0;
};

// The x, y, z of a set of points, each coordinate with its own filter, and
// visibility and presence through a fixed low-pass.
class LandmarkSmoother {
public:
    explicit LandmarkSmoother(std::size_t points = 0, float velocityScale = 10.0f);

    // Points as x, y, z in pixels, and visibility, presence (0..1).
    struct Point {
        float x, y, z, visibility, presence;
    };
    // Filters `points` in place. A time not after the last one restarts.
    void Apply(double timestamp, std::vector<Point>& points);
    void Reset();

private:
    std::vector<std::array<VelocityFilter, 3>> filters_;
    std::vector<Point> last_;
    bool started_ = false;
    double lastTimestamp_ = 0;
};

}  // namespace platform::posemodel
