#pragma once

#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Routine.h"
#include "pose/capture/Bootstrap.h"
#include "pose/capture/ConcurrentQueue.h"
#include "pose/capture/ImageSource.h"
#include "pose/capture/RunningMode.h"
#include "pose/capture/TextureFramePool.h"

namespace Morvexa {

// The detector plug-in's solution behaviour: the bootstrap it waits for and
// the paused flag.
class Solution : public engine::Component {
public:
    bool isPaused = false;

    virtual std::string TAG() const { return "Solution"; }

protected:
    // The bootstrap object named "Bootstrap": in the solution's own tree
    // first, else anywhere in the loaded scenes.
    Bootstrap* FindBootstrap() const {
        if (auto* own = gameObject()->FindChild(Bootstrap::ObjectName))
            if (auto* b = own->GetComponent<Bootstrap>()) return b;
        if (auto* found = engine::GameObject::Find(Bootstrap::ObjectName)) return found->GetComponent<Bootstrap>();
        return nullptr;
    }

    engine::Weak<Bootstrap> bootstrap;
};

// The frame loop shared by the detector solutions: plays the current image
// source, and, while a pose request is pending in PoseQueue, copies the
// source's picture into a pooled texture frame and sends it to the graph
// runner T. No picture reaches the detector while no request is pending.
template <class T>
class ImageSourceSolution : public Solution {
public:
    // Set on the template; Async when it sets nothing.
    RunningMode runningMode = RunningMode::Async;
    // Time keys of pending pose requests; the capture keeps it at zero or one.
    ConcurrentQueue<std::string> PoseQueue;

    int timeoutMillisec() const { return graphRunner ? graphRunner->timeoutMillisec : 0; }
    void set_timeoutMillisec(int value) {
        if (graphRunner) graphRunner->timeoutMillisec = value;
    }

    T* graph() const { return graphRunner; }
    ImageSource* imageSource() const { return source_.Get(); }
    const TextureFramePool& texturePool() const { return textureFramePool; }

    void Awake() override {
        graphRunner = GetComponent<T>();
        graph_.Reset(graphRunner);
        if (!graphRunner) engine::Log::Error(TAG() + ": no graph runner on the solution object", "pose");
    }
    // The detector thread calls back into the solution: it must be over
    // before the solution goes.
    void OnDestroy() override {
        if (auto* g = graph_.Get()) g->Stop();
    }

    // Start hook: waits for the bootstrap, then plays.
    void Start() override { StartCoroutine(StartAfterBootstrap()); }

    virtual void Play() {
        if (runningLoop_.IsRunning()) Stop();
        isPaused = false;
        runningLoop_ = StartCoroutine(Run());
    }
    virtual void Pause() {
        isPaused = true;
        if (auto* source = CurrentSource()) source->Pause();
    }
    virtual void Resume() {
        isPaused = false;
        if (auto* source = CurrentSource()) StartCoroutine(source->Resume());
    }
    virtual void Stop() {
        isPaused = true;
        StopCoroutine(runningLoop_);
        if (auto* source = CurrentSource()) source->Stop();
        if (auto* g = graph_.Get()) g->Stop();
    }

    // The detector's picture is not drawn; pages draw the camera texture.
    virtual void SetupScreen(ImageSource* /*imageSource*/) {}
    virtual void RenderCurrentFrame(const TextureFrame& /*frame*/) {}

    bool isRunning() const { return runningLoop_.IsRunning(); }

protected:
    virtual void OnStartRun() = 0;
    virtual void AddTextureFrameToInputStream(std::shared_ptr<TextureFrame> textureFrame) = 0;
    virtual engine::Routine WaitForNextValue() = 0;

    T* graphRunner = nullptr;
    TextureFramePool textureFramePool;

private:
    // The source the loop plays, else the plug-in's current one.
    ImageSource* CurrentSource() const {
        if (auto* source = source_.Get()) return source;
        return ImageSourceProvider::ImageSource();
    }

    engine::Routine StartAfterBootstrap() {
        Bootstrap* found = FindBootstrap();
        if (!found) {
            engine::Log::Error(TAG() + ": Bootstrap is not found", "pose");
            co_return;
        }
        bootstrap.Reset(found);
        co_await engine::WaitUntil([this] { return !bootstrap || bootstrap->isFinished(); });
        if (!bootstrap) co_return;
        Play();
    }

    engine::Routine Run() {
        if (!graphRunner) co_return;
        StartCoroutine(graphRunner->Initialize(runningMode));
        ImageSource* current = ImageSourceProvider::ImageSource();
        if (!current) {
            engine::Log::Error(TAG() + ": no image source", "pose");
            co_return;
        }
        source_.Reset(current);
        co_await current->Play();
        if (!source_ || !source_->isPrepared()) co_return;

        textureFramePool.ResizeTexture(source_->textureWidth(), source_->textureHeight());
        SetupScreen(source_.Get());
        co_await engine::WaitUntil([this] { return graphRunner->initializationDone(); });
        if (!graphRunner->isInitialized()) co_return;

        OnStartRun();
        if (!graphRunner->StartRun(source_.Get())) co_return;

        while (true) {
            // No picture goes to the detector without a pending request.
            if (PoseQueue.IsEmpty()) {
                co_await engine::WaitFrame();
                continue;
            }
            if (isPaused) {
                co_await engine::WaitUntil([this] { return !isPaused; });
                continue;  // the request may have been dropped meanwhile
            }
            ImageSource* source = source_.Get();
            if (!source) co_return;
            const engine::FrameView picture = source->GetCurrentFrame();
            if (picture.Empty()) {
                // A camera restarted at another mode has no picture yet.
                co_await engine::WaitFrame();
                continue;
            }
            // The pool follows the picture size, which changes when the
            // capture switches between normal and AR modes.
            if (picture.width != textureFramePool.textureWidth() || picture.height != textureFramePool.textureHeight())
                textureFramePool.ResizeTexture(picture.width, picture.height);
            auto textureFrame = textureFramePool.TryGetTextureFrame();
            if (!textureFrame) {
                engine::Log::Error("Get textureFrame fail !!!", "pose");
                co_await engine::WaitEndOfFrame();
                continue;
            }
            textureFrame->CopyFrom(picture);
            std::shared_ptr<TextureFrame> sent = textureFrame;
            AddTextureFrameToInputStream(std::move(textureFrame));
            if (IsSynchronous(runningMode)) RenderCurrentFrame(*sent);
            sent.reset();  // the frame returns to the pool once the detector is done
            if (IsSynchronous(runningMode)) co_await WaitForNextValue();
            co_await engine::WaitFrame();
        }
    }

    engine::RoutineHandle runningLoop_;
    engine::Weak<ImageSource> source_;
    engine::Weak<T> graph_;
};

}  // namespace Morvexa
