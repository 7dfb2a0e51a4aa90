/*
 * Imitates a recorder without making video: it logs each start and stop and, on a stop, writes an
 * invented clip path into the oldest results still queued.
 */
#include "pose/workout/Replay.h"
#include "pose/workout/ReplayRecorder.h"

#include <utility>

namespace Morvexa {

FakeReplayRecorder::FakeReplayRecorder(std::string pathPrefix) : prefix_(std::move(pathPrefix)) {}

void FakeReplayRecorder::StartRecording(ReplayResults& results) {
    if (recording_) {
        calls_.emplace_back("start-ignored");
        return;
    }
    recording_ = true;
    // Only the address is kept, so the results must outlive the matching stop.
    queue_.push_back(&results);
    calls_.emplace_back("start");
}

void FakeReplayRecorder::StopRecording() {
    if (!recording_) {
        calls_.emplace_back("stop-idle");
        return;
    }
    // Counted before the name is built, so the first clip ends in "1.mp4".
    ++clipsWritten_;
    if (!queue_.empty()) {
        ReplayResults* oldest = queue_.front();
        queue_.pop_front();
        oldest->RecordVideoPath = prefix_ + std::to_string(clipsWritten_) + ".mp4";
    }
    recording_ = false;
    calls_.emplace_back("stop");
}

}  // namespace Morvexa
