/*
 * Splits timed user poses into the replay units of a coach model, scores each pose against the
 * coach frame with the same key and has each unit recorded as a clip. WritePhotoSSI drives this
 * after Init: it opens a unit and starts the recorder, adds frames, and closes the unit when a
 * pose falls outside it. Finished units are kept in a list until Clear. Alongside the scores per
 * unit, running sums per bone give one accuracy for the whole workout.
 */
#include "pose/workout/Replay.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "pose/core/EngineDefine.h"
#include "pose/core/EngineUtils.h"
#include "pose/core/MatchEngine.h"

namespace Morvexa {

namespace {
constexpr std::size_t BoneCount = EngineDefine::BoneCount;
}  // namespace

// ---- ReplayScore ------------------------------------------------------------

void ReplayScore::Clear() { anglesScore.reset(); }

// ---- ReplayResults ----------------------------------------------------------

float ReplayResults::GetAccuracyScore() const {
    if (ScoreList.empty()) return 0.0f;
    float sum = 0.0f;
    for (float s : ScoreList) sum += s;
    return sum / static_cast<float>(ScoreList.size());
}

float ReplayResults::GetCompletionScore() const {
    if (!ReplayUnitRedis || ReplayUnitRedis->ssiModel.empty()) return 0.0f;
    // Share of the unit's coach frames that were scored, in percent: 12 of 20 frames give 60.
    return static_cast<float>(ReplayFrames.size()) / static_cast<float>(ReplayUnitRedis->ssiModel.size()) * 100.0f;
}

std::shared_ptr<ReplayResults> ReplayResults::Clone() const {
    auto clone = std::make_shared<ReplayResults>();
    clone->ReplayUnitRedis = ReplayUnitRedis;
    for (const auto& [key, score] : ReplayFrames) {
        // The copies are made outside the pool, so they are deleted with the clone and never
        // released into the pool. The unit itself is shared, not copied.
        PoolPtr<ReplayScore> copy = MakeUnpooled<ReplayScore>();
        if (score) copy->anglesScore = score->anglesScore;
        clone->ReplayFrames.emplace(key, std::move(copy));
    }
    // Copied as it stands now: a clone made before the recorder writes the path keeps an empty
    // one.
    clone->RecordVideoPath = RecordVideoPath;
    clone->ScoreList = ScoreList;
    return clone;
}

bool ReplayResults::InReplay(float time) const {
    return ReplayUnitRedis && ReplayUnitRedis->startTime <= time && time <= ReplayUnitRedis->endTime;
}

void ReplayResults::Clear() {
    ReplayFrames.clear();  // pooled scores go back to the pool
    ReplayUnitRedis.reset();
    ScoreList.clear();
    // A record taken from the pool again must not show the clip of the unit
    // it held before.
    RecordVideoPath.clear();
}

// Together with IsBadReplayClip this leaves a gap: an accuracy above 50 and up to 60 is neither
// good nor bad. Both need more than half of the unit's frames and a written clip path.
bool IsGoodReplayClip(const ReplayResults& results) {
    return results.GetAccuracyScore() > 60.0f && results.GetCompletionScore() > 50.0f &&
           !results.RecordVideoPath.empty();
}

bool IsBadReplayClip(const ReplayResults& results) {
    return results.GetAccuracyScore() <= 50.0f && results.GetCompletionScore() > 50.0f &&
           !results.RecordVideoPath.empty();
}

// ---- Replay -----------------------------------------------------------------

void Replay::Init(std::shared_ptr<const DetectRedis> videoSSI) {
    videoSSI_ = std::move(videoSSI);
    index_.Build(videoSSI_.get());
}

void Replay::Clear() {
    index_.Reset();
    videoSSI_.reset();
    // The clip of the open unit is finished first, so the recorder writes its
    // path while the results are still ours, never into a pooled record.
    if (IReplayRecorder* recorder = ReplayRecord.Get()) recorder->StopRecording();
    _currentReplayResults.reset();
    _detectionReplayResults.clear();
    _accuracy = 0.0f;
    _totalScore.clear();
    // Leaves the sums without bones; the next scored frame sizes them again.
    totalSum_ = AnglesScore();
}

void Replay::OnDestroy() { Clear(); }

void Replay::WritePhotoSSI(const PhotoSSIDataPtr& photoSSI) {
    if (!videoSSI_ || !photoSSI) return;
    const float t = photoSSI->GetTime();
    if (_currentReplayResults) {
        if (_currentReplayResults->InReplay(t)) {
            AddDataToCurrentReplay(*_currentReplayResults, photoSSI, t);
            return;
        }
        // The pose is outside the open unit, so that unit ends here and the pose may open the next
        // one below.
        EndReplay();
    }
    PoolPtr<ReplayResults> results = FoundNewReplay(t);
    if (!results) return;
    OnStartReplay.Invoke(*results);
    // The recorder receives the record by reference. Moving the owning pointer below, and later
    // into the finished list, does not change the record's address.
    if (IReplayRecorder* recorder = ReplayRecord.Get()) recorder->StartRecording(*results);
    _currentReplayResults = std::move(results);
    AddDataToCurrentReplay(*_currentReplayResults, photoSSI, t);
}

// Does nothing when no unit is open, so it can be called more than once.
void Replay::FinishAtVideoEnd() { EndReplay(); }

PoolPtr<ReplayResults> Replay::FoundNewReplay(float time) {
    const VideoReplayUnitRedis* unit = index_.Replay(time);
    if (unit == nullptr) return nullptr;
    PoolPtr<ReplayResults> results = AcquirePooled<ReplayResults>();
    // Points at the unit while sharing ownership of the model, which therefore lives as long as
    // these results do.
    results->ReplayUnitRedis = std::shared_ptr<const VideoReplayUnitRedis>(videoSSI_, unit);
    return results;
}

void Replay::AddDataToCurrentReplay(ReplayResults& results, const PhotoSSIDataPtr& photoSSI, float time) {
    if (!photoSSI || time <= 0.0f) return;
    const std::string& key = photoSSI->strmp;
    // A repeated key is skipped before anything is added, so it cannot count twice in the unit's
    // scores, its completion or the workout's sums.
    if (results.ReplayFrames.contains(key)) return;
    const SSIModel* coach = index_.Frame(key);
    if (coach == nullptr) return;

    PoolPtr<ReplayScore> score = AcquirePooled<ReplayScore>();
    // Stored angles are preferred, otherwise they come from the converted keypoints. That
    // converted list is a temporary; it lives until the full expression ends, so the span over it
    // is valid during the call.
    const std::vector<BoneAngle> coachAngles =
        coach->angle ? EngineUtils::CvtVideoAngle2PhotoAngle(*coach->angle)
                     : EngineUtils::GetBonesAngle(std::span<const KeyPoint>(
                           EngineUtils::CvtVideoPoints2PhotoPoints(std::span<const TrackPoint>(coach->keypoints))));
    AnglesScore frameScore = MatchEngine::AngleScore(photoSSI->angle, coachAngles);

    // The workout's accuracy: per bone the mean over every scored frame so
    // far, summed in arrival order as a full pass over the list would.
    if (totalSum_.scores.size() != BoneCount) totalSum_ = AnglesScore(BoneCount);
    // A score list shorter than BoneCount adds only the bones it has; the rest keep their sums.
    const std::size_t n = std::min(BoneCount, frameScore.scores.size());
    for (std::size_t i = 0; i < n; ++i) {
        totalSum_.scores[i].Score += frameScore.scores[i].Score;
        totalSum_.scores[i].Reliability += frameScore.scores[i].Reliability;
    }
    // Stores a copy, since frameScore is still needed below. The list's size is also the divisor
    // for the mean.
    _totalScore.push_back(frameScore);
    // Divides a copy so that totalSum_ stays a plain sum: bone scores of 90, 70 and 50 add up to
    // 210 and give a mean of 70, and the next frame adds to 210.
    AnglesScore mean = totalSum_;
    const auto count = static_cast<float>(_totalScore.size());
    for (ScoreAndReliability& s : mean.scores) {
        s.Score /= count;
        s.Reliability /= count;
    }
    _accuracy = mean.Avg();

    // Has to come before the move below, which gives frameScore's contents away.
    results.ScoreList.push_back(frameScore.Avg());
    score->anglesScore = std::move(frameScore);
    // Stored before the event, so handlers can look the new frame up by its key.
    results.ReplayFrames.emplace(key, std::move(score));
    OnAddReplayFrame.Invoke(results, key);
}

void Replay::EndReplay() {
    if (!_currentReplayResults) return;
    // The record stays where it is when its owning pointer moves into the list, so this reference
    // remains usable for the finish event.
    ReplayResults& finished = *_currentReplayResults;
    _detectionReplayResults.push_back(std::move(_currentReplayResults));
    // Emptied before the event, so finish handlers find no open unit.
    _currentReplayResults.reset();
    OnFinishReplay.Invoke(finished);
    // After the finish event, so its handlers see the unit before its clip
    // path is written.
    if (IReplayRecorder* recorder = ReplayRecord.Get()) recorder->StopRecording();
}

}  // namespace Morvexa
