/*
 * Runs the frame loop and the bookkeeping behind component lifecycles. A component enters through
 * RegisterAwake, waits in pendingStart_ until CallStarts can start it, and from then on gets its
 * updates through behaviours_. Queued destroys are carried out by FlushDestroys after both update
 * passes, so a queued object stays in memory while the passes run. The lists hold weak references,
 * and entries whose object is gone are skipped. Run, RunFor and RunUntil differ in when they stop
 * and where the time step comes from; Step does the work.
 */
#include "engine/core/App.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace engine {
namespace {
App* g_current = nullptr;
}

App::App(ClockMode mode) : mode_(mode), previous_(g_current) {
    static std::atomic<uint64_t> generations{0};
    generation_ = ++generations;
    g_current = this;
    // Made after g_current is set, so App::Current() already answers while the SceneManager is
    // built.
    scenes_ = std::make_unique<SceneManager>();
}

App::~App() {
    auto hooks = std::move(destroyHooks);
    for (auto& hook : hooks)
        if (hook) hook();
    // Objects go while this App is still current, so their OnDestroy hooks
    // and routine stops find the loop they belong to.
    scenes_.reset();
    g_current = previous_;
}

App* App::Current() { return g_current; }

void App::RegisterAwake(Component* c) {
    behaviours_.emplace_back(c);
    pendingStart_.emplace_back(c);
}

void App::DeferActivation(GameObject* object) { deferredActivation_.emplace_back(object); }

void App::EndActivationBatch() {
    if (activationDepth_ == 0) return;
    if (--activationDepth_ > 0) return;
    // Taken out before activating, since an Awake may open a batch of its own and defer into the
    // member list.
    auto batch = std::move(deferredActivation_);
    deferredActivation_.clear();
    for (auto& w : batch)
        if (GameObject* g = w.Get()) g->ActivateTree();
}

void App::QueueDestroy(GameObject* object) {
    object->MarkDestroyPending();
    destroyObjects_.emplace_back(object);
}

void App::QueueDestroy(Component* component) {
    component->MarkDestroyPending();
    destroyComponents_.emplace_back(component);
}

void App::FlushDestroys() {
    // Repeats because OnDisable and OnDestroy hooks may queue further destroys.
    while (!destroyObjects_.empty() || !destroyComponents_.empty()) {
        auto comps = std::move(destroyComponents_);
        destroyComponents_.clear();
        for (auto& w : comps)
            if (Component* c = w.Get()) GameObject::DestroyImmediate(c);
        auto objs = std::move(destroyObjects_);
        destroyObjects_.clear();
        for (auto& w : objs) {
            GameObject* g = w.Get();
            if (!g) continue;
            GameObject::DestroyImmediate(g);
        }
    }
}

void App::CallStarts() {
    if (pendingStart_.empty()) return;
    // Components awoken by a Start below land in the emptied list and start on the next frame.
    auto pending = std::move(pendingStart_);
    pendingStart_.clear();
    for (auto& w : pending) {
        Component* c = w.Get();
        if (!c || c->startedFlag()) continue;
        if (!c->isActiveAndEnabled()) {
            pendingStart_.push_back(w);  // starts once it is active and enabled
            continue;
        }
        // Marked before the call, so a Start that throws is not run again and the component still
        // gets updates.
        c->markStarted();
        try {
            c->Start();
        } catch (const std::exception& e) {
            Log::Error(std::string("Start threw: ") + e.what());
        }
    }
}

void App::CallUpdates(bool late) {
    // The count is fixed and access is by index, because an update may add components and
    // reallocate the vector; the new ones wait for a later pass.
    size_t count = behaviours_.size();
    for (size_t i = 0; i < count; ++i) {
        Component* c = behaviours_[i].Get();
        if (!c || !c->startedFlag() || !c->isActiveAndEnabled()) continue;
        try {
            if (late) c->LateUpdate();
            else c->Update();
        } catch (const std::exception& e) {
            Log::Error(std::string(late ? "LateUpdate" : "Update") + " threw: " + e.what());
        }
    }
    if (late) std::erase_if(behaviours_, [](const Weak<Component>& w) { return !w.Get(); });
}

void App::Step(float unscaledDelta) {
    if (unscaledDelta < 0) unscaledDelta = 0;
    time_.unscaledDeltaTime = unscaledDelta;
    time_.deltaTime = unscaledDelta * time_.timeScale;
    time_.time += time_.deltaTime;
    time_.unscaledTime += unscaledDelta;
    if (mode_ == ClockMode::Virtual) {
        time_.realtimeSinceStartup += unscaledDelta;
    } else {
        // Set once per process, by the first wall-clock Step, so a later App continues the same
        // count.
        static const auto start = std::chrono::steady_clock::now();
        time_.realtimeSinceStartup =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    ++time_.frameCount;
    inFrame_ = true;
    routines_.SetClock(time_.frameCount, time_.time, time_.realtimeSinceStartup);

    queue_.Drain();
    for (auto& hook : beginFrameHooks) hook();
    CallStarts();
    CallUpdates(false);
    routines_.Tick(false);
    CallUpdates(true);
    routines_.Tick(true);
    FlushDestroys();
    scenes_->ProcessPending();
    // Copied, so a hook may add or remove end-of-frame hooks during the loop; the change shows on
    // the next frame.
    auto hooks = endOfFrameHooks;
    for (auto& hook : hooks) hook();
    inFrame_ = false;
}

void App::RunFor(double seconds, float dt) {
    // The half step absorbs rounding in the summed time: from 0, 1 second at dt 0.25 gives end =
    // 0.875 and so exactly 4 steps.
    double end = time_.unscaledTime + seconds - dt * 0.5;
    while (time_.unscaledTime < end && !stopRun_) Step(dt);
}

bool App::RunUntil(const std::function<bool()>& done, double maxSeconds, float dt) {
    double end = time_.unscaledTime + maxSeconds;
    while (!done()) {
        if (time_.unscaledTime >= end || stopRun_) return done();
        Step(dt);
    }
    return true;
}

void App::Run(int fps) {
    using clock = std::chrono::steady_clock;
    auto last = clock::now();
    stopRun_ = false;
    while (!stopRun_) {
        auto now = clock::now();
        float dt = std::chrono::duration<float>(now - last).count();
        last = now;
        Step(dt);
        const int pace = fps > 0 ? fps : (targetFrameRate_ > 0 ? targetFrameRate_ : 60);
        auto frame = std::chrono::duration<double>(1.0 / pace);
        // Measured from the start of the frame, so the work counts towards it: at 50 fps a Step of
        // 5 ms leaves about 15 ms of sleep.
        auto next = now + std::chrono::duration_cast<clock::duration>(frame);
        std::this_thread::sleep_until(next);
    }
}

void App::BroadcastApp(const std::function<void(Component*)>& fn) {
    // Inactive objects are left out, but disabled components on active objects still get the
    // event.
    for (GameObject* root : GameObject::AllRootObjects())
        root->ForEachComponentInTree(false, fn);
}

void App::SetFocus(bool focus) {
    BroadcastApp([focus](Component* c) { c->OnApplicationFocus(focus); });
}

void App::SetPause(bool pause) {
    BroadcastApp([pause](Component* c) { c->OnApplicationPause(pause); });
}

void App::Quit() {
    if (!quitting_) {
        quitting_ = true;
        BroadcastApp([](Component* c) { c->OnApplicationQuit(); });
    }
    stopRun_ = true;
}

}  // namespace engine
