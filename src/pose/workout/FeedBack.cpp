/*
 * Cuts a stream of timed user poses into feedback units and scores each pose bone by bone against
 * the coach frame stored under the same time key. Init has to supply the model first;
 * WritePhotoSSI then opens a unit, adds frames to it and closes it once a pose falls outside its
 * time range, raising an event at each step. The open FeedBackResults gathers scores and both
 * keypoint lists, then moves to the finished list. Its averaging and movement methods work on what
 * was gathered.
 */
#include "pose/workout/FeedBack.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/core/Log.h"
#include "pose/core/EngineDefine.h"
#include "pose/core/EngineUtils.h"
#include "pose/core/MatchEngine.h"

namespace Morvexa {

namespace {

constexpr std::size_t BoneCount = EngineDefine::BoneCount;

// Lives for the whole program, so ListOf can return a reference to it in place of a null list.
const std::vector<KeyPoint> kEmptyList;

const std::vector<KeyPoint>& ListOf(const KeyPointListPtr& list) { return list ? *list : kEmptyList; }

}  // namespace

// ---- FeedBackScore ----------------------------------------------------------

void FeedBackScore::Clear() {
    lastPhotoSSi.reset();
    anglesScore.reset();
}

// ---- FeedBackResults --------------------------------------------------------

AnglesScore FeedBackResults::GetAvgAngleScore() const {
    AnglesScore avg(BoneCount);
    if (FeedBackFrames.empty()) return avg;
    for (const auto& [key, score] : FeedBackFrames) {
        // A frame without scores adds nothing but still counts in the divisor below: 80, 60 and
        // one empty frame give 140 / 3, about 46.7.
        if (!score || !score->anglesScore) continue;
        const auto& scores = score->anglesScore->scores;
        const std::size_t n = std::min(BoneCount, scores.size());
        for (std::size_t i = 0; i < n; ++i) {
            avg.scores[i].Score += scores[i].Score;
            avg.scores[i].Reliability += scores[i].Reliability;
        }
    }
    const auto count = static_cast<float>(FeedBackFrames.size());
    for (ScoreAndReliability& s : avg.scores) {
        s.Score /= count;
        s.Reliability /= count;
    }
    return avg;
}

AnglesScore FeedBackResults::GetAvgAngleScoreWithBoneOffset() const {
    AnglesScore avg = GetAvgAngleScore();
    const std::vector<float> user = GetSSiBonesDistance(UserKeyPoints);
    const std::vector<float> coach = GetSSiBonesDistance(VideoKeyPoints);
    // A bone the coach holds still cannot be weighted by movement; with at
    // least two frames its plain mean score stands, so a perfectly held pose
    // does not score 0. A single frame has no movement at all and scores 0.
    const bool measured = FeedBackFrames.size() >= 2;
    for (std::size_t i = 0; i < BoneCount; ++i) {
        float ratio = 0.0f;
        if (coach[i] > 0.0f) {
            // With 30 units of user travel against 40 by the coach the ratio is 0.75, so a mean
            // score of 80 becomes 60. Moving more than the coach earns nothing extra, and
            // Reliability stays unweighted.
            ratio = std::clamp(user[i] / coach[i], 0.0f, 1.0f);
        } else if (measured) {
            ratio = 1.0f;
        }
        avg.scores[i].Score *= ratio;
    }
    return avg;
}

float FeedBackResults::GetOffsetScore() const {
    const std::vector<float> user = GetSSiBonesDistance(UserKeyPoints);
    const std::vector<float> coach = GetSSiBonesDistance(VideoKeyPoints);
    float u = 0.0f;
    float v = 0.0f;
    for (float d : user) u += d;
    for (float d : coach) v += d;
    // Compares totals over all bones, so much travel in one bone can make up for little in
    // another. Fewer than two frames give two zero sums and therefore also 1.
    if (v <= 0.0f) return 1.0f;
    return std::clamp(u / v, 0.0f, 1.0f);
}

std::vector<float> FeedBackResults::GetSSiBonesDistance(std::span<const KeyPointListPtr> frames) {
    std::vector<float> distance(BoneCount, 0.0f);
    if (frames.size() < 2) {
        engine::Log::Error("get keypoint bone distance error! keypoint count < 2", "pose");
        return distance;
    }
    // N frames make N - 1 pairs. A null list counts as empty, so both pairs it belongs to add no
    // travel.
    for (std::size_t k = 0; k + 1 < frames.size(); ++k) {
        const std::vector<float> pair = GetSSiBonesDistance(ListOf(frames[k]), ListOf(frames[k + 1]));
        for (std::size_t i = 0; i < BoneCount; ++i) distance[i] += pair[i];
    }
    return distance;
}

std::vector<float> FeedBackResults::GetSSiBonesDistance(const std::vector<KeyPoint>& keyPoint1,
                                                        const std::vector<KeyPoint>& keyPoint2) {
    std::vector<float> distance(BoneCount, 0.0f);
    const std::size_t n = std::min(keyPoint1.size(), keyPoint2.size());
    for (std::size_t i = 0; i < BoneCount; ++i) {
        // A bone's travel is the sum over its listed keypoints, so a point listed under several
        // bones counts once for each of them.
        for (int index : EngineDefine::FullBodyBones[i]) {
            const auto at = static_cast<std::size_t>(index);
            // A short (damaged) list has nothing to compare at this point.
            if (at >= n) continue;
            distance[i] += PointDistance(keyPoint1[at], keyPoint2[at]);
        }
    }
    return distance;
}

float FeedBackResults::GetKeyPointDistance(const std::vector<KeyPoint>* keypoint1,
                                           const std::vector<KeyPoint>* keypoint2) {
    if (keypoint1 == nullptr || keypoint2 == nullptr) return 0.0f;
    // Lists of different length cannot be paired point by point; they give 0, the same value as no
    // movement.
    if (keypoint1->size() != keypoint2->size() || keypoint1->empty()) return 0.0f;
    float sum = 0.0f;
    for (std::size_t i = 0; i < keypoint1->size(); ++i) sum += PointDistance((*keypoint1)[i], (*keypoint2)[i]);
    return sum;
}

float FeedBackResults::PointDistance(const KeyPoint& a, const KeyPoint& b) {
    return std::fabs(a.Position.x - b.Position.x) + std::fabs(a.Position.y - b.Position.y);
}

bool FeedBackResults::InFeedback(float time) const {
    // Both ends are inclusive: a pose exactly at endTime still belongs to this unit and does not
    // close it.
    return FeedbackUnitRedis && FeedbackUnitRedis->startTime <= time && time <= FeedbackUnitRedis->endTime;
}

// Each field has to be reset, because the pool can hand this record out again and leftovers would
// show up in the next unit.
void FeedBackResults::Clear() {
    FeedBackFrames.clear();  // the scores go back to the pool
    FeedbackUnitRedis.reset();
    UserKeyPoints.clear();
    VideoKeyPoints.clear();
    FeedBack = nullptr;
    FinishedAtVideoEnd = false;
}

// ---- FeedBack ---------------------------------------------------------------

void FeedBack::Init(std::shared_ptr<const DetectRedis> videoSSI) {
    videoSSI_ = std::move(videoSSI);
    // The index is built from the stored model, so videoSSI_ has to be set first. Results gathered
    // earlier stay until Clear.
    index_.Build(videoSSI_.get());
}

void FeedBack::Clear() {
    // The index hands out pointers into the model, so it is emptied before the model is let go.
    index_.Reset();
    videoSSI_.reset();
    _currentFeedBackResults.reset();
    _detectionFeedBackResults.clear();
}

void FeedBack::OnDestroy() { Clear(); }

void FeedBack::WritePhotoSSI(const PhotoSSIDataPtr& photoSSI) {
    if (!videoSSI_) {
        engine::Log::Error("video ssi in null", "pose");
        return;
    }
    if (!photoSSI) return;
    const float t = photoSSI->GetTime();
    if (_currentFeedBackResults) {
        if (_currentFeedBackResults->InFeedback(t)) {
            AddDataToCurrentFeedback(*_currentFeedBackResults, photoSSI, t);
            return;
        }
        // The pose lies outside the open unit, before or after it. That unit is closed, and the
        // same pose is then tried as the start of a new one.
        EndFeedback();
    }
    PoolPtr<FeedBackResults> results = FoundNewFeedback(t);
    if (!results) return;
    // Start handlers see the unit before its first frame is added and before it is stored as the
    // current one.
    OnStartFeedBack.Invoke(*results);
    _currentFeedBackResults = std::move(results);
    AddDataToCurrentFeedback(*_currentFeedBackResults, photoSSI, t);
}

void FeedBack::FinishAtVideoEnd() {
    if (!_currentFeedBackResults) return;
    // Set before the unit is closed, so the finish handlers can already read it.
    _currentFeedBackResults->FinishedAtVideoEnd = true;
    EndFeedback();
}

bool FeedBack::TimeIsCalculated(float time) const {
    if (!_currentFeedBackResults) return false;
    const auto& frames = _currentFeedBackResults->FeedBackFrames;
    // Frames are keyed by text, so the time is first converted to its normalized key form.
    return frames.find(EngineUtils::CvtTime2StringNormalize(time)) != frames.end();
}

PoolPtr<FeedBackResults> FeedBack::FoundNewFeedback(float time) {
    const VideoFeedbackUnitRedis* unit = index_.FeedBack(time);
    if (unit == nullptr) return nullptr;
    PoolPtr<FeedBackResults> results = AcquirePooled<FeedBackResults>();
    // Points at the unit but shares ownership of the whole model, so the unit stays valid even
    // after videoSSI_ is replaced or reset.
    results->FeedbackUnitRedis = std::shared_ptr<const VideoFeedbackUnitRedis>(videoSSI_, unit);
    results->FeedBack = this;
    return results;
}

void FeedBack::AddDataToCurrentFeedback(FeedBackResults& results, const PhotoSSIDataPtr& photoSSI, float time) {
    if (!photoSSI || time <= 0.0f) return;
    const std::string& key = photoSSI->strmp;
    // The first pose for a key wins; a later one with the same key is dropped, so a frame is
    // scored and its movement counted once.
    if (results.FeedBackFrames.contains(key)) return;
    const SSIModel* coach = index_.Frame(key);
    if (coach == nullptr) return;

    // Points at the pose's own list and keeps the whole pose alive; no points are copied.
    results.UserKeyPoints.push_back(KeyPointListPtr(photoSSI, &photoSSI->keypoints));
    auto coachPoints = std::make_shared<std::vector<KeyPoint>>(
        EngineUtils::CvtVideoPoints2PhotoPoints(std::span<const TrackPoint>(coach->keypoints)));
    // Pushed together with the user's list, so the same position in both vectors means the same
    // frame. The travel comparison depends on this pairing.
    results.VideoKeyPoints.push_back(coachPoints);

    PoolPtr<FeedBackScore> score = AcquirePooled<FeedBackScore>();
    // Angles stored in the model take precedence; without them they are worked out from the
    // coach's keypoints.
    const std::vector<BoneAngle> coachAngles = coach->angle
                                                   ? EngineUtils::CvtVideoAngle2PhotoAngle(*coach->angle)
                                                   : EngineUtils::GetBonesAngle(std::span<const TrackPoint>(coach->keypoints));
    score->anglesScore = MatchEngine::AngleScore(photoSSI->angle, coachAngles);
    score->lastPhotoSSi = photoSSI;
    results.FeedBackFrames.emplace(key, std::move(score));
    // `key` lives in the pose the caller holds, so a handler that clears the
    // results does not pull the text from under the other handlers.
    OnAddFeedBackFrame.Invoke(results, key);
}

void FeedBack::EndFeedback() {
    if (!_currentFeedBackResults) return;
    // Taken before the move, which passes on only the pointer: the reference still names the same
    // record once the list owns it. The current pointer is emptied before the event, so finish
    // handlers no longer find this unit open.
    FeedBackResults& finished = *_currentFeedBackResults;
    _detectionFeedBackResults.push_back(std::move(_currentFeedBackResults));
    _currentFeedBackResults.reset();
    OnFinishFeedBack.Invoke(finished);
}

}  // namespace Morvexa
