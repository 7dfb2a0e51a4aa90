/*
 * Answers pictures from prepared results instead of a model, so that code which uses a detector
 * can be driven through known cases. Queued results are used up in the order they were pushed, one
 * per Detect call, and the fallback answers once the queue is empty. The setters, Detect and the
 * readers may run on different threads, as one mutex guards all the shared state. The readers hand
 * out copies, so a caller keeps a stable snapshot while detection goes on.
 */
#include "platform/pose_detector/ScriptedPoseDetector.h"

namespace platform {

void ScriptedPoseDetector::Push(std::optional<NormalizedLandmarkList> landmarks) {
    PoseDetectorOutput output;
    output.landmarks = std::move(landmarks);
    PushOutput(std::move(output));
}

void ScriptedPoseDetector::PushOutput(PoseDetectorOutput output) {
    std::lock_guard lock(mutex_);
    script_.push_back(std::move(output));
}

void ScriptedPoseDetector::SetFallback(Handler handler) {
    std::lock_guard lock(mutex_);
    fallback_ = std::move(handler);
}

void ScriptedPoseDetector::SetInitializeError(std::string error) {
    std::lock_guard lock(mutex_);
    initializeError_ = std::move(error);
}

// The options are stored before the outcome is decided, so LastOptions shows them after a failed
// call too. A failure repeats on every call until SetInitializeError is given an empty string.
bool ScriptedPoseDetector::Initialize(const PoseDetectorOptions& options, std::string* error) {
    std::lock_guard lock(mutex_);
    options_ = options;
    if (initializeError_.empty()) return true;
    if (error) *error = initializeError_;
    return false;
}

PoseDetectorOutput ScriptedPoseDetector::Detect(const ImageFrame& frame) {
    PoseDetectorOutput out;
    Handler fallback;
    bool scripted = false;
    {
        std::lock_guard lock(mutex_);
        // Noted before an answer is chosen, so the picture is counted even if the fallback throws.
        frames_.push_back({frame.timestamp, frame.id, frame.width, frame.height, std::this_thread::get_id()});
        if (!script_.empty()) {
            // Swapping takes the result out without copying its landmark lists; the emptied entry
            // is then popped.
            std::swap(out, script_.front());
            script_.pop_front();
            scripted = true;
        } else {
            // The handler is copied under the lock and called after it is released. The mutex is
            // not recursive, so a handler that calls Push or FrameCount on this detector would
            // otherwise deadlock.
            fallback = fallback_;
        }
    }
    if (!scripted && fallback) out = fallback(frame);
    return out;
}

std::vector<ScriptedPoseDetector::Seen> ScriptedPoseDetector::Frames() const {
    std::lock_guard lock(mutex_);
    return frames_;
}

size_t ScriptedPoseDetector::FrameCount() const {
    std::lock_guard lock(mutex_);
    return frames_.size();
}

PoseDetectorOptions ScriptedPoseDetector::LastOptions() const {
    std::lock_guard lock(mutex_);
    return options_;
}

// Every point gets depth 0, and `presence` fills both the visibility and the presence field, so a
// low value gives a person whose points are all doubtful.
NormalizedLandmarkList ScriptedPoseDetector::StandingPose(float presence) {
    // x, y of each landmark of a person standing upright in the middle of the
    // picture; the person's left side is on the picture's right.
    static constexpr float kPoints[kPoseLandmarkCount][2] = {
        {0.50f, 0.15f},                                                  // 0 nose
        {0.52f, 0.13f}, {0.53f, 0.13f}, {0.54f, 0.13f},                  // 1-3 left eye
        {0.48f, 0.13f}, {0.47f, 0.13f}, {0.46f, 0.13f},                  // 4-6 right eye
        {0.56f, 0.14f}, {0.44f, 0.14f},                                  // 7-8 ears
        {0.52f, 0.17f}, {0.48f, 0.17f},                                  // 9-10 mouth
        {0.58f, 0.25f}, {0.42f, 0.25f},                                  // 11-12 shoulders
        {0.61f, 0.37f}, {0.39f, 0.37f},                                  // 13-14 elbows
        {0.62f, 0.48f}, {0.38f, 0.48f},                                  // 15-16 wrists
        {0.63f, 0.50f}, {0.37f, 0.50f},                                  // 17-18 pinkies
        {0.62f, 0.51f}, {0.38f, 0.51f},                                  // 19-20 index fingers
        {0.61f, 0.50f}, {0.39f, 0.50f},                                  // 21-22 thumbs
        {0.55f, 0.52f}, {0.45f, 0.52f},                                  // 23-24 hips
        {0.56f, 0.70f}, {0.44f, 0.70f},                                  // 25-26 knees
        {0.56f, 0.88f}, {0.44f, 0.88f},                                  // 27-28 ankles
        {0.55f, 0.90f}, {0.45f, 0.90f},                                  // 29-30 heels
        {0.58f, 0.92f}, {0.42f, 0.92f},                                  // 31-32 foot tips
    };
    NormalizedLandmarkList out(kPoseLandmarkCount);
    for (int i = 0; i < kPoseLandmarkCount; ++i)
        out[static_cast<size_t>(i)] = {kPoints[i][0], kPoints[i][1], 0, presence, presence};
    return out;
}

}  // namespace platform
