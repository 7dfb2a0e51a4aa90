#pragma once

#include <map>
#include <string>
#include <vector>

#include "backend/records/PlayLogRecords.h"
#include "pose/core/DetectRedis.h"

// The motion-mode workout's arithmetic, kept apart from the page so that the
// figures a workout hands on can be checked on their own.

struct WorkoutScores {
    float OffsetPercentage = 0;  // P: mean unit offset x 100, 0..100
    float AngleScore = 0;        // A: mean unit angle score, 0..100
    float Total = 0;             // T: (P + A + 100) / 3, 0..100
};

// P, A and T from the finished units' offset (0..1) and angle (0..100)
// scores; an empty list counts 0, so a workout with no unit totals 33.
WorkoutScores ComputeWorkoutScores(const std::vector<float>& offsetScores, const std::vector<float>& angleScores);

// What the play log needs besides the scores.
struct PlayLogInputs {
    std::string courseUuid;
    std::string videoUuid;
    float calories = 0;        // whole kilocalories (rounded up by the heart calculator)
    float replayAccuracy = 0;  // the replay scorer's running accuracy
    std::map<std::string, std::string> accuracyMap;
};

// The log of a video played to its end (`videoSeconds`: whole seconds of the
// video's length).
backend::TMorvexaUserVideoPlayLog MakeFinishedPlayLog(const PlayLogInputs& in, const WorkoutScores& scores,
                                                      int videoSeconds);
// The log of a workout left early at `playerTime` of `playerLength` seconds.
backend::TMorvexaUserVideoPlayLog MakePartialPlayLog(const PlayLogInputs& in, const WorkoutScores& scores,
                                                     float playerTime, float playerLength);

// "0.##": at most two decimals, trailing zeros and point dropped.
std::string FormatUpToTwoDecimals(float value);
// "F0" / "F1" as the pages format numbers (round half away from zero).
std::string FormatFixed(float value, int decimals);
// Whole seconds of a "hh:mm:ss" duration text (a video's `duration`);
// parts that are no number count 0.
float DurationTextSeconds(const std::string& text);
// Whole seconds of video time as "hh:mm:ss".
std::string HoursMinutesSeconds(float seconds);

// The score a finished unit shows: angle scores below 10 show as 0.
float ShownUnitScore(float angleScore);
// Records the accuracy of the second `key` unless one was already recorded.
void AddAccuracyOnce(std::map<std::string, std::string>& map, const std::string& key, float accuracy);
std::string AccuracyMapJson(const std::map<std::string, std::string>& map);

// The coach recorded facing the camera; the user sees themself mirrored.
// Mirrors every replay unit's frames in x (640-pixel picture), swaps the
// left and right keypoints, and drops the recorded angles so the scorers
// compute them from the mirrored points. Feedback units carry no frames.
void MirrorScoringModel(Morvexa::DetectRedis& model);
