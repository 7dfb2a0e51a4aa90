/*
 * Turns pose answers into screen points for hit tests. While tracking runs, the Track routine asks
 * PoseAccess for poses; the answers come back separately through the event handler, which
 * overwrites the static landmarks. GetTouchPositions works from whatever landmarks were stored
 * last, so it can be called at any time and gives an empty list until a full set has arrived. All
 * state is static and shared by every caller.
 */
#include "pose/pointer/InputHelper.h"

#include "backend/cache/GlobalCoroutine.h"
#include "engine/core/App.h"
#include "engine/core/Log.h"
#include "pose/pointer/PoseAccess.h"
#include "shell/OnCatchPoseEvent.h"

namespace {

constexpr const char* Channel = "InputHelper";

// The key our pose handler is registered under.
const int HandlerKey = 0;

// Built anew on each call, but always with the same key address and function, so StopTrack can
// name the registration that StartTrack made.
fw::EventHandler Handler() { return fw::EventHandler(&HandlerKey, &InputHelper::OnCatchPose); }

float Now() {
    auto* app = engine::App::Current();
    return app ? static_cast<float>(app->time().time) : 0.0f;
}

}  // namespace

void InputHelper::StartTrack() {
    engine::Log::Warning("start", Channel);
    if (IsTracking) {
        engine::Log::Warning("is tracking pose", Channel);
        return;
    }
    PoseAccess::Init(false);
    if (auto* host = GlobalCoroutine::Instance()) TrackCoroutine = host->StartCoroutine(Track());
    PoseAccess::Subscribe(OnCatchPoseEvent::EventId(), Handler());
    IsTracking = true;
}

void InputHelper::StopTrack() {
    engine::Log::Warning("Stop", Channel);
    if (!IsTracking) {
        engine::Log::Warning("stopTrack fail not track runing", Channel);
        return;
    }
    if (TrackCoroutine) {
        if (auto* host = GlobalCoroutine::Instance()) host->StopCoroutine(TrackCoroutine);
    }
    TrackCoroutine = {};
    PoseAccess::Unsubscribe(OnCatchPoseEvent::EventId(), Handler());
    PoseAccess::CloseCamera();
    IsTracking = false;
}

engine::Routine InputHelper::Track() {
    for (;;) {
        if (PoseKeys::GetKeyDown(PoseKey::Return)) {
            // Ending from inside: the routine finishes itself rather than
            // being stopped while it runs.
            TrackCoroutine = {};
            StopTrack();
            co_return;
        }
        // Only asks for a pose; the landmarks arrive in OnCatchPose.
        PoseAccess::GetPose(Now());
        // One request every fourth frame keeps the one-at-a-time detector
        // from being flooded.
        for (int i = 0; i < 4; ++i) co_await engine::WaitFrame();
    }
}

void InputHelper::OnCatchPose(const void*, fw::GameEventArgs& e) {
    auto& pose = static_cast<OnCatchPoseEvent&>(e);
    LandmarkList = pose.PoseValue;
    PhotoSSI = pose.PhotoSSI;
}

std::vector<engine::Vec3> InputHelper::GetTouchPositions() {
    return GetTouchPositions(EPosePoints, RectTransform.Get());
}

engine::Vec3 InputHelper::LocalPoint(const Morvexa::Landmark& landmark, const engine::RectTransform& rect) {
    // A point of the rectangle's own space: LocalToWorld adds where the
    // rectangle sits, so its position is not added here as well.
    auto r = rect.rect();
    float x = FilpX ? 1 - landmark.x : landmark.x;
    // Landmark y grows downwards and the rectangle's y upwards, hence 1 - y. With r.x -100, width
    // 200 and FilpX set, landmark x 0.25 becomes 0.75 and lands on -100 + 150 = 50.
    return {r.x + x * r.width, r.y + (1 - landmark.y) * r.height, 0};
}

std::vector<engine::Vec3> InputHelper::GetTouchPositions(const std::vector<EPosePoint>& points,
                                                          const engine::RectTransform* rectTransform) {
    std::vector<engine::Vec3> result;
    // Index 32 is the highest EPosePoint, so a shorter list counts as no pose at all.
    if (!LandmarkList || LandmarkList->size() <= 32) return result;
    for (EPosePoint point : points) {
        auto index = static_cast<size_t>(point);
        // A skipped point makes the result shorter than the request, so result positions need not
        // match positions in points.
        if (index >= LandmarkList->size()) continue;
        const auto& landmark = (*LandmarkList)[index];
        engine::Vec3 world;
        if (!rectTransform) {
            engine::Log::Error("InputHelper not set RectTransform", Channel);
        } else {
            engine::Vec3 local = LocalPoint(landmark, *rectTransform);
            world = engine::Vec3(rectTransform->LocalToWorld().Apply(local.xy()));
            // LocalPoint sets z to 0, so the point gets z 0 whatever depth the rectangle has.
            world.z = local.z;
        }
        result.emplace_back(engine::RectTransformUtility::WorldToScreenPoint(world));
    }
    return result;
}

engine::Vec3 InputHelper::ScaleVector(engine::Vec3 v, engine::Vec3 scale) { return engine::Vec3::Scale(v, scale); }

engine::Vec3 InputHelper::GetPositionFromNormalizedPoint(const engine::Transform& transform, float x, float y) {
    engine::Vec3 scale = transform.localScale;
    engine::Vec3 local((x - 0.5f) * scale.x, (0.5f - y) * scale.y, 0);
    return transform.position() + local;
}

engine::Vec3 InputHelper::GetPosition(const engine::Transform& transform, const Morvexa::Landmark& landmark) {
    return GetPositionFromNormalizedPoint(transform, FilpX ? 1 - landmark.x : landmark.x, landmark.y);
}

// Recomputes the touch points on each call from the shared EPosePoints and RectTransform; one
// point inside is enough. The camera argument has no influence.
bool PosePointUtils::InRange(const engine::Camera*, const engine::RectTransform* rectTransform) {
    if (!rectTransform) return false;
    for (const auto& p : InputHelper::GetTouchPositions())
        if (engine::RectTransformUtility::RectangleContainsScreenPoint(*rectTransform, p.xy())) return true;
    return false;
}
