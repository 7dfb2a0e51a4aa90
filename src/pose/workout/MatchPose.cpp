/*
 * Detects that a user keeps a target pose for a set time. SetMatchFrame judges incoming poses and
 * starts or breaks a hold, while Update advances the timer and reports progress and success; both
 * work on _IsFirstMatch and _MatchProgress.
 */
#include "pose/workout/MatchPose.h"

#include "engine/core/App.h"
#include "engine/core/Log.h"
#include "pose/core/MatchEngine.h"

namespace {

double EngineTime() {
    const engine::App* app = engine::App::Current();
    return app != nullptr ? app->time().time : 0.0;
}

}  // namespace

void MatchPoseBase::Init() {
    if (_inited) return;
    // Set before parsing, so targets are read once and texts added later are ignored.
    _inited = true;
    _orgPhotoSSI.clear();
    for (std::size_t i = 0; i < _orgSSIData.size(); ++i) {
        std::string error;
        Morvexa::PhotoSSIDataPtr target = Morvexa::PhotoSSIData::Parse(_orgSSIData[i], &error);
        if (!target) {
            engine::Log::Warning("match pose target " + std::to_string(i) + " is not a pose record: " + error, "pose");
            continue;
        }
        _orgPhotoSSI.push_back(std::move(target));
    }
}

void MatchPoseBase::SetMatchFrame(const Morvexa::PhotoSSIDataPtr& ssidata) {
    Init();
    // Checked before the pause and before CountsAsMatched, so a missing pose ends a hold in either
    // variant.
    if (!ssidata || ssidata->angle.empty()) {
        MatchFail();
        return;
    }
    // With the stamp still at its initial 0, this also ignores poses while engine time is below
    // MatchIntervalsDuration.
    if (EngineTime() - _LastMatchSuccessTime < MatchIntervalsDuration) return;
    if (CountsAsMatched(MatchesAnyTarget(*ssidata))) {
        MatchSuccess();
    } else {
        MatchFail();
    }
}

bool MatchPoseBase::MatchesAnyTarget(const Morvexa::PhotoSSIData& pose) const {
    for (const Morvexa::PhotoSSIDataPtr& target : _orgPhotoSSI) {
        const Morvexa::AnglesScore score = Morvexa::MatchEngine::AngleScore(pose.angle, target->angle);
        if (Morvexa::MatchEngine::AnglesMatch(score, MatchSocre, MatchBones)) return true;
    }
    return false;
}

void MatchPoseBase::MatchSuccess() {
    // Further matching frames change nothing, so the start event fires once per hold.
    if (_IsFirstMatch) return;
    _IsFirstMatch = true;
    OnStartMatchEvent.Invoke();
}

void MatchPoseBase::MatchFail() {
    if (!_IsFirstMatch) return;
    _MatchProgress = 0;
    _IsFirstMatch = false;
    OnEndMatchEvent.Invoke(false);
}

void MatchPoseBase::Update() {
    if (!_IsFirstMatch) return;
    const engine::App* app = engine::App::Current();
    _MatchProgress += app != nullptr ? app->time().deltaTime : 0.0f;
    OnMatchProgressEvent.Invoke(_MatchProgress, MatchDuration);
    // A progress handler may have ended the hold already.
    if (_IsFirstMatch && _MatchProgress >= MatchDuration) {
        // State is reset before the event, so its handlers already see the hold as over.
        _MatchProgress = 0;
        _IsFirstMatch = false;
        _LastMatchSuccessTime = EngineTime();
        OnEndMatchEvent.Invoke(true);
    }
}

void MatchPoseBase::OnDisable() {
    // Drops the hold silently, without an end event.
    _IsFirstMatch = false;
    _MatchProgress = 0;
}
