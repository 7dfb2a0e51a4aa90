#include "engine/anim/AnimManager.h"

#include <algorithm>
#include <exception>
#include <string>

#include "engine/anim/Timer.h"
#include "engine/anim/Tween.h"
#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace engine {
namespace {
// The manager of the App that made it; a new App finds it gone (its object
// died with the old App's scenes) and makes its own.
Weak<AnimManager> g_manager;
}  // namespace

AnimManager* AnimManager::Find() { return g_manager.Get(); }

AnimManager* AnimManager::Get() {
    if (AnimManager* m = g_manager.Get()) return m;
    if (!App::Current()) return nullptr;
    GameObject* host = GameObject::Create("[AnimManager]");
    GameObject::DontDestroyOnLoad(host);
    auto* manager = host->AddComponent<AnimManager>();
    g_manager.Reset(manager);
    return manager;
}

void AnimManager::Add(std::shared_ptr<Tween> tween) {
    if (tween) tweens_.push_back(std::move(tween));
}

void AnimManager::Add(std::shared_ptr<Timer> timer) {
    if (timer) timers_.push_back(std::move(timer));
}

void AnimManager::Update() {
    App* app = App::Current();
    if (!app || stepping_) return;
    const Time& t = app->time();
    stepping_ = true;
    // Both counts are taken first: a timer made by a tween's callback (or a
    // tween made by a timer's) waits for the next frame like any other.
    const size_t tweenCount = tweens_.size();
    const size_t timerCount = timers_.size();
    StepTweens(tweenCount, t.unscaledDeltaTime, t.deltaTime);
    StepTimers(timerCount, t.unscaledDeltaTime, t.deltaTime);
    stepping_ = false;
}

void AnimManager::StepTweens(size_t count, float unscaledDt, float scaledDt) {
    // Index loop over the count at the start: callbacks may add tweens
    // (stepped next frame) or kill any tween (dropped below).
    for (size_t i = 0; i < count; ++i) {
        std::shared_ptr<Tween> tween = tweens_[i];
        if (!tween || tween->done_ || tween->inSequence_) continue;
        try {
            tween->Advance(unscaledDt, scaledDt);
        } catch (const std::exception& e) {
            Log::Error(std::string("tween callback threw: ") + e.what(), "anim");
            tween->done_ = true;
        }
    }
    std::erase_if(tweens_, [](const std::shared_ptr<Tween>& t) { return !t || t->done_ || t->inSequence_; });
}

void AnimManager::StepTimers(size_t count, float unscaledDt, float scaledDt) {
    for (size_t i = 0; i < count; ++i) {
        std::shared_ptr<Timer> timer = timers_[i];
        if (!timer || timer->isDone()) continue;
        try {
            timer->Step(timer->usesRealTime() ? unscaledDt : scaledDt);
        } catch (const std::exception& e) {
            Log::Error(std::string("timer callback threw: ") + e.what(), "anim");
            timer->Cancel();
        }
    }
    std::erase_if(timers_, [](const std::shared_ptr<Timer>& t) {
        if (t && t->isDone()) t->registered_ = false;
        return !t || !t->registered_;
    });
}

void AnimManager::OnDestroy() {
    for (auto& t : tweens_)
        if (t) t->done_ = true;
    for (auto& t : timers_)
        if (t) t->registered_ = false;
    tweens_.clear();
    timers_.clear();
}

}  // namespace engine
