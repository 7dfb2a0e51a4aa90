/*
 * Scores a user's pose against the coach's, bone by bone and without stored state. AbsAngle turns
 * two angle lists into whole-degree differences or negative codes for missing angles. StepScore or
 * LinearScore then turns each difference into a score, the stepped one for block scoring and the
 * linear one for the pass or fail test on raw angles. BodyTotalAngleScore runs the whole chain:
 * each pose is scored against its track frame, AngleTotalScore averages the results per bone, and
 * GetPartScoreRateK supplies the weights for the final sum.
 */
#include "pose/core/MatchEngine.h"

#include <algorithm>
#include <cmath>

#include "pose/core/EngineUtils.h"

namespace Morvexa {

namespace {

constexpr std::size_t BoneCount = EngineDefine::BoneCount;

// Two decimals, halves to the even neighbour, worked in double.
float RoundScore(float s) { return static_cast<float>(RoundHalfToEven(static_cast<double>(s) * 100.0) / 100.0); }

// 0 marks a missing angle; a non-finite one (only possible from a damaged
// track) is treated the same way.
float AngleAt(std::span<const BoneAngle> angles, std::size_t i) {
    // Short lists are legal input: a bone past the end reads as 0, the same mark as a missing
    // angle.
    if (i >= angles.size()) return 0.0f;
    const float a = angles[i].Angle;
    return std::isfinite(a) ? a : 0.0f;
}

float ReliabilityAt(std::span<const BoneAngle> angles, std::size_t i) {
    return i < angles.size() ? angles[i].Reliability : 0.0f;
}

}  // namespace

std::array<int, BoneCount> MatchEngine::AbsAngle(std::span<const BoneAngle> pAngles,
                                                 std::span<const BoneAngle> vAngles) {
    std::array<int, BoneCount> differences{};
    for (std::size_t i = 0; i < BoneCount; ++i) {
        const float p = AngleAt(pAngles, i);
        const float v = AngleAt(vAngles, i);
        // The coach's side goes first, so a bone missing on both sides gets -1 and StepScore gives
        // it 0.5; tested the other way round it would score 0.
        if (v == 0.0f) {
            differences[i] = MissingCoachAngle;
        } else if (p == 0.0f) {
            differences[i] = MissingUserAngle;
        } else {
            // Angles are 0..360, so this only matters for a damaged track; it
            // keeps the difference in 0..360 and the integer cast defined.
            const float raw = std::fmod(std::fabs(p - v), 360.0f);
            const auto d = static_cast<int>(raw);
            // Folds to the shorter way round: 350 against 10 gives 340, which becomes 20. The cast
            // above drops fractions, so a difference of 10.9 counts as 10 and stays in StepScore's
            // top band.
            differences[i] = d > 180 ? 360 - d : d;
        }
    }
    return differences;
}

float MatchEngine::StepScore(int difference) {
    // Both codes must be handled before the clamp, which would raise them to 0 and so give a
    // missing angle the full score.
    if (difference == MissingUserAngle) return 0.0f;
    if (difference == MissingCoachAngle) return 0.5f;
    const int d = std::clamp(difference, 0, 180);
    float s = (180.0f - static_cast<float>(d)) / 180.0f;
    // Each band scales the linear score, so the result drops at the band edges as well as within
    // them. A difference of 10 gives 170/180 = 0.94, 11 gives 169/180 * 0.75 = 0.70, 40 gives
    // 140/180 * 0.5 = 0.39, 70 gives 110/180 * 0.25 = 0.15, and 71 gives 0.
    if (d <= 10) {
    } else if (d <= 30) {
        s *= 0.75f;
    } else if (d <= 50) {
        s *= 0.5f;
    } else if (d <= 70) {
        s *= 0.25f;
    } else {
        s = 0.0f;
    }
    return RoundScore(s);
}

float MatchEngine::LinearScore(int difference) {
    // The clamp lifts the negative codes to 0, which is how a missing angle on either side comes
    // to score 1. A real difference of 45 gives 135/180 = 0.75.
    const int c = std::clamp(difference, 0, 180);
    return RoundScore((180.0f - static_cast<float>(c)) / 180.0f);
}

AnglesScore MatchEngine::AngleScore(std::span<const BoneAngle> pAngles, std::span<const BoneAngle> vAngles) {
    const auto differences = AbsAngle(pAngles, vAngles);
    AnglesScore result(BoneCount);
    for (std::size_t i = 0; i < BoneCount; ++i) {
        result.scores[i] = ScoreAndReliability(StepScore(differences[i]), ReliabilityAt(pAngles, i));
    }
    return result;
}

AnglesScore MatchEngine::AngleScore(const PhotoSSIData& pssi, const PhotoSSIData& vssi) {
    return AngleScore(pssi.angle, vssi.angle);
}

std::optional<AnglesScore> MatchEngine::AngleScore(const PhotoSSIData* pssi, const SSIData* vssi) {
    if (pssi == nullptr || vssi == nullptr) return std::nullopt;
    // The time keys must be equal as text; no neighbouring frame is tried.
    auto it = vssi->Data.find(pssi->strmp);
    if (it == vssi->Data.end()) return std::nullopt;
    return AngleScore(pssi->angle, it->second.angle);
}

AnglesScore MatchEngine::AngleScoreSource(std::span<const BoneAngle> pAngles, std::span<const BoneAngle> vAngles) {
    const auto differences = AbsAngle(pAngles, vAngles);
    AnglesScore result(BoneCount);
    for (std::size_t i = 0; i < BoneCount; ++i) {
        result.scores[i] = ScoreAndReliability(LinearScore(differences[i]), ReliabilityAt(pAngles, i));
    }
    return result;
}

std::optional<AnglesScore> MatchEngine::AngleTotalScore(std::span<const AnglesScore> partScores) {
    if (partScores.empty()) return std::nullopt;
    AnglesScore total(BoneCount);
    for (const AnglesScore& part : partScores) {
        // A part with fewer scores adds nothing for the bones it lacks but still counts in the
        // divisor: a bone scored 0.8 in one part and absent from the other averages 0.4.
        const std::size_t n = std::min(BoneCount, part.scores.size());
        for (std::size_t i = 0; i < n; ++i) {
            total.scores[i].Score += part.scores[i].Score;
            total.scores[i].Reliability += part.scores[i].Reliability;
        }
    }
    const auto count = static_cast<float>(partScores.size());
    for (ScoreAndReliability& s : total.scores) {
        s.Score /= count;
        s.Reliability /= count;
    }
    return total;
}

bool MatchEngine::AnglesMatch(const AnglesScore& anglesScore, float successScore, bool fullBody) {
    // Only the sizes of the two tables are used. The loop below walks scores from index 0, so the
    // upper-body bones have to be the first ones in the score list.
    const std::size_t bones = fullBody ? EngineDefine::FullBodyBones.size() : EngineDefine::UpBodyBones.size();
    // A list too short to hold every bone cannot match.
    if (anglesScore.scores.size() < bones) return false;
    for (std::size_t i = 0; i < bones; ++i) {
        if (anglesScore.scores[i].Score < successScore) return false;
    }
    return true;
}

bool MatchEngine::AnglesMatch(std::span<const BoneAngle> pAngles, std::span<const BoneAngle> vAngles,
                              float successScore, bool fullBody) {
    // Linear scores let bones with a missing angle pass any threshold up to 1. With a threshold of
    // 0.75, a difference of 45 passes (0.75) and 46 fails (0.74).
    return AnglesMatch(AngleScoreSource(pAngles, vAngles), successScore, fullBody);
}

bool MatchEngine::AnglesMatch(const AnglesScore& anglesScore, float successScore, EBones bones) {
    // Without this test an empty mask would skip every bone in the loop and count as a match.
    if (bones == EBones::None) return false;
    for (int i = 0; i < static_cast<int>(BoneCount); ++i) {
        if (!HasBone(bones, i)) continue;
        const auto index = static_cast<std::size_t>(i);
        // A bone that is asked for but lies beyond the end of the list fails the match, while
        // unmasked bones are not looked at.
        if (index >= anglesScore.scores.size() || anglesScore.scores[index].Score < successScore) return false;
    }
    return true;
}

std::vector<std::pair<int, float>> MatchEngine::GetPartScoreRateK(std::span<const float> feedBackRatio,
                                                                  bool isMotion) {
    // There are only as many part weights as bones.
    const std::size_t n = std::min(feedBackRatio.size(), EngineDefine::PartScoreRate.size());
    std::vector<std::pair<int, float>> ranked;
    ranked.reserve(n);
    for (std::size_t i = 0; i < n; ++i) ranked.emplace_back(static_cast<int>(i), feedBackRatio[i]);
    if (isMotion) {
        // The stable sort is what keeps equal ratios in bone order. Ratios 0.2, 0.5, 0.3 rank the
        // bones 1, 2, 0 here and 0, 2, 1 in the other branch.
        std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    } else {
        std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    }
    // The ratio is overwritten by the weight of its rank, so its size decides only the order and
    // never scales the score.
    for (std::size_t k = 0; k < ranked.size(); ++k) ranked[k].second = EngineDefine::PartScoreRate[k];
    return ranked;
}

float MatchEngine::BodyTotalAngleScore(std::span<const PhotoSSIDataPtr> photoSSIDatas, const SSIData* sSIData,
                                       std::span<const float> ratio, const BreakPointData& breakpoint,
                                       int breakpointIndex) {
    // The negative test comes first because the cast to an unsigned type would turn -1 into a huge
    // index.
    if (breakpointIndex < 0 || static_cast<std::size_t>(breakpointIndex) >= breakpoint.Data.size()) return 0.0f;
    std::vector<AnglesScore> frames;
    for (const PhotoSSIDataPtr& pose : photoSSIDatas) {
        // Poses that are null or have no frame are left out of the average instead of counting as
        // 0.
        if (auto score = AngleScore(pose.get(), sSIData)) frames.push_back(std::move(*score));
    }
    // No pose matched a frame of the track: nothing was scored.
    const std::optional<AnglesScore> total = AngleTotalScore(frames);
    if (!total) return 0.0f;
    const bool motion = breakpoint.Data[static_cast<std::size_t>(breakpointIndex)].IsMotion();
    float sum = 0.0f;
    for (const auto& [bone, weight] : GetPartScoreRateK(ratio, motion)) {
        // With fewer ratios than weights, the weights of the unused ranks are not shared out, so
        // the sum comes out lower.
        sum += weight * total->scores[static_cast<std::size_t>(bone)].Score;
    }
    return sum;
}

float MatchEngine::BodyReliability(std::span<const KeyPoint> keyPoints, bool fullBody) {
    if (keyPoints.empty()) return 0.0f;
    float sum = 0.0f;
    auto add = [&](int index) {
        // An index beyond the pose is skipped; a negative one becomes huge in the cast and is
        // skipped too.
        if (static_cast<std::size_t>(index) < keyPoints.size()) sum += keyPoints[static_cast<std::size_t>(index)].Reliability;
    };
    if (fullBody) {
        for (int index : EngineDefine::Fullbodypoints) add(index);
    } else {
        for (int index : EngineDefine::Upbodypoints) add(index);
    }
    // The divisor is the size of the whole pose, not the number of points added: 10 points of 0.9
    // in a pose of 20 give 100 * 9 / 20 = 45.
    return 100.0f * sum / static_cast<float>(keyPoints.size());
}

float MatchEngine::BodyReliability(const PhotoSSIData& ssi, bool fullBody) {
    return BodyReliability(ssi.keypoints, fullBody);
}

float MatchEngine::BodyTotalReliability(std::span<const PhotoSSIDataPtr> photoSSIDatas, bool fullBody) {
    float sum = 0.0f;
    int count = 0;
    for (const PhotoSSIDataPtr& pose : photoSSIDatas) {
        if (pose == nullptr) continue;
        // A pose without keypoints contributes 0 and is still counted, unlike a null one.
        sum += BodyReliability(*pose, fullBody);
        ++count;
    }
    return count == 0 ? 0.0f : sum / static_cast<float>(count);
}

float MatchEngine::Calorie(float second, float intensityRate, float videoDurations) {
    // Also guards the division by the duration. Otherwise 30 seconds of a 120-second video with a
    // rate of 80 give 20.
    if (second == 0.0f || intensityRate == 0.0f || videoDurations == 0.0f) return 0.0f;
    return second / videoDurations * intensityRate;
}

}  // namespace Morvexa
