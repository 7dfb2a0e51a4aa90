#pragma once

#include <span>
#include <utility>
#include <vector>

#include "engine/core/Math.h"

namespace engine {
class GameObject;
}
#include "pose/core/EngineDefine.h"
#include "pose/core/KeyPoint.h"

namespace Morvexa {

// The drawing rule the skeleton overlays share, for a rectangle of w x h:
// keypoint k sits at (x_k * w, y_k * h) of the rectangle's own space; a
// bone [a, b] runs from a to b and [a, b, c] from a to the mid-point of b
// and c; flipX mirrors x to w - x, flipY mirrors y to h - y.
struct BoneGeometry {
    float width = 0;
    float height = 0;
    // The rectangle's lower left corner in its own space (which starts at
    // its pivot), so drawing does not depend on where the pivot is.
    float originX = 0;
    float originY = 0;
    bool flipX = false;
    bool flipY = false;

    // False when an index of the entry lies outside the keypoint list.
    bool Bone(const BoneEntry& entry, std::span<const KeyPoint> points, engine::Vec3& start, engine::Vec3& end) const;
    // A drawn point: one index keeps the keypoint's z, two give their
    // mid-point with z 0.
    bool Point(const BoneEntry& entry, std::span<const KeyPoint> points, engine::Vec3& at) const;
    engine::Vec3 Map(const KeyPoint& p, bool keepZ) const;
    // Applies the flips and moves the point from the corner to the
    // rectangle's own space.
    engine::Vec3 Flip(engine::Vec3 v) const;
};

// Line colour of a bone score: green above `greenAbove`, yellow above 0.6,
// grey above 0.3, else red.
engine::Color BoneScoreColor(float score, float greenAbove);

// Places a line image: local position `start`, turned so that its up
// direction points at `end`, and as long as the bone (width kept). The
// image's pivot goes to its bottom middle, so it grows from `start`.
void PlaceLineImage(engine::GameObject& line, engine::Vec3 start, engine::Vec3 end);

}  // namespace Morvexa
