/*
 * Turns the coach's routine into two sets of test data: a scoring model for the engine and a
 * landmark track of an imitating user. Both start from CoachRoutine::At, pass through
 * BuildSkeleton and end in ToLandmarks. The scoring side then runs the engine's own helpers over
 * the landmarks, so the stored keypoints and angles come from the engine's code, while the user
 * side alters the pose first and the landmarks afterwards. No state is kept between calls.
 */
#include "CourseModel.h"

#include <cmath>
#include <random>

#include "pose/core/EngineUtils.h"

namespace samplecourse {
namespace {

float Round1(double v) { return static_cast<float>(std::round(v * 10) / 10); }
float Round2(double v) { return static_cast<float>(std::round(v * 100) / 100); }

// The braces fill Morvexa::Landmark by position, so the order x, y, z, visibility, presence must
// match that type's declaration.
std::vector<Morvexa::Landmark> ToCore(const platform::NormalizedLandmarkList& list) {
    std::vector<Morvexa::Landmark> out;
    for (const auto& p : list) out.push_back({p.x, p.y, p.z, p.visibility, p.presence});
    return out;
}

// Keypoints and centre of gravity start as fractions of the picture and are scaled to pixels here.
// An x of 0.3333 becomes 213.312 and is stored as 213.3.
Morvexa::SSIModel CoachFrame(const platform::NormalizedLandmarkList& landmarks) {
    Morvexa::SSIModel frame;
    const auto keypoints = Morvexa::EngineUtils::CvtNativePointToMarkPoints(ToCore(landmarks), false, false);
    double gx = 0, gy = 0;
    // Taken from the unrounded keypoints, so rounding happens once, when the result is stored.
    const auto gravity = Morvexa::EngineUtils::GetGravityPosition(keypoints);
    gx = gravity.x * kWidth;
    gy = gravity.y * kHeight;
    for (const auto& k : keypoints)
        frame.keypoints.push_back({Round1(k.Position.x * kWidth), Round1(k.Position.y * kHeight), Round2(k.Reliability)});
    frame.gravity = {Round1(gx), Round1(gy)};
    // Angles as the engine computes them from the stored points; bone
    // positions in the frame's pixels, like the points.
    std::vector<Morvexa::TrackAngle> angles;
    for (const auto& bone : Morvexa::EngineUtils::GetBonesAngle(std::span<const Morvexa::TrackPoint>(frame.keypoints)))
        angles.push_back({bone.Angle, Round2(bone.Reliability), Round1(bone.BonePosition.x * kWidth),
                          Round1(bone.BonePosition.y * kHeight)});
    frame.angle = std::move(angles);
    return frame;
}

// Per-bone weights of a move: the bones that move count most.
std::vector<float> Ratio(size_t move) {
    // Bone order: head, body, left upper arm, left forearm, right upper arm,
    // right forearm, left thigh, right thigh, left shin, right shin.
    switch (move) {
        // The ten weights of each row add up to 1. Here the four arm bones hold 0.8 of it.
        case 0: return {0.05f, 0.05f, 0.2f, 0.2f, 0.2f, 0.2f, 0.025f, 0.025f, 0.025f, 0.025f};
        // Body and right arm together hold 0.7.
        case 1: return {0.05f, 0.25f, 0.1f, 0.05f, 0.25f, 0.2f, 0.025f, 0.025f, 0.025f, 0.025f};
        // The four leg bones hold 0.65.
        case 2: return {0.05f, 0.1f, 0.05f, 0.05f, 0.05f, 0.05f, 0.2f, 0.2f, 0.125f, 0.125f};
        // The left leg holds 0.5. Any move index above 2 also lands here, so a further move gets
        // these weights until it has its own case.
        default: return {0.05f, 0.1f, 0.075f, 0.05f, 0.075f, 0.05f, 0.3f, 0.05f, 0.2f, 0.05f};
    }
}

// Break point times, replay times and the keys of the replay frames all go through this one
// conversion, which keeps their format the same.
std::string Key(double seconds) { return Morvexa::EngineUtils::CvtTime2String(static_cast<float>(seconds)); }

}  // namespace

platform::NormalizedLandmarkList CoachLandmarks(const CoachRoutine& routine, double seconds) {
    return ToLandmarks(BuildSkeleton(routine.At(seconds)), kWidth, kHeight, 0.99f);
}

Morvexa::DetectRedis BuildScoringModel(const CoachRoutine& routine) {
    Morvexa::DetectRedis model;
    model.rateAngle = 70;
    model.rateWeight = 30;
    model.intensityRate = 4.5f;  // kilocalories for the whole video
    // One counter numbers feedback and replay units across all blocks. With two-second moves the
    // first block takes 1 and 2 for feedback and 3 for its replay, and the next block starts at 4.
    int unitId = 1;
    const auto& moves = routine.Moves();
    for (size_t m = 0; m < moves.size(); ++m) {
        const Move& move = moves[m];
        Morvexa::DetectBlockRedis block;
        block.sortNo = static_cast<int>(m) + 1;
        block.blockId = 9001 + static_cast<std::int64_t>(m);
        block.blockMode = 1;
        block.errMsg = "";
        block.breakPoint.startTime = Key(move.start);
        block.breakPoint.endTime = Key(move.end);
        block.breakPoint.interval = 100;
        block.breakPoint.index = static_cast<int>(m);
        // Milliseconds, rounded because a difference of doubles can fall just below the whole
        // number and would otherwise be cut to one less.
        block.breakPoint.duration = static_cast<std::int64_t>(std::lround((move.end - move.start) * 1000));
        block.breakPoint.replayInterval = 100;
        block.breakPoint.replayDuration = block.breakPoint.duration;

        // The small tolerance stops a sliver of a unit when s lands a hair before the end. A move
        // of 2.5 s would give units of 1, 1 and 0.5 s, the last one clipped by the min below.
        for (double s = move.start; s < move.end - 1e-9; s += 1.0) {
            Morvexa::VideoFeedbackUnitRedis unit;
            unit.unitId = unitId++;
            unit.startTime = static_cast<float>(s);
            unit.endTime = static_cast<float>(std::min(s + 1.0, move.end));
            unit.bodyReliabilityTotalScore = "0.6";
            unit.bodyAngleTotalScore = "0.6";
            unit.ratio = Ratio(m);
            unit.sortNo = std::to_string(unit.unitId);
            block.feedbacks.push_back(std::move(unit));
        }

        Morvexa::VideoReplayUnitRedis replay;
        replay.unitId = unitId++;
        replay.blockId = std::to_string(block.blockId);
        replay.startTime = static_cast<float>(move.start);
        replay.endTime = static_cast<float>(move.end - 0.01);
        replay.transStartTime = Key(move.start);
        // Names the last sampled frame, a tenth of a second before the end, and so agrees with the
        // loop that fills ssiModel.
        replay.transEndTime = Key(move.end - 0.1);
        replay.bodyReliabilityTotalScore = "0.6";
        replay.bodyAngleTotalScore = "0.6";
        replay.ratio = Ratio(m);
        replay.ssiFileId = "sample-" + std::to_string(replay.unitId);
        replay.quality = "1";
        replay.isValid = "1";
        replay.sortNo = std::to_string(m + 1);
        for (int step = 0;; ++step) {
            // Multiplying the step avoids the drift of adding 0.1 repeatedly. A move from 0 to 2 s
            // gives 20 frames, 0.0 to 1.9; the 1e-6 keeps the last from being lost to rounding.
            const double t = move.start + step * 0.1;
            if (t > move.end - 0.1 + 1e-6) break;
            replay.ssiModel.emplace(Key(t), CoachFrame(CoachLandmarks(routine, t)));
        }
        block.replays.push_back(std::move(replay));
        model.detectBlockRediss.push_back(std::move(block));
    }
    return model;
}

platform::LandmarkTrack BuildUserTrack(const CoachRoutine& routine) {
    platform::LandmarkTrack track;
    track.frameRate = kFrameRate;
    track.width = kWidth;
    track.height = kHeight;
    // The fixed seed makes repeated runs of the same build give the same track.
    std::mt19937 random(20240917);
    // The spread is in fractions of the picture: 0.0025 is 1.6 pixels across and 1.2 pixels down.
    std::normal_distribution<double> jitter(0.0, 0.0025);
    BodyMeasures build;
    build.scale = 0.82;  // a little smaller than the coach
    const int frames = static_cast<int>(std::lround(routine.Duration() * kFrameRate));
    // Both ends are included, so 8 s at 30 frames a second would give 241 frames.
    for (int i = 0; i <= frames; ++i) {
        const double t = static_cast<double>(i) / kFrameRate;
        platform::LandmarkTrack::Frame frame;
        frame.time = t;
        // Frames 0 to 5 skip this block but are still stored with their time, so a frame's index
        // always equals its time multiplied by the frame rate.
        if (t >= 0.2) {
            // A user a tenth of a second behind, reaching a little less far.
            PoseParams pose = routine.At(std::max(0.0, t - 0.1));
            const PoseParams stand;
            // Keeps 92 percent of the distance from rest: an arm raise of 2.0 with rest 0.25
            // becomes 1.86.
            auto soften = [](double value, double rest) { return rest + (value - rest) * 0.92; };
            for (SideParams* side : {&pose.left, &pose.right}) {
                side->armRaise = soften(side->armRaise, SideParams{}.armRaise);
                side->thighFlex = soften(side->thighFlex, 0);
            }
            pose.lean = soften(pose.lean, stand.lean);
            pose.hipX += 14;
            // Vertical hip travel is cut to 90 percent and the whole figure sits 8 pixels lower: a
            // coach's hip at 302 becomes 282 + 18 + 8 = 308.
            pose.hipY = stand.hipY + (pose.hipY - stand.hipY) * 0.9 + 8;
            auto seen = ToLandmarks(BuildSkeleton(pose, build), kWidth, kHeight, 0.97f);
            for (auto& p : seen) {
                p.x = static_cast<float>(p.x + jitter(random));
                p.y = static_cast<float>(p.y + jitter(random));
            }
            // The camera faces the user, who copies the coach like a mirror.
            frame.landmarks = MirrorLandmarks(seen);
        }
        track.frames.push_back(std::move(frame));
    }
    return track;
}

}  // namespace samplecourse
