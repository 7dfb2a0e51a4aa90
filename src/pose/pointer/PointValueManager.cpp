/*
 * Drives a stick figure from pose answers. Start builds the point and line objects and subscribes;
 * from then on Update draws the stored positions and counts frames to the next request, while
 * OnCatchPose stores new ones through NormPoint. Two arrays connect the halves: vec3s holds the
 * targets the point objects take, and vec3sLerp the eased positions the lines run between. Index i
 * means the same keypoint in both arrays and in objects, and line k belongs to pair k of
 * Tools::DrawLinePoint.
 */
#include "pose/pointer/PointValueManager.h"

#include <algorithm>
#include <cmath>

#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Templates.h"
#include "pose/pointer/PoseAccess.h"
#include "shell/OnCatchPoseEvent.h"
#include "shell/helpers/MorvexaTools.h"

namespace {

engine::Vec3 ToVec3(const Morvexa::Vector3& v) { return {v.x, v.y, v.z}; }

fw::EventHandler Handler(PointValueManager* self) {
    return fw::EventHandler::Bind(self, &PointValueManager::OnCatchPose);
}

float DeltaTime() {
    auto* app = engine::App::Current();
    return app ? app->time().deltaTime : 0.0f;
}

}  // namespace

void PointValueManager::Start() {
    InitDrawLine();
    // False when there is no event bus; OnDestroy then has nothing to undo.
    subscribed_ = PoseAccess::Subscribe(OnCatchPoseEvent::EventId(), Handler(this));
    PoseAccess::Init(false);
}

void PointValueManager::OnDestroy() {
    // The handler is bound to this object, so it has to leave the bus before the object goes.
    if (subscribed_) PoseAccess::Unsubscribe(OnCatchPoseEvent::EventId(), Handler(this));
    subscribed_ = false;
}

// Draws before requesting, so a pose that arrived during the request would show on the next frame.
void PointValueManager::Update() {
    DrawHuman();
    CustomRowUpdate();
}

void PointValueManager::InitDrawLine() {
    auto* holder = engine::GameObject::Find("WebCamScreenShoot");
    webCamScreenShoot.Reset(holder);
    objects.clear();
    points.clear();
    lines.clear();
    if (!holder) {
        engine::Log::Error("no WebCamScreenShoot object for the avatar", "PointValueManager");
        return;
    }
    for (int i = 0; i < PointCount; ++i) {
        auto* point = PlayerPoint.empty() ? nullptr : engine::Templates::Instantiate(PlayerPoint, holder);
        // Stops rather than skips, since a gap would shift later objects off their keypoint index.
        // The lines below stop for the same reason.
        if (!point) break;
        objects.emplace_back(point);
        points[static_cast<Morvexa::PointsName>(i)] = engine::Weak<engine::GameObject>(point);
    }
    // Keeps the template's own scale as the base, so that DrawHuman can multiply it by pointSize
    // every frame without the sizes building up.
    if (!objects.empty() && objects[0].Get()) scaleNormal = objects[0]->transform()->localScale;
    for (size_t k = 0; k < Morvexa::Tools::DrawLinePoint().size(); ++k) {
        auto* object = lineRender.empty() ? nullptr : engine::Templates::Instantiate(lineRender, holder);
        auto* line = object ? object->GetComponent<Morvexa::LineRenderer>() : nullptr;
        if (!line) break;
        // World space is why the drawing code converts both ends with the holder's TransformPoint.
        line->useWorldSpace = true;
        line->set_positionCount(2);
        line->set_widthMultiplier(0.2f);
        lines.emplace_back(line);
    }
}

void PointValueManager::OnCatchPose(const void*, fw::GameEventArgs& e) {
    NormPoint(static_cast<OnCatchPoseEvent&>(e).PhotoSSI);
}

void PointValueManager::NormPoint(const Morvexa::PhotoSSIDataPtr& pose) {
    if (!pose) return;
    auto& kp = pose->keypoints;
    // The avatar needs keypoints 0..13 and a slot for the mid-hip.
    if (kp.size() < static_cast<size_t>(PointCount)) return;
    const auto& r = kp[8].Position;
    const auto& l = kp[11].Position;
    // Written into the pose object itself, replacing what slot 14 held, so whoever else reads this
    // pose object sees the mid-hip there.
    kp[14] = Morvexa::KeyPoint({(r.x + l.x) / 2, (r.y + l.y) / 2, (r.z + l.z) / 2}, 0);
    // The share of the way to move: with lerp 6, a frame of 1/60 s gives 0.1, and a frame of 0.2 s
    // gives 1.2, clamped to 1 so that nothing overshoots.
    float t = std::clamp(DeltaTime() * lerp, 0.0f, 1.0f);
    for (int i = 0; i < PointCount; ++i) {
        engine::Vec3 p = ToVec3(kp[static_cast<size_t>(i)].Position);
        // The keypoint's z is dropped, which keeps the figure flat at the offset's depth. For x
        // 0.7, centre 0.5, no offset and scale 10 this gives 2, which Flip turns into -2.
        engine::Vec3 target((p.x - centerPoint.x + offSet.x) * scale.x, (p.y - centerPoint.y + offSet.y) * scale.y,
                            offSet.z * scale.z);
        target = Flip(target);
        vec3s[static_cast<size_t>(i)] = target;
        engine::Vec3 current;
        if (static_cast<size_t>(i) < objects.size() && objects[static_cast<size_t>(i)].Get())
            current = objects[static_cast<size_t>(i)]->transform()->localPosition;
        vec3sLerp[static_cast<size_t>(i)] = engine::Vec3::Lerp(current, target, t);
    }
    engine::Vec3 centre;
    // Averages the head point, both hips and both knees. It runs after the loop, so it takes
    // effect with the next pose; the first pose is placed against whatever centerPoint held.
    for (int k : {1, 8, 11, 9, 12}) centre += ToVec3(kp[static_cast<size_t>(k)].Position);
    centerPoint = centre / 5.0f;
}

