/*
 * Runs the whole capture path against synthetic cameras and a scripted detector, and keeps what
 * comes out. A test calls SetUpCapture, then StartCamera, asks for poses and steps frames; each
 * pose event lands in answers. The detector's fallback passes through a gate shared between the
 * test and the detector's thread, so a test can hold a picture back. TearDown opens that gate
 * first, because a thread blocked in it waits without a time limit.
 */
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/camera/WebCamDevice.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Templates.h"
#include "platform/pose_detector/ScriptedPoseDetector.h"
#include "pose/capture/PoseControlComponent.h"
#include "pose/capture/PoseTrackingSolution.h"
#include "pose/capture/PoseTrackingTemplate.h"
#include "pose/capture/WebCamSource.h"
#include "shell/OnCatchPoseEvent.h"
#include "support/HeadlessApp.h"

namespace capture_test {

// One OnCatchPoseEvent as a page saw it.
struct Answer {
    std::string stamp;
    // Null when the answer carried no usable pose, while landmarkCount can still say how many
    // landmarks came.
    Morvexa::PhotoSSIDataPtr pose;
    std::optional<size_t> landmarkCount;
    std::optional<Morvexa::LandmarkList> landmarks;
    const void* sender = nullptr;
    std::thread::id thread;
};

// Lets a test hold the detector on a picture until it says so.
class DetectorGate {
public:
    void Close() {
        std::lock_guard lock(mutex_);
        open_ = false;
    }
    void Open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    // Counts itself as waiting before it blocks, which is what WaitForWaiter looks for. With the
    // gate open the wait returns without releasing the lock, so the raised count is never visible
    // to another thread.
    void Pass() {
        std::unique_lock lock(mutex_);
        ++waiting_;
        // One condition variable serves both directions, so notify_all is needed: a single wake-up
        // could go to the wrong waiter.
        changed_.notify_all();
        changed_.wait(lock, [&] { return open_; });
        --waiting_;
    }
    bool WaitForWaiter() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return waiting_ > 0; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = true;
    int waiting_ = 0;
};

// The framework, a camera list of synthetic devices, the pose tracking
// template with a scripted detector, and a PoseControlComponent.
class CaptureTest : public ::testing::Test {
protected:
    void SetUpCapture(Morvexa::RunningMode mode = Morvexa::RunningMode::Async,
                      std::vector<engine::CameraResolution> modes = {{1280, 720, 30}, {640, 480, 30}, {640, 360, 30}}) {
        engine::WebCamDevices::Reset();
        engine::WebCamDevices::SetSystemDevicesEnabled(false);
        // The back camera goes in first, so a source that ends up on the front one chose by facing
        // and not by order.
        engine::WebCamDevices::Add(engine::WebCamDevices::Synthetic("Back camera", false, modes));
        engine::WebCamDevices::Add(engine::WebCamDevices::Synthetic("Front camera", true, modes));
        Morvexa::WebCamSource::ResetPermission();
        engine::WebCamDevices::SetPermissionHandler({});

        detector = std::make_shared<platform::ScriptedPoseDetector>();
        // Answers the pictures for which no answer was pushed. Pushed answers do not pass the
        // gate.
        detector->SetFallback([this](const platform::ImageFrame&) {
            gate.Pass();
            platform::PoseDetectorOutput out;
            out.landmarks = platform::ScriptedPoseDetector::StandingPose();
            return out;
        });
        Morvexa::PoseTrackingSetup setup;
        setup.runningMode = mode;
        setup.detector = [d = detector] { return d; };
        Morvexa::RegisterPoseTrackingTemplate(setup);

        h.BootFramework();
        h.Step();
        pose = engine::GameObject::Create("PoseControl")->AddComponent<Morvexa::PoseControlComponent>();
        h.Step();
        h.Event()->Subscribe(OnCatchPoseEvent::EventId(), fw::EventHandler(this, [this](const void* sender, fw::GameEventArgs& e) {
                                 auto& pe = static_cast<OnCatchPoseEvent&>(e);
                                 Answer a;
                                 a.stamp = pe.stamp;
                                 a.pose = pe.PhotoSSI;
                                 if (pe.PoseValue) a.landmarkCount = pe.PoseValue->size();
                                 a.landmarks = pe.PoseValue;
                                 a.sender = sender;
                                 a.thread = std::this_thread::get_id();
                                 answers.push_back(std::move(a));
                             }));
    }

    void TearDown() override {
        gate.Open();
        engine::WebCamDevices::Reset();
        engine::WebCamDevices::SetSystemDevicesEnabled(true);
        engine::WebCamDevices::SetPermissionHandler({});
        engine::Templates::Clear();
    }

    // Steps frames until `done`; between frames it waits for the detector
    // thread to finish what it was given, so no answer is missed for lack of
    // wall time.
    bool StepUntil(const std::function<bool()>& done, int maxFrames = 600) {
        // The condition is tested before each step, so one that already holds costs no frame; 600
        // frames are 10 seconds of stepped time.
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return true;
            h.Step(1.0f / 60.0f);
            WaitForDetectorIdle();
        }
        return done();
    }
    void StepFrames(int frames) {
        for (int i = 0; i < frames; ++i) {
            h.Step(1.0f / 60.0f);
            WaitForDetectorIdle();
        }
    }
    void WaitForDetectorIdle() {
        // Returns at once while there is no graph to wait for. Otherwise a picture held by a
        // closed gate keeps the loop below running up to the 20 second deadline, after which it
        // returns without an error.
        auto* solution = pose ? pose->PoseTrackingSolution() : nullptr;
        auto* graph = solution ? solution->graph() : nullptr;
        if (!graph || !graph->graph()) return;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (graph->graph()->InFlight() > 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    }

    // Init, then frames until the camera plays and shows its first picture.
    bool StartCamera(bool arMode = false) {
        pose->Init(arMode);
        return StepUntil([&] {
            // The texture reports a placeholder size until its first picture, so a playing camera
            // alone is not enough.
            return pose->CanGetPose() && pose->camScreenController()->textureWidth() > engine::WebCamTexture::kUnstartedSize;
        });
    }

    // The cast is unchecked and holds as long as the capture's source is a WebCamSource; a null
    // source stays null.
    Morvexa::WebCamSource* Camera() const {
        return static_cast<Morvexa::WebCamSource*>(pose->camScreenController());
    }

    testing_support::HeadlessApp h;
    Morvexa::PoseControlComponent* pose = nullptr;
    std::shared_ptr<platform::ScriptedPoseDetector> detector;
    DetectorGate gate;
    std::vector<Answer> answers;
};

}  // namespace capture_test
