#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pose/core/CatchEngine.h"
#include "pose/core/DetectRedis.h"
#include "pose/core/EngineUtils.h"
#include "pose/core/KeyPoint.h"
#include "pose/core/PoseFixtures.h"
#include "pose/core/SSIModel.h"

namespace Morvexa::test {

// Keypoint indices of the fixture skeleton that the workout tests move.
inline constexpr int kLeftShoulder = 5, kLeftElbow = 6, kLeftWrist = 7, kRightWrist = 4;

// The fixture coach frame with the whole left arm lowered by `leftArmDropPx`
// pixels (bone angles unchanged, bone travel grows) and the right wrist
// lowered by `rightWristDropPx` (the right forearm's angle changes).
inline SSIModel CoachFrame(float leftArmDropPx = 0, float rightWristDropPx = 0) {
    SSIModel frame;
    frame.keypoints = CoachTrackPoints();
    for (int i : {kLeftShoulder, kLeftElbow, kLeftWrist}) frame.keypoints[static_cast<std::size_t>(i)][1] += leftArmDropPx;
    frame.keypoints[kRightWrist][1] += rightWristDropPx;
    frame.gravity = {320, 240};
    return frame;
}

// The user's keypoints: the coach frame as the camera sees it (normalised).
inline std::vector<KeyPoint> UserPoints(float leftArmDropPx = 0, float rightWristDropPx = 0) {
    return EngineUtils::CvtVideoPoints2PhotoPoints(CoachFrame(leftArmDropPx, rightWristDropPx).keypoints);
}

// A captured pose keyed as a pose request keys it (floored to 100 ms).
inline PhotoSSIDataPtr PoseAt(float seconds, std::vector<KeyPoint> points = UserPoints()) {
    return CatchEngine::GetPhotoSSI(std::move(points), EngineUtils::CvtTime2StringFloor(seconds));
}

inline std::string Key(float seconds) { return EngineUtils::CvtTime2StringNormalize(seconds); }

// Builds a one-block scoring model.
struct ModelBuilder {
    std::shared_ptr<DetectRedis> model = std::make_shared<DetectRedis>();

    ModelBuilder() { model->detectBlockRediss.emplace_back(); }
    DetectBlockRedis& block() { return model->detectBlockRediss.back(); }

    ModelBuilder& Feedback(float start, float end) {
        VideoFeedbackUnitRedis unit;
        unit.unitId = static_cast<int>(block().feedbacks.size()) + 1;
        unit.startTime = start;
        unit.endTime = end;
        block().feedbacks.push_back(unit);
        return *this;
    }
    // A replay unit with coach frames at every 100 ms key from `firstFrame`
    // to `lastFrame` (inclusive), less those in `missing`.
    ModelBuilder& Replay(float start, float end, float firstFrame, float lastFrame, std::vector<float> missing = {},
                         float leftArmStepPx = 0) {
        VideoReplayUnitRedis unit;
        unit.unitId = static_cast<int>(block().replays.size()) + 11;
        unit.startTime = start;
        unit.endTime = end;
        const int first = static_cast<int>(firstFrame * 10 + 0.5f);
        const int last = static_cast<int>(lastFrame * 10 + 0.5f);
        for (int tenth = first; tenth <= last; ++tenth) {
            bool skip = false;
            for (float m : missing) skip = skip || static_cast<int>(m * 10 + 0.5f) == tenth;
            if (skip) continue;
            unit.ssiModel.emplace(Key(static_cast<float>(tenth) / 10.0f),
                                  CoachFrame(leftArmStepPx * static_cast<float>(tenth - first)));
        }
        block().replays.push_back(std::move(unit));
        return *this;
    }
    std::shared_ptr<const DetectRedis> Build() const { return model; }
};

}  // namespace Morvexa::test
