#pragma once

#include <deque>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/audio/AudioListener.h"
#include "engine/camera/VideoEncoderWorker.h"
#include "engine/core/Camera.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "pose/workout/ReplayRecorder.h"

// Records one MP4 clip per replay unit: the replay camera's picture (the
// replay view drawn into its target texture) at 30 frames a second and the
// sound the main listener hears, both on a pausable real-time clock that
// starts at 0 with every clip. The clip is encoded while it is recorded;
// StopRecording waits for the file and writes its path into the oldest
// queued result. A clip whose writing failed gets no path, and its partial
// file is removed. Clips go to a folder of the data folder under names of
// their own; clips an earlier run left there are removed when the first
// recorder of a run wakes. Main thread only.
class ReplayRecordVideo : public engine::Component, public Morvexa::IReplayRecorder {
public:
    static constexpr int kFrameRate = 30;
    static constexpr std::int64_t kVideoBitRate = 10'000'000;
    static constexpr double kKeyFrameInterval = 2;
    static constexpr std::int64_t kAudioBitRate = 64'000;

    int videoWidth = 1280;
    int videoHeight = 720;
    engine::Weak<engine::AudioListener> _AudioListener;
    engine::Weak<engine::Camera> _camera;
    // Where clips are written; empty: ClipFolder().
    std::filesystem::path folder;

    // <data folder>/ReplayClips
    static std::filesystem::path ClipFolder();

    void StartRecording(Morvexa::ReplayResults& replayResults) override;
    void StopRecording() override;
    // Both do nothing while no clip is written (and ResumeRecord while the
    // clip is not paused).
    void PuaseRecord();
    void ResumeRecord();
    // Finishes a clip being written as StopRecording does.
    void StopIfRecording() { StopRecording(); }

    bool recording() const { return _recording; }
    bool paused() const { return clock_ && clock_->paused; }
    std::size_t queued() const { return _replayResults.size(); }
    // Pictures of the clip waiting for the encoder.
    std::size_t pendingFrames() const { return recorder_ ? recorder_->QueuedFrames() : 0; }
    // The clip being written (empty between clips).
    const std::filesystem::path& currentFile() const { return file_; }

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    // Seconds of recording: real time that moves only while not paused.
    struct Clock {
        double started = 0;
        double accumulated = 0;
        bool paused = false;
        double Now(double realtime) const { return paused ? accumulated : accumulated + (realtime - started); }
    };
    struct AudioSink;

    void AttachInputs();
    void DisposeInputs();
    void ResolveSources();
    double RealTime() const;

    bool _recording = false;
    std::deque<Morvexa::ReplayResults*> _replayResults;
    std::unique_ptr<engine::VideoEncoderWorker> recorder_;
    std::unique_ptr<Clock> clock_;
    bool cameraInput_ = false;
    std::int64_t nextFrame_ = 0;
    std::uint64_t seenRevision_ = 0;  // the target's picture last taken (or when the input started)
    std::shared_ptr<AudioSink> audioInput_;
    std::filesystem::path file_;
    bool openFailed_ = false;
};
