#include "training/replay/ReplayRecordVideo.h"

#include <chrono>
#include <cmath>
#include <mutex>
#include <system_error>

#include "engine/audio/AudioOutput.h"
#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/io/DataFolder.h"
#include "engine/media/Texture.h"
#include "engine/render/CameraTargets.h"
#include "pose/overlay/ReplayCameraComponent.h"
#include "pose/workout/Replay.h"
#include "shell/GameEntry.h"

namespace fs = std::filesystem;

namespace {
constexpr const char* kChannel = "replay";

// Clips of an earlier run: whoever needed them (the results pages, the
// gallery copy) is done with them.
void RemoveLeftovers(const fs::path& dir) {
    static bool done = false;
    if (done) return;
    done = true;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec))
        if (entry.path().extension() == ".mp4") fs::remove(entry.path(), ec);
}

fs::path UniqueClip(const fs::path& dir) {
    static std::uint64_t serial = 0;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    return dir / ("replay_" + std::to_string(ms) + "_" + std::to_string(++serial) + ".mp4");
}
}  // namespace

// The listener's tap writes through this; disposing it under the lock means
// no block reaches the recorder after the input is gone.
struct ReplayRecordVideo::AudioSink {
    std::mutex mutex;
    engine::VideoEncoderWorker* recorder = nullptr;
    engine::AudioFormat format;
    engine::AudioMixer::TapId tap = 0;
    engine::Weak<engine::AudioListener> listener;
};

fs::path ReplayRecordVideo::ClipFolder() { return engine::DataFolder::File("ReplayClips"); }

void ReplayRecordVideo::Awake() {
    RemoveLeftovers(ClipFolder());
    ResolveSources();
    if (auto* app = engine::App::Current()) engine::CameraTargets::Install(*app);
}

void ReplayRecordVideo::Start() {
    // The replay view shows only while a clip is written.
    if (!_recording)
        if (auto* view = GameEntry::ReplayCamera.Get()) view->StopReplay();
}

void ReplayRecordVideo::ResolveSources() {
    if (!_camera.Get())
        if (auto* view = GameEntry::ReplayCamera.Get()) _camera = view->GetCamera();
    if (!_AudioListener.Get()) _AudioListener = engine::AudioListener::main();
}

double ReplayRecordVideo::RealTime() const {
    auto* app = engine::App::Current();
    return app ? app->time().realtimeSinceStartup : 0;
}

void ReplayRecordVideo::StartRecording(Morvexa::ReplayResults& replayResults) {
    if (_recording) return;  // the unit's results never get a clip
    _recording = true;
    if (auto* view = GameEntry::ReplayCamera.Get()) view->StartReplay();
    _replayResults.push_back(&replayResults);
    ResolveSources();

    clock_ = std::make_unique<Clock>();
    clock_->started = RealTime();
    nextFrame_ = 0;
    engine::VideoFileWriter::Options options;
    options.width = videoWidth;
    options.height = videoHeight;
    options.frameRate = kFrameRate;
    options.bitRate = kVideoBitRate;
    options.keyFrameInterval = kKeyFrameInterval;
    // Live encoding: speed over size.
    options.preset = "veryfast";
    // No look-ahead: the stop at a unit's end then waits only for the
    // pictures already queued, not for a held-back batch as well.
    options.tune = "zerolatency";
    options.audioChannels = static_cast<int>(engine::Audio::speakerMode());
    options.audioSampleRate = engine::Audio::outputSampleRate();
    options.audioBitRate = kAudioBitRate;
    const fs::path dir = folder.empty() ? ClipFolder() : folder;
    std::error_code ec;
    fs::create_directories(dir, ec);
    file_ = UniqueClip(dir);
    recorder_ = std::make_unique<engine::VideoEncoderWorker>();
    std::string error;
    openFailed_ = !recorder_->Open(file_, options, &error);
    if (openFailed_) engine::Log::Warning("cannot record the replay clip " + file_.string() + ": " + error, kChannel);
    if (auto* camera = _camera.Get()) {
        auto& target = camera->targetTexture;
        if (!target || target->Width() != videoWidth || target->Height() != videoHeight)
            target = std::make_shared<engine::Texture>(videoWidth, videoHeight, "replay camera");
        // Drawn only for the pictures the clip takes (30 a second, not every frame).
        camera->renderOnRequest = true;
    }
    AttachInputs();
}

