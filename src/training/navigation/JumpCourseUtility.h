#pragma once

#include <string>
#include <utility>

namespace fw {
class UIFormLogic;
}

// Moves a workout or results page to the previous or next video of the
// course the course details page chose: it reads the course and the index
// from the data nodes "CurrentCourseDetailsInfo" and
// "CurrentCourseDetailsInfoVideoIndex", writes the new index, and replaces
// the page by the training page the neighbour is trained in. Missing data
// nodes, or an index outside the video list, count as no neighbour (the
// toast), with a warning. Main thread only.
class JumpCourseUtility {
public:
    // (possible, target index): the neighbour's index, else the current one.
    static std::pair<bool, int> CanGotoLastCourse();
    static std::pair<bool, int> CanGotoNextCourse();
    // False without that neighbour; else whether it offers smart mode ("1").
    static bool LastCourseIsSmart();
    static bool NextCourseIsSmart();
    // False without that neighbour; else whether it offers AR mode ("2").
    static bool LastCourseIsAR();
    static bool NextCourseIsAR();

    // Write `videoIndex`, close `closeform` without revealing the page
    // below, open the target page.
    static void GotoCourseWithPose(fw::UIFormLogic* closeform, int videoIndex);     // calibration first
    static void GotoCourseWithoutPose(fw::UIFormLogic* closeform, int videoIndex);  // motion mode
    static void GotoNormalCourse(fw::UIFormLogic* closeform, int videoIndex);       // cinema mode
    static void GotoARCourse(fw::UIFormLogic* closeform, int videoIndex);           // AR set-up

    // The neighbour in the motion mode (through calibration when
    // `requestPose`), or in the cinema mode when it offers no smart mode.
    static void GotoLastSmartCourse(fw::UIFormLogic* closeform, bool requestPose);
    static void GotoNextSmartCourse(fw::UIFormLogic* closeform, bool requestPose);
    static void GotoLastNormalCourse(fw::UIFormLogic* closeform);
    static void GotoNextNormalCourse(fw::UIFormLogic* closeform);
    // The neighbour in the AR page when it offers AR, else in the cinema mode.
    static void GotoLastARCourse(fw::UIFormLogic* closeform);
    static void GotoNextARCourse(fw::UIFormLogic* closeform);

    static void ShowToastIsFirstCourse();
    static void ShowToastIsLastCourse();

    static constexpr const char* FirstCourseText = "Already the first course";
    static constexpr const char* LastCourseText = "Already the last course";
};
