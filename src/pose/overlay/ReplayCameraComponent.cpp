/*
 * Prepares and draws one pair of poses at a time, coach and user, for the replay view. StartReplay
 * sets the camera texture and activates the object, and StopReplay deactivates it; the skeletons
 * change only through DrawBones. There the two plain drawers get the lists first, NomrialPose then
 * rewrites the user's list, and the two Ps drawers get the result.
 */
#include "pose/overlay/ReplayCameraComponent.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "pose/capture/ImageSource.h"
#include "pose/capture/PoseControlComponent.h"
#include "shell/GameEntry.h"

using Morvexa::KeyPoint;
using Morvexa::Vector3;

namespace {

Vector3 Mid(const Vector3& a, const Vector3& b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2}; }

float Distance(const Vector3& a, const Vector3& b) {
    float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The torso needs keypoints 1, 8 and 11.
bool HasTorso(const std::vector<KeyPoint>& points) { return points.size() > 11; }

// Reads up to index 11 without a check, so callers test HasTorso first.
float TorsoLength(const std::vector<KeyPoint>& points) {
    return Distance(points[1].Position, Mid(points[8].Position, points[11].Position));
}

}  // namespace

void ReplayCameraComponent::Awake() {
    fw::FrameworkComponent::Awake();
    // Nothing films the view outside a clip: it would otherwise sit over
    // the pages from the moment the scene starts.
    gameObject()->SetActive(false);
}

void ReplayCameraComponent::StartReplay() {
    auto* pose = GameEntry::PoseControl.Get();
    if (!pose) pose = fw::Registry::Get<Morvexa::PoseControlComponent>();
    if (auto* img = _cameraImg.Get()) {
        // Without a capture component or source the image keeps the texture it had, and the view
        // is shown all the same.
        auto* source = pose ? pose->camScreenController() : nullptr;
        if (source) img->set_texture(source->GetWebCamTexture());
    }
    gameObject()->SetActive(true);
}

void ReplayCameraComponent::StopReplay() { gameObject()->SetActive(false); }

void ReplayCameraComponent::DrawBones(const std::vector<KeyPoint>* videoKeyPoint, std::vector<KeyPoint>* cameraKeyPoint) {
    if (auto* draw = CameraDraw.Get()) {
        draw->gameObject()->SetActive(cameraKeyPoint != nullptr);
        draw->Draw(cameraKeyPoint);
    }
    if (auto* draw = VideoDraw.Get()) draw->Draw(videoKeyPoint, false, true);
    // Has to stay between the two groups of drawers: moved up, it would hand CameraDraw the
    // refitted points as well.
    NomrialPose(videoKeyPoint, cameraKeyPoint);
    if (auto* draw = PsVideoDraw.Get()) draw->Draw(videoKeyPoint, false, true);
    if (auto* draw = PsCameraDraw.Get()) draw->Draw(cameraKeyPoint);
}

bool ReplayCameraComponent::NomrialPose(const std::vector<KeyPoint>* videoKeyPoint, std::vector<KeyPoint>* cameraKeyPoint) {
    if (!videoKeyPoint || !cameraKeyPoint || videoKeyPoint->size() <= 2 || cameraKeyPoint->size() <= 2) return false;
    const auto& video = *videoKeyPoint;
    auto& camera = *cameraKeyPoint;
    if (!HasTorso(video) || !HasTorso(camera)) return false;
    float lv = TorsoLength(video);
    float lc = TorsoLength(camera);
    // A zero lc gives infinity or NaN in float, which the test below rejects before any point is
    // touched.
    float ratio = lv / lc;
    // No user torso (a zero pose, or all points on one spot) has no scale to
    // fit; dividing by it would fill the points with infinities.
    if (!(lc > 0) || !std::isfinite(ratio)) return false;
    for (auto& p : camera) p.Position = {p.Position.x * ratio, p.Position.y * ratio, p.Position.z * ratio};
    Vector3 mv = Mid(video[8].Position, video[11].Position);
    // Measured after the scaling, which works from the origin and so moves the hips too: a mid-hip
    // at x 0.4 with ratio 1.5 is now at 0.6.
    Vector3 mc = Mid(camera[8].Position, camera[11].Position);
    for (auto& p : camera) {
        // With the coach's mid-hip at x 0.3 and the user's at 0.6, every x shifts by 0.7 - 0.6 =
        // 0.1; the hips land on 0.7, the mirror of 0.3.
        p.Position = {(1 - mv.x) - mc.x + p.Position.x, mv.y - mc.y + p.Position.y, mv.z - mc.z + p.Position.z};
    }
    return true;
}

void ReplayCameraComponent::NomrialPoseOLD(const std::vector<KeyPoint>* videoKeyPoint,
                                           std::vector<KeyPoint>* cameraKeyPoint) {
    if (!videoKeyPoint || !cameraKeyPoint || videoKeyPoint->size() < 2 || cameraKeyPoint->size() < 2) return;
    Vector3 v = (*videoKeyPoint)[1].Position;
    // A copy, because the loop also moves point 1; a reference would change the shift for the
    // points after it.
    Vector3 c = (*cameraKeyPoint)[1].Position;
    for (auto& p : *cameraKeyPoint) p.Position = {p.Position.x + v.x - c.x, p.Position.y + v.y - c.y, p.Position.z + v.z - c.z};
}
