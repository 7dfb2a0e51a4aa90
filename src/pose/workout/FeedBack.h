#pragma once

#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "framework/ReferencePool.h"
#include "pose/core/AnglesScore.h"
#include "pose/core/DetectRedis.h"
#include "pose/core/DetectRedisIndex.h"
#include "pose/core/KeyPoint.h"
#include "pose/core/PhotoSSIData.h"
#include "pose/workout/PoolPtr.h"
#include "pose/workout/WorkoutEvent.h"

namespace Morvexa {

class FeedBack;

// A keypoint list shared with whoever else holds it. The user's lists are the
// captured poses' own lists (the replay overlay refits them in place, and a
// unit's movement is measured on the refitted points); the coach's are new.
using KeyPointListPtr = std::shared_ptr<std::vector<KeyPoint>>;

// One scored frame of a feedback unit.
class FeedBackScore : public fw::IReference {
public:
    PhotoSSIDataPtr lastPhotoSSi;
    std::optional<AnglesScore> anglesScore;

    void Clear() override;
};

// The results of one feedback unit: its frames scored bone by bone and the
// user's and coach's keypoints of the same frames, for the movement ratio.
class FeedBackResults : public fw::IReference {
public:
    Morvexa::FeedBack* FeedBack = nullptr;
    // Points into the scoring model and keeps it alive.
    std::shared_ptr<const VideoFeedbackUnitRedis> FeedbackUnitRedis;
    std::map<std::string, PoolPtr<FeedBackScore>, std::less<>> FeedBackFrames;
    std::vector<KeyPointListPtr> UserKeyPoints;
    std::vector<KeyPointListPtr> VideoKeyPoints;
    // Set when the unit was closed by the end of the video rather than by a
    // later pose: a page does not stop the course for such a unit.
    bool FinishedAtVideoEnd = false;

    // Per bone, the mean score and reliability over the frames (zeros
    // without frames).
    AnglesScore GetAvgAngleScore() const;
    // The unit score: the mean bone scores weighted by how far the user moved
    // each bone compared with the coach.
    AnglesScore GetAvgAngleScoreWithBoneOffset() const;
    // The user's total bone travel over the coach's, 0..1 (1 when the coach
    // did not move).
    float GetOffsetScore() const;

    // Per bone, the summed Manhattan travel over consecutive frames; zeros
    // (with an error line) for fewer than 2 frames.
    static std::vector<float> GetSSiBonesDistance(std::span<const KeyPointListPtr> frames);
    static std::vector<float> GetSSiBonesDistance(const std::vector<KeyPoint>& keyPoint1,
                                                  const std::vector<KeyPoint>& keyPoint2);
    static float GetKeyPointDistance(const std::vector<KeyPoint>* keypoint1, const std::vector<KeyPoint>* keypoint2);
    static float PointDistance(const KeyPoint& a, const KeyPoint& b);

    bool InFeedback(float time) const;

    void Clear() override;
};

// Cuts the stream of captured poses into the feedback units of the course's
// scoring model and scores each pose against the coach frame of its time key.
// A unit ends when a later pose falls outside it, or when the page reports the
// end of the video (FinishAtVideoEnd).
class FeedBack : public engine::Component {
public:
    WorkoutEvent<FeedBackResults&> OnStartFeedBack;
    WorkoutEvent<FeedBackResults&, const std::string&> OnAddFeedBackFrame;
    WorkoutEvent<FeedBackResults&> OnFinishFeedBack;

    const std::shared_ptr<const DetectRedis>& VideoSSI() const { return videoSSI_; }
    void Init(std::shared_ptr<const DetectRedis> videoSSI);
    // Drops the model and every result (no finish event for an open unit).
    void Clear();

    void WritePhotoSSI(const PhotoSSIDataPtr& photoSSI);
    // Finishes the open unit, if any, as a later pose would; its results are
    // marked FinishedAtVideoEnd. Pages call it when the video has ended.
    void FinishAtVideoEnd();

    // Whether the open unit already holds the frame of `time` (nearest 100 ms).
    bool TimeIsCalculated(float time) const;

    const std::vector<PoolPtr<FeedBackResults>>& detectionFeedBackResults() const { return _detectionFeedBackResults; }
    FeedBackResults* currentFeedBackResults() const { return _currentFeedBackResults.get(); }

    void OnDestroy() override;

private:
    PoolPtr<FeedBackResults> FoundNewFeedback(float time);
    void AddDataToCurrentFeedback(FeedBackResults& results, const PhotoSSIDataPtr& photoSSI, float time);
    void EndFeedback();

    std::shared_ptr<const DetectRedis> videoSSI_;
    DetectRedisIndex index_;  // of videoSSI_
    std::vector<PoolPtr<FeedBackResults>> _detectionFeedBackResults;
    PoolPtr<FeedBackResults> _currentFeedBackResults;
};

}  // namespace Morvexa
