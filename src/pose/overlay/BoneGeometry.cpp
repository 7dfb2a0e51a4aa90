/*
 * Computes where bones and points lie in a rectangle, and turns a bone's two ends into the
 * placement of a line image. Bone and Point check the indices, scale the keypoints with Map,
 * average where an entry asks for it, and pass the result through Flip last.
 */
#include "pose/overlay/BoneGeometry.h"

#include <cmath>
#include <numbers>

#include "engine/canvas/RectTransform.h"
#include "engine/core/GameObject.h"

namespace Morvexa {

namespace {
bool InRange(int index, std::span<const KeyPoint> points) {
    return index >= 0 && static_cast<size_t>(index) < points.size();
}
}  // namespace

engine::Vec3 BoneGeometry::Map(const KeyPoint& p, bool keepZ) const {
    return {p.Position.x * width, p.Position.y * height, keepZ ? p.Position.z : 0.0f};
}

// Mirroring works on coordinates measured from the corner, so it must come before the origin is
// added. With width 200, originX -100 and x 50, the flip gives 150 and the shift 50; shifting
// first would give 250, outside the rectangle.
engine::Vec3 BoneGeometry::Flip(engine::Vec3 v) const {
    if (flipX) v.x = width - v.x;
    if (flipY) v.y = height - v.y;
    v.x += originX;
    v.y += originY;
    return v;
}

bool BoneGeometry::Bone(const BoneEntry& entry, std::span<const KeyPoint> points, engine::Vec3& start,
                        engine::Vec3& end) const {
    if (entry.size() < 2) return false;
    // The whole entry is checked before anything is written, so start and end keep their values
    // when the result is false.
    for (int k : entry)
        if (!InRange(k, points)) return false;
    start = Map(points[static_cast<size_t>(entry[0])], false);
    if (entry.size() == 2) {
        end = Map(points[static_cast<size_t>(entry[1])], false);
    } else {
        end = (Map(points[static_cast<size_t>(entry[1])], false) + Map(points[static_cast<size_t>(entry[2])], false)) *
              0.5f;
    }
    start = Flip(start);
    end = Flip(end);
    return true;
}

bool BoneGeometry::Point(const BoneEntry& entry, std::span<const KeyPoint> points, engine::Vec3& at) const {
    if (entry.size() < 1) return false;
    for (int k : entry)
        if (!InRange(k, points)) return false;
    if (entry.size() == 1) {
        at = Map(points[static_cast<size_t>(entry[0])], true);
    } else {
        at = (Map(points[static_cast<size_t>(entry[0])], false) + Map(points[static_cast<size_t>(entry[1])], false)) *
             0.5f;
    }
    at = Flip(at);
    return true;
}

// The limits are exclusive and tested from the top: a score equal to greenAbove is not green, and
// NaN fails each test and gives red.
engine::Color BoneScoreColor(float score, float greenAbove) {
    if (score > greenAbove) return {0, 1, 0, 1};
    if (score > 0.6f) return {1, 0.92156863f, 0.015686275f, 1};
    if (score > 0.3f) return {0.5f, 0.5f, 0.5f, 1};
    return {1, 0, 0, 1};
}

void PlaceLineImage(engine::GameObject& line, engine::Vec3 start, engine::Vec3 end) {
    auto* t = line.transform();
    t->localPosition = start;
    engine::Vec2 d = (end - start).xy();
    float length = engine::Vec3::Distance(start, end);
    // The image's up direction is (0, 1) turned by z degrees; a bone too
    // short to have a direction keeps the up direction of no turn.
    if (length > 1e-5f) {
        // A bone pointing right, d = (10, 0), gives atan2(-10, 0) = -90 degrees, which turns the
        // up direction clockwise onto it.
        float degrees = std::atan2(-d.x, d.y) * 180.0f / std::numbers::pi_v<float>;
        t->localEulerAngles = {0, 0, degrees};
    } else {
        t->localEulerAngles = {0, 0, 0};
    }
    if (auto* rect = dynamic_cast<engine::RectTransform*>(t)) {
        rect->set_pivot({0.5f, 0});
        rect->Sync();
        // A NaN length takes the no-turn branch above; here it gives height 0, as an infinite one
        // does, so no such value reaches the layout.
        rect->set_sizeDelta({rect->sizeDelta().x, std::isfinite(length) ? length : 0.0f});
    }
}

}  // namespace Morvexa
