#pragma once

#include <string>

// Target poses of the workout's held-pose controls, as pose records. The
// start pose is the sample user's "arms up"; the quit, continue, left and
// right poses are that pose turned on its side or upside down, which nobody
// takes by accident (so a camera-less run never pauses or moves on by
// itself). Empty when the sample recording cannot be read.
struct WorkoutPoses {
    static std::string StartPose();
    static std::string QuitPose();
    static std::string ContinuePose();
    static std::string LeftPose();
    static std::string RightPose();
};
