#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/MainThreadQueue.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"

namespace engine {

class Component;
class GameObject;

// Owns the main loop. One App exists at a time; App::Current() finds it.
// Each frame: drain the main-thread queue, Start pending components, Update,
// routines, LateUpdate, end-of-frame routines, deferred destroys, scene
// loads, then the render hook. Tests drive it with Step/RunFor on a virtual
// clock; the window build uses Run() on the wall clock.
class App {
public:
    enum class ClockMode { Virtual, Wall };

    explicit App(ClockMode mode = ClockMode::Virtual);
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    static App* Current();
    // A number of its own for every App made in this process (an address can
    // be reused by the next one).
    uint64_t Generation() const { return generation_; }

    MainThreadQueue& Queue() { return queue_; }
    SceneManager& Scenes() { return *scenes_; }
    RoutineScheduler& Routines() { return routines_; }
    const Time& time() const { return time_; }
    void SetTimeScale(float scale) { time_.timeScale = scale < 0 ? 0 : scale; }
    ClockMode clockMode() const { return mode_; }
    // True while Step runs (hooks, updates, routines): input that arrives
    // then belongs to the current frame; input between frames to the next.
    bool InFrame() const { return inFrame_; }

    // One frame with `unscaledDelta` seconds of (virtual) time.
    void Step(float unscaledDelta = 1.0f / 60.0f);
    void RunFor(double seconds, float dt = 1.0f / 60.0f);
    // Steps until `done` is true or `maxSeconds` of virtual time passed;
    // returns whether it became true.
    bool RunUntil(const std::function<bool()>& done, double maxSeconds = 10, float dt = 1.0f / 60.0f);
    // Wall-clock loop until Quit is asked for, paced at `fps` frames a
    // second, or at targetFrameRate() when `fps` is 0.
    void Run(int fps = 0);
    // The pace of Run, read every frame (so a change applies at once);
    // 0 or less means the default of 60.
    int targetFrameRate() const { return targetFrameRate_; }
    void SetTargetFrameRate(int fps) { targetFrameRate_ = fps; }

    // Application events for every component of every loaded scene.
    void SetFocus(bool focus);
    void SetPause(bool pause);
    // Sends OnApplicationQuit and stops Run; IsQuitting stays true after.
    void Quit();
    bool IsQuitting() const { return quitting_; }

    // Called at the end of every frame (the renderer, screenshots).
    std::vector<std::function<void()>> endOfFrameHooks;
    // Called at the start of every frame after the queue drains (input).
    std::vector<std::function<void()>> beginFrameHooks;
    // Called first when the App is destroyed, while it is still current:
    // services bound to this App's queue let go of it here.
    std::vector<std::function<void()>> destroyHooks;

    // Internal: component lifecycle bookkeeping.
    void RegisterAwake(Component* c);
    void QueueDestroy(GameObject* object);
    void QueueDestroy(Component* component);
    void FlushDestroys();

    // While a batch is open (a scene or template being built), new objects
    // and components wait: Awake and OnEnable run for the whole tree when
    // the outermost batch closes, so builders can add parts in any order.
    void BeginActivationBatch() { ++activationDepth_; }
    void EndActivationBatch();
    bool ActivationSuspended() const { return activationDepth_ > 0; }
    void DeferActivation(GameObject* object);

private:
    void CallUpdates(bool late);
    void CallStarts();
    void BroadcastApp(const std::function<void(Component*)>& fn);

    ClockMode mode_;
    Time time_;
    MainThreadQueue queue_;
    RoutineScheduler routines_;
    std::unique_ptr<SceneManager> scenes_;
    std::vector<Weak<Component>> behaviours_;
    std::vector<Weak<Component>> pendingStart_;
    std::vector<Weak<GameObject>> destroyObjects_;
    std::vector<Weak<Component>> destroyComponents_;
    std::vector<Weak<GameObject>> deferredActivation_;
    int activationDepth_ = 0;
    bool quitting_ = false;
    bool inFrame_ = false;
    int targetFrameRate_ = 60;
    bool stopRun_ = false;
    App* previous_ = nullptr;
    uint64_t generation_ = 0;
};

}  // namespace engine
