#pragma once

#include <optional>
#include <string>
#include <vector>

#include "framework/Event.h"
#include "pose/core/CatchEngine.h"
#include "pose/core/KeyPoint.h"
#include "pose/core/Landmark.h"
#include "pose/core/PhotoSSIData.h"

// One answered pose request: the pose at the instant asked for (none when the
// detector found nobody), the request's time key, and the detector's
// landmarks of that picture (none when it gave none). Fired by the pose
// capture from the detector's thread; the bus hands it to subscribers on the
// main thread and then returns it to the pool, so a handler keeps the pose
// (a shared pointer) rather than the event.
class OnCatchPoseEvent : public fw::GameEventArgsT<OnCatchPoseEvent> {
public:
    Morvexa::PhotoSSIDataPtr PhotoSSI;
    std::string stamp;
    std::optional<Morvexa::LandmarkList> PoseValue;

    static OnCatchPoseEvent* Create(Morvexa::PhotoSSIDataPtr photoSSI, std::string stamp) {
        auto* e = fw::ReferencePool::Acquire<OnCatchPoseEvent>();
        e->PhotoSSI = std::move(photoSSI);
        e->stamp = std::move(stamp);
        return e;
    }
    // The pose is made from the keypoints (none for none or an empty list).
    static OnCatchPoseEvent* Create(std::vector<Morvexa::KeyPoint> keypoints, std::string stamp) {
        auto pose = Morvexa::CatchEngine::GetPhotoSSI(std::move(keypoints), stamp);
        return Create(std::move(pose), std::move(stamp));
    }
    static OnCatchPoseEvent* Create(Morvexa::PhotoSSIDataPtr photoSSI, std::string stamp,
                                    std::optional<Morvexa::LandmarkList> poseTrackingValue) {
        auto* e = Create(std::move(photoSSI), std::move(stamp));
        e->PoseValue = std::move(poseTrackingValue);
        return e;
    }
    static OnCatchPoseEvent* Create(std::vector<Morvexa::KeyPoint> keypoints, std::string stamp,
                                    std::optional<Morvexa::LandmarkList> poseTrackingValue) {
        auto* e = Create(std::move(keypoints), std::move(stamp));
        e->PoseValue = std::move(poseTrackingValue);
        return e;
    }

    void Clear() override {
        PhotoSSI.reset();
        stamp.clear();
        PoseValue.reset();
    }
};
