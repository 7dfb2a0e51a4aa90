/*
 * Steadies landmark points from picture to picture without making fast movement lag. The smoother
 * works out the object's size once per picture and hands it to a separate speed-driven filter for
 * each coordinate, while visibility and presence are blended with their previous results. History
 * is tied to time stamps, which must rise from call to call.
 */
#include "platform/pose_detector/model/LandmarkFilter.h"

#include <algorithm>
#include <cmath>

namespace platform::posemodel {
namespace {

// A window never spans more than this much time per entry, so one slow
// frame does not stretch the speed estimate over seconds.
constexpr double kAssumedMaxDuration = 1.0 / 30.0;
// The share of the new value: after a steady 1, readings of 0 give 0.9, then 0.81, and fall below
// 0.5 at the seventh picture.
constexpr float kVisibilityAlpha = 0.1f;
constexpr float kMinObjectScale = 1e-6f;

}  // namespace

// A negative time marks the filter as empty, so the next value passes unchanged; time stamps must
// be zero or more for smoothing to take hold.
void VelocityFilter::Reset() {
    count_ = 0;
    lastTimestamp_ = -1;
}

float VelocityFilter::Apply(double timestamp, float valueScale, float value) {
    // No speed can be had without elapsed time, so the value passes through and the window stays
    // as it was.
    if (lastTimestamp_ >= 0 && timestamp <= lastTimestamp_) return filtered_ = value;
    float alpha = 1.0f;
    if (lastTimestamp_ >= 0) {
        const float distance = value * valueScale - lastValue_ * lastScale_;
        const double duration = timestamp - lastTimestamp_;
        // Distances keep their sign, so jitter cancels out: steps of +0.02 and -0.02 add up to no
        // movement.
        double cumulativeDistance = distance, cumulativeDuration = duration;
        const double maxDuration = static_cast<double>(1 + count_) * kAssumedMaxDuration;
        for (int k = 0; k < count_; ++k) {
            const Step& step = window_[static_cast<std::size_t>((head_ + k) % kMaxWindow)];
            if (cumulativeDuration + step.duration > maxDuration) break;
            cumulativeDistance += step.distance;
            cumulativeDuration += step.duration;
        }
        const double velocity = cumulativeDistance / cumulativeDuration;
        // With a velocity scale of 10, a speed of 0.1 gives alpha 0.5 and a speed of 0.9 gives
        // 0.9; at speed 0 the old result is held.
        alpha = static_cast<float>(1.0 - 1.0 / (1.0 + velocityScale_ * std::fabs(velocity)));
        // Stepping the head backwards (0 goes to 7) puts the newest entry first and overwrites the
        // oldest slot.
        head_ = (head_ + kMaxWindow - 1) % kMaxWindow;
        window_[static_cast<std::size_t>(head_)] = {distance, duration};
        count_ = std::min(count_ + 1, windowSize_);
        filtered_ = alpha * value + (1 - alpha) * filtered_;
    } else {
        filtered_ = value;
    }
    lastValue_ = value;
    lastScale_ = valueScale;
    lastTimestamp_ = timestamp;
    return filtered_;
}

LandmarkSmoother::LandmarkSmoother(std::size_t points, float velocityScale) {
    filters_.resize(points, {VelocityFilter(5, velocityScale), VelocityFilter(5, velocityScale), VelocityFilter(5, velocityScale)});
}

void LandmarkSmoother::Reset() {
    for (auto& f : filters_)
        for (auto& c : f) c.Reset();
    started_ = false;
}

void LandmarkSmoother::Apply(double timestamp, std::vector<Point>& points) {
    if (points.size() != filters_.size() || points.empty()) return;
    // All filters restart together; each one alone would only pass the value through and keep its
    // old history.
    if (started_ && timestamp <= lastTimestamp_) Reset();
    // The object's size: the mean of its points' extent in x and y.
    float x0 = points[0].x, x1 = x0, y0 = points[0].y, y1 = y0;
    for (const auto& p : points) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    // Extents of 200 and 400 pixels give a scale of 1/300, so a 3 pixel move counts as 0.01. The
    // floor avoids a division by zero when all points coincide.
    const float scale = 1.0f / std::max((x1 - x0 + y1 - y0) / 2, kMinObjectScale);
    for (std::size_t i = 0; i < points.size(); ++i) {
        auto& p = points[i];
        p.x = filters_[i][0].Apply(timestamp, scale, p.x);
        p.y = filters_[i][1].Apply(timestamp, scale, p.y);
        p.z = filters_[i][2].Apply(timestamp, scale, p.z);
        if (started_) {
            p.visibility = kVisibilityAlpha * p.visibility + (1 - kVisibilityAlpha) * last_[i].visibility;
            p.presence = kVisibilityAlpha * p.presence + (1 - kVisibilityAlpha) * last_[i].presence;
        }
    }
    last_ = points;
    started_ = true;
    lastTimestamp_ = timestamp;
}

}  // namespace platform::posemodel
