#pragma once

#include <deque>
#include <string>
#include <vector>

namespace Morvexa {

class ReplayResults;

// What the replay scorer needs of the clip recorder. StartRecording starts a
// clip unless one is being written, and queues `results`; a start asked while
// recording is dropped together with its results. StopRecording does nothing
// when idle; otherwise it finishes the clip, waits for the file and writes its
// path into RecordVideoPath of the oldest queued results before it returns.
// Main thread only.
class IReplayRecorder {
public:
    virtual ~IReplayRecorder() = default;
    virtual void StartRecording(ReplayResults& results) = 0;
    virtual void StopRecording() = 0;
};

// A recorder that keeps the contract without writing files: clip n gets the
// path "<prefix><n>.mp4". It notes every call for tests.
class FakeReplayRecorder : public IReplayRecorder {
public:
    explicit FakeReplayRecorder(std::string pathPrefix = "replay_clip_");

    void StartRecording(ReplayResults& results) override;
    void StopRecording() override;

    bool recording() const { return recording_; }
    std::size_t queued() const { return queue_.size(); }
    int clipsWritten() const { return clipsWritten_; }
    // "start", "start-ignored", "stop", "stop-idle", in call order.
    const std::vector<std::string>& calls() const { return calls_; }

private:
    std::string prefix_;
    bool recording_ = false;
    std::deque<ReplayResults*> queue_;
    int clipsWritten_ = 0;
    std::vector<std::string> calls_;
};

}  // namespace Morvexa
