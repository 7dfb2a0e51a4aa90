/*
 * Parses a target pose from JSON when the component awakes and scores the poses given to Match
 * against it. Match answers false while there is no parsed target, so LoadSrcPhotoSSI must run
 * again after _dstPoseJson changes.
 */
#include "pose/workout/StaticPoseMatch.h"

#include "engine/core/Log.h"
#include "pose/core/MatchEngine.h"

namespace Morvexa {

void StaticPoseMatch::Awake() { LoadSrcPhotoSSI(); }

void StaticPoseMatch::LoadSrcPhotoSSI() {
    // Dropped first, so that empty or unreadable JSON leaves no target instead of the previous
    // one.
    _dstPhotoSSI.reset();
    if (_dstPoseJson.empty()) return;
    std::string error;
    _dstPhotoSSI = PhotoSSIData::Parse(_dstPoseJson, &error);
    if (!_dstPhotoSSI) {
        engine::Log::Warning("static pose target is not a pose record: " + error, "pose");
        return;
    }
    if (DebugDraw && DstDrow) DstDrow->Draw(_dstPhotoSSI->keypoints, true, true);
}

bool StaticPoseMatch::Match(const PhotoSSIDataPtr& photoSSI) {
    if (!photoSSI || !_dstPhotoSSI) return false;
    const AnglesScore score = MatchEngine::AngleScoreSource(photoSSI->angle, _dstPhotoSSI->angle);
    if (DebugDraw && SrcDrow) {
        SrcDrow->Draw(photoSSI->keypoints, true, true);
        SrcDrow->SetBoneScoreColor(score);
    }
    return MatchEngine::AnglesMatch(score, DstScore, FullBody);
}

void StaticPoseMatchControl::Ins_OnPhotoPose(const PhotoSSIDataPtr& obj) {
    for (const auto& pose : poses) {
        // Entries whose matcher has been destroyed read as null and are skipped.
        if (StaticPoseMatch* match = pose.Get()) match->Match(obj);
    }
}

}  // namespace Morvexa