void ReplayRecordVideo::AttachInputs() {
    cameraInput_ = true;
    auto* camera = _camera.Get();
    seenRevision_ = camera && camera->targetTexture ? camera->targetTexture->Revision() : 0;
    if (camera) camera->renderRequested = true;  // the input's first picture
    auto* listener = _AudioListener.Get();
    if (!listener || !recorder_ || !recorder_->IsOpen()) return;
    auto sink = std::make_shared<AudioSink>();
    sink->recorder = recorder_.get();
    sink->format = engine::Audio::mixer().format();
    sink->listener = listener;
    sink->tap = listener->AddTap([sink](std::span<const float> samples, const engine::AudioFormat& format) {
        std::lock_guard lock(sink->mutex);
        if (sink->recorder && format == sink->format) sink->recorder->PushAudio(samples.data(), samples.size());
    });
    audioInput_ = std::move(sink);
}

void ReplayRecordVideo::DisposeInputs() {
    cameraInput_ = false;
    if (!audioInput_) return;
    {
        std::lock_guard lock(audioInput_->mutex);
        audioInput_->recorder = nullptr;
    }
    if (auto* listener = audioInput_->listener.Get()) listener->RemoveTap(audioInput_->tap);
    audioInput_.reset();
}

void ReplayRecordVideo::Update() {
    if (!cameraInput_ || !clock_ || !recorder_ || !recorder_->IsOpen()) return;
    auto* camera = _camera.Get();
    const auto& target = camera ? camera->targetTexture : nullptr;
    if (!target || target->Width() != videoWidth || target->Height() != videoHeight) return;
    const double now = clock_->Now(RealTime());
    // The target is drawn at the end of a frame: a picture is fresh when the
    // target was drawn since the input started or since the last picture
    // was taken.
    bool fresh = target->Revision() != seenRevision_;
    const auto slot = static_cast<std::int64_t>(std::floor(now * kFrameRate + 1e-6));
    if (fresh && slot >= nextFrame_) {
        // The picture changes hands instead of being copied: the target is
        // drawn over whole before it is read again.
        auto picture = recorder_->SpareBuffer(target->Pixels().size());
        std::swap(picture, target->MutablePixels());
        recorder_->PushFrame(std::move(picture), static_cast<double>(slot) / kFrameRate);
        nextFrame_ = slot + 1;
        seenRevision_ = target->Revision();
        fresh = false;
    }
    // Without a fresh picture, ask for one at the end of this frame when the
    // next frame reaches the next slot (judged by this frame's length).
    auto* app = engine::App::Current();
    const double step = app ? app->time().unscaledDeltaTime : 0;
    if (!fresh && now + step * 1.01 + 1e-6 >= static_cast<double>(nextFrame_) / kFrameRate)
        camera->renderRequested = true;
}

void ReplayRecordVideo::PuaseRecord() {
    if (!_recording || !clock_ || clock_->paused) return;
    DisposeInputs();
    clock_->accumulated = clock_->Now(RealTime());
    clock_->paused = true;
}

void ReplayRecordVideo::ResumeRecord() {
    if (!_recording || !clock_ || !clock_->paused) return;
    clock_->started = RealTime();
    clock_->paused = false;
    AttachInputs();
}

void ReplayRecordVideo::StopRecording() {
    if (!_recording) return;
    if (auto* view = GameEntry::ReplayCamera.Get()) view->StopReplay();
    DisposeInputs();
    std::string error = "the file could not be opened";
    bool ok = false;
    if (recorder_ && recorder_->IsOpen()) {
        ok = recorder_->Finish(&error);
        // A clip without a single picture cannot be played: no clip.
        if (ok && recorder_->FramesWritten() == 0) {
            ok = false;
            error = "no picture was recorded";
        }
    }
    if (!ok) {
        std::error_code ec;
        fs::remove(file_, ec);
        engine::Log::Warning("replay clip " + file_.filename().string() + " dropped: " + error, kChannel);
    }
    if (!_replayResults.empty()) {
        Morvexa::ReplayResults* results = _replayResults.front();
        _replayResults.pop_front();
        results->RecordVideoPath = ok ? file_.string() : std::string();
    }
    recorder_.reset();
    clock_.reset();
    file_.clear();
    nextFrame_ = 0;
    openFailed_ = false;
    _recording = false;
}

void ReplayRecordVideo::OnDestroy() {
    if (!_recording) return;
    // The results waiting for this clip may be gone already: leave them.
    DisposeInputs();
    if (recorder_) recorder_->Abort();
    std::error_code ec;
    if (!file_.empty()) fs::remove(file_, ec);
    recorder_.reset();
    clock_.reset();
    _replayResults.clear();
    _recording = false;
}
