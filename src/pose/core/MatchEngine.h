#pragma once

#include <array>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "pose/core/AnglesScore.h"
#include "pose/core/BoneAngle.h"
#include "pose/core/BreakPointData.h"
#include "pose/core/EngineDefine.h"
#include "pose/core/KeyPoint.h"
#include "pose/core/PhotoSSIData.h"
#include "pose/core/SSIData.h"

namespace Morvexa {

// The scoring formulas: user pose against coach pose, bone by bone. Stateless.
class MatchEngine {
public:
    // Angle differences besides 0..180.
    static constexpr int MissingCoachAngle = -1;  // the coach's angle is missing
    static constexpr int MissingUserAngle = -2;   // the user's is missing, the coach's present

    // Per bone: |p - v| in whole degrees folded to 0..180, or one of the two
    // missing codes. An angle of 0, and a bone beyond the end of its list,
    // count as missing (the coach's side is tested first).
    static std::array<int, EngineDefine::BoneCount> AbsAngle(std::span<const BoneAngle> pAngles,
                                                            std::span<const BoneAngle> vAngles);

    // The stepped score of one difference: 1.0 at 0 falling in steps to 0
    // beyond 70; 0.5 for a missing coach angle, 0 for a missing user angle.
    static float StepScore(int difference);
    // The linear score (180 - d) / 180; missing angles score 1.
    static float LinearScore(int difference);

    // Stepped scores of the 10 bones, each with the user bone's reliability.
    static AnglesScore AngleScore(std::span<const BoneAngle> pAngles, std::span<const BoneAngle> vAngles);
    static AnglesScore AngleScore(const PhotoSSIData& pssi, const PhotoSSIData& vssi);
    // Against the track frame of the pose's time key; none when either is
    // null or the track has no such frame.
    static std::optional<AnglesScore> AngleScore(const PhotoSSIData* pssi, const SSIData* vssi);
    // Linear scores of the 10 bones.
    static AnglesScore AngleScoreSource(std::span<const BoneAngle> pAngles, std::span<const BoneAngle> vAngles);
    // Per bone, the mean score and mean reliability over the list; none for
    // an empty list.
    static std::optional<AnglesScore> AngleTotalScore(std::span<const AnglesScore> partScores);

    // Every bone of the full body (10) or the upper body (6) scores at least
    // `successScore`.
    static bool AnglesMatch(const AnglesScore& anglesScore, float successScore, bool fullBody);
    static bool AnglesMatch(std::span<const BoneAngle> pAngles, std::span<const BoneAngle> vAngles,
                            float successScore, bool fullBody);
    // Every bone in the mask scores at least `successScore`; false for None.
    static bool AnglesMatch(const AnglesScore& anglesScore, float successScore, EBones bones);

    // (bone, weight) pairs: the bones ranked by ratio, highest first in a
    // moving block and lowest first otherwise (ties keep bone order), weighted
    // by PartScoreRate in rank order. At most the first 10 ratios count.
    static std::vector<std::pair<int, float>> GetPartScoreRateK(std::span<const float> feedBackRatio, bool isMotion);

    // Block score 0..1: the poses with a frame in the track, scored and
    // averaged per bone, summed with the part weights of the block. 0 when no
    // pose has a frame or the block index is out of range.
    static float BodyTotalAngleScore(std::span<const PhotoSSIDataPtr> photoSSIDatas, const SSIData* sSIData,
                                     std::span<const float> ratio, const BreakPointData& breakpoint,
                                     int breakpointIndex);

    // 100 x the summed reliability of the full- or upper-body keypoints,
    // divided by the number of keypoints in the pose (normally 20).
    static float BodyReliability(std::span<const KeyPoint> keyPoints, bool fullBody);
    static float BodyReliability(const PhotoSSIData& ssi, bool fullBody);
    // Mean BodyReliability over the poses (null poses skipped); 0 for none.
    static float BodyTotalReliability(std::span<const PhotoSSIDataPtr> photoSSIDatas, bool fullBody);

    // The video's calorie figure shared out by elapsed time; 0 when any
    // argument is 0.
    static float Calorie(float second, float intensityRate, float videoDurations);
};

}  // namespace Morvexa
