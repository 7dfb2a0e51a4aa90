#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "pose/core/PhotoSSIData.h"
#include "pose/workout/BonesDrawer.h"
#include "pose/workout/SeamPtr.h"

namespace Morvexa {

// A plain threshold matcher of one target pose, for the developer test scene.
class StaticPoseMatch : public engine::Component {
public:
    bool FullBody = false;
    float DstScore = 0.7f;
    std::string _dstPoseJson;  // the target as pose-record JSON
    bool DebugDraw = true;
    SeamPtr<IBonesDrawer> SrcDrow;  // not owned
    SeamPtr<IBonesDrawer> DstDrow;

    // Every bone of the full (or upper) body scores at least DstScore on the
    // linear scale; false without a pose or a target.
    bool Match(const PhotoSSIDataPtr& photoSSI);
    // Parses the target (done on creation).
    void LoadSrcPhotoSSI();
    const PhotoSSIDataPtr& dstPhotoSSI() const { return _dstPhotoSSI; }

    void Awake() override;

private:
    PhotoSSIDataPtr _dstPhotoSSI;
};

// Runs every StaticPoseMatch of `poses` on each pose.
class StaticPoseMatchControl : public engine::Component {
public:
    std::vector<engine::Weak<StaticPoseMatch>> poses;

    void Ins_OnPhotoPose(const PhotoSSIDataPtr& obj);
};

}  // namespace Morvexa
