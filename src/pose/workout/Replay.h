#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "framework/ReferencePool.h"
#include "pose/core/AnglesScore.h"
#include "pose/core/DetectRedis.h"
#include "pose/core/DetectRedisIndex.h"
#include "pose/core/PhotoSSIData.h"
#include "pose/workout/PoolPtr.h"
#include "pose/workout/ReplayRecorder.h"
#include "pose/workout/SeamPtr.h"
#include "pose/workout/WorkoutEvent.h"

namespace Morvexa {

// One scored frame of a replay unit.
class ReplayScore : public fw::IReference {
public:
    std::optional<AnglesScore> anglesScore;

    void Clear() override;
};

// The results of one replay unit: its scored frames, their mean scores and
// the path of the unit's clip.
class ReplayResults : public fw::IReference {
public:
    // Points into the scoring model and keeps it alive (also in clones).
    std::shared_ptr<const VideoReplayUnitRedis> ReplayUnitRedis;
    std::map<std::string, PoolPtr<ReplayScore>, std::less<>> ReplayFrames;
    // Written by the recorder when the unit's clip is finished; empty when
    // the unit has no clip.
    std::string RecordVideoPath;
    std::vector<float> ScoreList;  // mean score 0..100 of each frame, in arrival order

    // Mean of ScoreList, 0..100 (0 when empty).
    float GetAccuracyScore() const;
    // Scored frames over the unit's coach frames x 100 (0 without coach frames).
    float GetCompletionScore() const;
    // A copy outside the pool (its frame scores too) that stays valid after
    // the workout's results are cleared.
    std::shared_ptr<ReplayResults> Clone() const;
    bool InReplay(float time) const;

    void Clear() override;
};

// The results page's clip choice: a good clip scored above 60, a bad one at
// most 50; both need more than half of the unit's coach frames scored and a
// recorded clip.
bool IsGoodReplayClip(const ReplayResults& results);
bool IsBadReplayClip(const ReplayResults& results);

// Groups the captured poses into the replay units of the scoring model,
// scores each against the coach, records one clip per unit and keeps the
// workout's running accuracy.
class Replay : public engine::Component {
public:
    WorkoutEvent<ReplayResults&> OnStartReplay;
    WorkoutEvent<ReplayResults&, const std::string&> OnAddReplayFrame;
    WorkoutEvent<ReplayResults&> OnFinishReplay;

    // The page's clip recorder (not owned); none records nothing.
    SeamPtr<IReplayRecorder> ReplayRecord;

    const std::shared_ptr<const DetectRedis>& VideoSSI() const { return videoSSI_; }
    void Init(std::shared_ptr<const DetectRedis> videoSSI);
    // Stops a clip being written, drops the model and every result, and sets
    // the accuracy to 0.
    void Clear();

    void WritePhotoSSI(const PhotoSSIDataPtr& photoSSI);
    // Finishes the open unit, if any (its clip included), as a later pose
    // would. Pages call it when the video has ended.
    void FinishAtVideoEnd();

    // Running accuracy 0..100 over every scored frame of the workout; 60
    // before the first one, 0 after Clear.
    float accuracy() const { return _accuracy; }
    const std::vector<AnglesScore>& totalScore() const { return _totalScore; }
    const std::vector<PoolPtr<ReplayResults>>& detectionReplayResults() const { return _detectionReplayResults; }
    ReplayResults* currentReplayResults() const { return _currentReplayResults.get(); }

    void OnDestroy() override;

private:
    PoolPtr<ReplayResults> FoundNewReplay(float time);
    void AddDataToCurrentReplay(ReplayResults& results, const PhotoSSIDataPtr& photoSSI, float time);
    void EndReplay();

    std::shared_ptr<const DetectRedis> videoSSI_;
    DetectRedisIndex index_;  // of videoSSI_
    float _accuracy = 60.0f;
    std::vector<AnglesScore> _totalScore;
    // Per-bone sums of _totalScore in arrival order: the running mean is the
    // same pass over every frame, without walking the list at each frame.
    AnglesScore totalSum_;
    std::vector<PoolPtr<ReplayResults>> _detectionReplayResults;
    PoolPtr<ReplayResults> _currentReplayResults;
};

}  // namespace Morvexa
