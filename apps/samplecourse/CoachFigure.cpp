/*
 * Animates a drawn coach figure and turns it into pose landmarks. CoachRoutine holds a timeline of
 * key poses made of joint angles, and At blends the two keys around a time. BuildSkeleton turns
 * the blended angles into points in picture units, with y growing downwards and the figure's left
 * on the picture's right. ToLandmarks scales those points to fractions of the picture, and
 * MirrorLandmarks gives the same pose as seen in a mirror.
 */
#include "CoachFigure.h"

#include <algorithm>
#include <cmath>

namespace samplecourse {
namespace {

double Mix(double a, double b, double t) { return a + (b - a) * t; }

SideParams MixSide(const SideParams& a, const SideParams& b, double t) {
    return {Mix(a.armRaise, b.armRaise, t), Mix(a.elbowBend, b.elbowBend, t), Mix(a.legOut, b.legOut, t),
            Mix(a.thighFlex, b.thighFlex, t), Mix(a.shinFlex, b.shinFlex, t), Mix(a.shinOut, b.shinOut, t)};
}

Point Add(Point p, double dx, double dy) { return {p.x + dx, p.y + dy}; }
// `dir` must have length 1 for `length` to be a true distance; a negative length goes the opposite
// way.
Point Along(Point p, Point dir, double length) { return {p.x + dir.x * length, p.y + dir.y * length}; }
// A direction turned `phi` from straight down towards the picture's right.
Point Down(double phi) { return {std::sin(phi), std::cos(phi)}; }

// Landmark pairs of the person's left and right.
constexpr std::array<std::pair<int, int>, 16> kMirrorPairs{{{1, 4}, {2, 5}, {3, 6}, {7, 8}, {9, 10}, {11, 12},
                                                            {13, 14}, {15, 16}, {17, 18}, {19, 20}, {21, 22},
                                                            {23, 24}, {25, 26}, {27, 28}, {29, 30}, {31, 32}}};

}  // namespace

// Blends angles, not points, so an arm swings round its joint at full length instead of shrinking
// on a straight path between two poses. t is not clamped here.
PoseParams PoseParams::Lerp(const PoseParams& a, const PoseParams& b, double t) {
    PoseParams out;
    out.hipX = Mix(a.hipX, b.hipX, t);
    out.hipY = Mix(a.hipY, b.hipY, t);
    out.lean = Mix(a.lean, b.lean, t);
    out.left = MixSide(a.left, b.left, t);
    out.right = MixSide(a.right, b.right, t);
    return out;
}

CoachRoutine::CoachRoutine() {
    const PoseParams stand;

    PoseParams armsUp = stand;
    armsUp.left.armRaise = armsUp.right.armRaise = 2.85;
    armsUp.left.elbowBend = armsUp.right.elbowBend = 0.15;

    // The figure's right arm overhead, bending towards its left.
    PoseParams sideReach = stand;
    sideReach.right.armRaise = 2.75;
    sideReach.right.elbowBend = 0.3;
    sideReach.left.armRaise = 0.35;
    sideReach.lean = 0.24;

    PoseParams squat = stand;
    // y grows downwards, so adding to hipY lowers the body. The thigh and shin flex below shorten
    // the legs to go with it.
    squat.hipY = stand.hipY + 54;
    squat.left.thighFlex = squat.right.thighFlex = 1.15;
    squat.left.shinFlex = squat.right.shinFlex = 0.55;
    squat.left.legOut = squat.right.legOut = 0.32;
    squat.left.armRaise = squat.right.armRaise = 1.55;
    squat.left.elbowBend = squat.right.elbowBend = 0.0;

    // The figure's left knee up and out to the side, shin hanging, arms out
    // for balance.
    PoseParams kneeUp = stand;
    kneeUp.left.legOut = 1.25;
    kneeUp.left.thighFlex = 0.35;
    kneeUp.left.shinOut = 0.5;
    kneeUp.left.armRaise = kneeUp.right.armRaise = 1.25;
    kneeUp.lean = -0.06;

    // Start and end in seconds. The moves follow each other without a gap, and the keys below rely
    // on ascending starts more than 1.3 s apart.
    moves_ = {{"Arms up", 0, 2}, {"Side reach", 2, 4}, {"Squat", 4, 6}, {"Side knee lift", 6, 8}};
    const std::array<PoseParams, 4> shapes{armsUp, sideReach, squat, kneeUp};
    for (size_t i = 0; i < moves_.size(); ++i) {
        const double s = moves_[i].start;
        // Each move has three keys: standing, the shape reached after 0.7 s, and the same shape
        // held until 1.3 s. The way back ends at the next move's standing key, so the squat uses
        // 4, 4.7, 5.3 and 6.
        keys_.push_back({s, stand});
        keys_.push_back({s + 0.7, shapes[i]});
        keys_.push_back({s + 1.3, shapes[i]});
    }
    duration_ = moves_.back().end;
    // Closes the last move. The routine ends in the pose it began with, so it can be repeated
    // without a jump.
    keys_.push_back({duration_, stand});
}

// Times before the first key or after the last hold that key's pose; the routine does not wrap
// round by itself. The search needs the keys in ascending order.
PoseParams CoachRoutine::At(double seconds) const {
    if (seconds <= keys_.front().time) return keys_.front().pose;
    for (size_t i = 1; i < keys_.size(); ++i) {
        if (seconds <= keys_[i].time) {
            const double span = keys_[i].time - keys_[i - 1].time;
            double t = span > 0 ? (seconds - keys_[i - 1].time) / span : 1;
            // At 4.175 s the squat is a quarter of the way to its key, and easing turns 0.25 into
            // about 0.146, so the hips have sunk about 8 of their 54 units.
            t = 0.5 - 0.5 * std::cos(t * M_PI);  // ease in and out
            return PoseParams::Lerp(keys_[i - 1].pose, keys_[i].pose, t);
        }
    }
    return keys_.back().pose;
}

Skeleton BuildSkeleton(const PoseParams& pose, const BodyMeasures& m) {
    Skeleton s;
    auto& L = s.landmarks;
    const double k = m.scale;
    // The body's own axes, both of length 1 and at right angles. With no lean, up is (0, -1) and
    // across is (1, 0); a positive lean tips the figure towards its left.
    const Point up{std::sin(pose.lean), -std::cos(pose.lean)};
    const Point across{std::cos(pose.lean), std::sin(pose.lean)};  // towards the figure's left
    s.hipCentre = {pose.hipX, pose.hipY};
    s.shoulderCentre = Along(s.hipCentre, up, m.torso * k);

    const Point nose = Along(s.shoulderCentre, up, m.neck * k);
    s.headCentre = Along(nose, up, 6 * k);
    s.headRadius = 26 * k;
    L[0] = nose;
    const Point eyeLine = Along(nose, up, 10 * k);
    const Point mouthLine = Along(nose, up, -10 * k);
    const Point earLine = Along(nose, up, 4 * k);
    // `out` is the sign that points away from the body: +1 for the figure's left, -1 for its
    // right. The same angles therefore give mirrored limbs.
    for (int out : {+1, -1}) {
        const bool left = out > 0;
        auto side = [&](Point p, double d) { return Along(p, across, out * d * k); };
        L[left ? 1 : 4] = side(eyeLine, 5);
        L[left ? 2 : 5] = side(eyeLine, 10);
        L[left ? 3 : 6] = side(eyeLine, 15);
        L[left ? 7 : 8] = side(earLine, 23);
        L[left ? 9 : 10] = side(mouthLine, 7);

        const SideParams& p = left ? pose.left : pose.right;
        const Point shoulder = side(s.shoulderCentre, m.shoulderHalf);
        // Subtracting the lean makes a lowered arm hang along the torso. In the side reach the
        // right arm gets -0.24 - 2.75 = -2.99, almost straight up, and its elbow bend of 0.3
        // carries the forearm over towards the figure's left.
        const double upperPhi = -pose.lean + out * p.armRaise;
        const double forePhi = upperPhi + out * p.elbowBend;
        const Point elbow = Along(shoulder, Down(upperPhi), m.upperArm * k);
        const Point foreDir = Down(forePhi);
        const Point wrist = Along(elbow, foreDir, m.forearm * k);
        // At right angles to the forearm. On a hanging arm it points to the picture's right, so
        // multiplying by `out` separates the outer side of the hand from the side facing the body.
        const Point handAcross{foreDir.y, -foreDir.x};
        L[left ? 11 : 12] = shoulder;
        L[left ? 13 : 14] = elbow;
        L[left ? 15 : 16] = wrist;
        L[left ? 17 : 18] = Along(Along(wrist, foreDir, 9 * k), handAcross, out * 5 * k);
        L[left ? 19 : 20] = Along(Along(wrist, foreDir, 12 * k), handAcross, -out * 2 * k);
        L[left ? 21 : 22] = Along(Along(wrist, foreDir, 6 * k), handAcross, -out * 7 * k);

        // The hips are spread along the picture's horizontal, not along `across`, so the pelvis
        // stays level when the torso leans.
        const Point hip = Add(s.hipCentre, out * m.hipHalf * k, 0);
        const Point thighDir = Down(out * p.legOut);
        // Flex shortens only the vertical part, as if the thigh pointed towards the viewer. The
        // squat's 1.15 leaves cos(1.15), about 0.41, of its height.
        const Point knee{hip.x + thighDir.x * m.thigh * k, hip.y + thighDir.y * std::cos(p.thighFlex) * m.thigh * k};
        // Part of the leg's outward angle is taken back, so the shin turns in under the knee. For
        // the lifted knee, 0.5 - 1.25 * 0.4 = 0 and the shin hangs straight down.
        const Point shinDir = Down(out * (p.shinOut - p.legOut * 0.4));
        const Point ankle{knee.x + shinDir.x * m.shin * k, knee.y + shinDir.y * std::cos(p.shinFlex) * m.shin * k};
        L[left ? 23 : 24] = hip;
        L[left ? 25 : 26] = knee;
        L[left ? 27 : 28] = ankle;
        // Foot points are fixed offsets from the ankle and do not turn with the shin.
        L[left ? 29 : 30] = Add(ankle, -out * 4 * k, 8 * k);
        L[left ? 31 : 32] = Add(ankle, out * 14 * k, 12 * k);
    }
    return s;
}

// Width and height must be in the skeleton's units and not zero. Points outside the picture are
// not clamped and come out below 0 or above 1.
platform::NormalizedLandmarkList ToLandmarks(const Skeleton& skeleton, double width, double height, float presence) {
    platform::NormalizedLandmarkList out(platform::kPoseLandmarkCount);
    for (size_t i = 0; i < out.size(); ++i) {
        out[i].x = static_cast<float>(skeleton.landmarks[i].x / width);
        out[i].y = static_cast<float>(skeleton.landmarks[i].y / height);
        out[i].visibility = presence;
        out[i].presence = presence;
    }
    return out;
}

// Flipping x alone would leave the left shoulder's index on what now looks like a right shoulder,
// so the pairs are swapped too: index 11 at x 0.3 ends up as index 12 at 0.7. The nose, index 0,
// has no partner.
platform::NormalizedLandmarkList MirrorLandmarks(const platform::NormalizedLandmarkList& landmarks) {
    platform::NormalizedLandmarkList out = landmarks;
    for (auto& p : out) p.x = 1.0f - p.x;
    // The swaps reach up to index 32, so a list of any other length, such as an empty one, is only
    // flipped.
    if (out.size() == static_cast<size_t>(platform::kPoseLandmarkCount))
        for (auto [a, b] : kMirrorPairs) std::swap(out[static_cast<size_t>(a)], out[static_cast<size_t>(b)]);
    return out;
}

}  // namespace samplecourse
