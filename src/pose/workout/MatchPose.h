#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "pose/core/EngineDefine.h"
#include "pose/core/PhotoSSIData.h"
#include "pose/workout/WorkoutEvent.h"

// The hold-the-pose matchers sit outside the pose engine's namespace: pages
// place them as plain page behaviours.

// Shared body of MatchPose and MatchPoseWithStartTime: target poses, the
// hold, its timer and the pause after a success.
class MatchPoseBase : public engine::Component {
public:
    Morvexa::WorkoutEvent<> OnStartMatchEvent;
    // True after the full hold time, false when the pose was lost.
    Morvexa::WorkoutEvent<bool> OnEndMatchEvent;
    // (seconds held so far, MatchDuration), every frame of a hold.
    Morvexa::WorkoutEvent<float, float> OnMatchProgressEvent;

    float MatchSocre = 0.63f;
    float MatchDuration = 3.0f;
    float MatchIntervalsDuration = 1.0f;
    // Target poses as pose-record JSON texts; parsed on the first frame.
    std::vector<std::string> _orgSSIData;
    Morvexa::EBones MatchBones = Morvexa::EBones::FullBody;

    // Parses the targets once; a text that is not a pose record is skipped
    // (with a warning).
    void Init();
    void SetMatchFrame(const Morvexa::PhotoSSIDataPtr& ssidata);
    void MatchSuccess();
    void MatchFail();

    bool IsHolding() const { return _IsFirstMatch; }
    float MatchProgress() const { return _MatchProgress; }
    double LastMatchSuccessTime() const { return _LastMatchSuccessTime; }
    const std::vector<Morvexa::PhotoSSIDataPtr>& orgPhotoSSI() const { return _orgPhotoSSI; }

    void Update() override;
    void OnDisable() override;

protected:
    // Whether a frame counts as matched, given whether a target matched it.
    virtual bool CountsAsMatched(bool targetMatched) const { return targetMatched; }

    bool _IsFirstMatch = false;
    float _MatchProgress = 0;

private:
    bool MatchesAnyTarget(const Morvexa::PhotoSSIData& pose) const;

    std::vector<Morvexa::PhotoSSIDataPtr> _orgPhotoSSI;
    double _LastMatchSuccessTime = 0;
    bool _inited = false;
};

// Starts a hold when the user takes one of the target poses, reports success
// after MatchDuration and failure as soon as the pose is lost.
class MatchPose : public MatchPoseBase {};

// The calibration variant: once a hold has lasted MatchStartTime, frames that
// match no target no longer end it; only a missing pose does.
class MatchPoseWithStartTime : public MatchPoseBase {
public:
    float MatchStartTime = 1.0f;

protected:
    bool CountsAsMatched(bool targetMatched) const override {
        return targetMatched || _MatchProgress >= MatchStartTime;
    }
};