void PointValueManager::DrawHuman() {
    for (int i = 0; i < PointCount; ++i) {
        auto idx = static_cast<size_t>(i);
        auto* point = idx < objects.size() ? objects[idx].Get() : nullptr;
        if (point) point->transform()->localPosition = {vec3s[idx].x, vec3s[idx].y, vec3s[idx].z - 0.25f};
        // The return skips the lines too, so pointSize needs PointCount entries for them to be
        // drawn. With 10 sizes, points 0 to 10 move, 0 to 9 are sized, and no line is updated.
        if (idx >= pointSize.size()) return;  // no size for this point: nothing more this frame
        if (point) point->transform()->localScale = scaleNormal * pointSize[idx];
    }
    auto* holder = webCamScreenShoot.Get();
    const auto& pairs = Morvexa::Tools::DrawLinePoint();
    for (size_t k = 0; k < pairs.size() && k < lines.size(); ++k) {
        auto* line = lines[k].Get();
        if (!line) continue;
        auto [a, b] = pairs[k];
        engine::Vec3 from = vec3sLerp[static_cast<size_t>(a)], to = vec3sLerp[static_cast<size_t>(b)];
        if (holder) {
            from = holder->transform()->TransformPoint(from);
            to = holder->transform()->TransformPoint(to);
        }
        line->SetPosition(0, from);
        line->SetPosition(1, to);
        // Lines beyond the end of trunkSize keep the widths and caps they had.
        if (k < trunkSize.size()) {
            line->set_startWidth(trunkSize[k].x);
            line->set_endWidth(trunkSize[k].y);
            line->set_numCapVertices(static_cast<int>(trunkSize[k].z));
        }
    }
}

// From the initial 1, the first call counts down to 0 and the second requests and resets to 3;
// three calls count down again and the sixth requests.
void PointValueManager::CustomRowUpdate() {
    if (currentNumber <= 0) {
        currentNumber = IntervalNumber;
        auto* app = engine::App::Current();
        PoseAccess::GetPose(app ? static_cast<float>(app->time().realtimeSinceStartup) : 0.0f);
    } else {
        --currentNumber;
    }
}

// Puts the point objects on the eased positions that the lines use, without DrawHuman's z shift or
// sizes.
void PointValueManager::TrackHumanPoint() {
    for (size_t i = 0; i < objects.size() && i < vec3sLerp.size(); ++i)
        if (auto* point = objects[i].Get()) point->transform()->localPosition = vec3sLerp[i];
}

// Eases the point objects on every call instead of jumping: with t at 0.1, a gap of 1 shrinks to
// 0.9 and then 0.81. The lines still join the vec3sLerp positions, shifted by -0.25 in z, and keep
// their widths.
void PointValueManager::DrawLinePoint() {
    float t = std::clamp(DeltaTime() * lerp, 0.0f, 1.0f);
    for (size_t i = 0; i < objects.size() && i < vec3s.size(); ++i)
        if (auto* point = objects[i].Get())
            point->transform()->localPosition = engine::Vec3::Lerp(point->transform()->localPosition, vec3s[i], t);
    auto* holder = webCamScreenShoot.Get();
    const auto& pairs = Morvexa::Tools::DrawLinePoint();
    for (size_t k = 0; k < pairs.size() && k < lines.size(); ++k) {
        auto* line = lines[k].Get();
        if (!line) continue;
        auto [a, b] = pairs[k];
        engine::Vec3 near(0, 0, -0.25f);
        engine::Vec3 from = vec3sLerp[static_cast<size_t>(a)] + near, to = vec3sLerp[static_cast<size_t>(b)] + near;
        if (holder) {
            from = holder->transform()->TransformPoint(from);
            to = holder->transform()->TransformPoint(to);
        }
        line->SetPosition(0, from);
        line->SetPosition(1, to);
    }
}
