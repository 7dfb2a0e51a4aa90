#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/pose_detector/PoseLandmarks.h"

namespace samplecourse {

struct Point {
    double x = 0;
    double y = 0;
};

// The joint angles of one side of the body. Arm angles turn the limb away
// from hanging straight down, outwards; flex angles tilt a leg segment
// towards the camera, so it looks shorter from the front.
struct SideParams {
    double armRaise = 0.25;
    double elbowBend = 0.1;
    double legOut = 0.06;
    double thighFlex = 0;
    double shinFlex = 0;
    double shinOut = 0;  // turns the shin outwards, against the thigh's lean
};

// A whole pose of the figure, in pixels of the 640 x 480 picture.
struct PoseParams {
    double hipX = 320;
    double hipY = 282;
    double lean = 0;  // torso tilt; positive tips the shoulders towards the picture's right
    SideParams left;   // the figure's own left: the picture's right side
    SideParams right;

    static PoseParams Lerp(const PoseParams& a, const PoseParams& b, double t);
};

// Body measures in pixels.
struct BodyMeasures {
    double torso = 120;
    double shoulderHalf = 46;
    double hipHalf = 28;
    double upperArm = 70;
    double forearm = 62;
    double thigh = 95;
    double shin = 92;
    double neck = 50;
    double scale = 0.86;  // the whole figure, head included
};

// The figure's joints, from which both the drawing and the landmarks come.
struct Skeleton {
    std::array<Point, platform::kPoseLandmarkCount> landmarks{};  // pixels, landmark numbering
    Point shoulderCentre;
    Point hipCentre;
    Point headCentre;
    double headRadius = 26;
};

// One move of the course: a name and its span of video time.
struct Move {
    std::string name;
    double start = 0;
    double end = 0;
};

// The coach's routine: a few moves, each from standing to its shape and
// back, two seconds apiece.
class CoachRoutine {
public:
    CoachRoutine();

    double Duration() const { return duration_; }
    const std::vector<Move>& Moves() const { return moves_; }
    PoseParams At(double seconds) const;

private:
    struct Key {
        double time;
        PoseParams pose;
    };
    std::vector<Key> keys_;
    std::vector<Move> moves_;
    double duration_ = 0;
};

Skeleton BuildSkeleton(const PoseParams& pose, const BodyMeasures& body = {});

// Landmarks normalised to a width x height picture, presence set.
platform::NormalizedLandmarkList ToLandmarks(const Skeleton& skeleton, double width, double height, float presence);

// The landmarks a camera would see of a person copying the coach face to
// face: x becomes 1 - x and the person's left and right swap places.
platform::NormalizedLandmarkList MirrorLandmarks(const platform::NormalizedLandmarkList& landmarks);

}  // namespace samplecourse
