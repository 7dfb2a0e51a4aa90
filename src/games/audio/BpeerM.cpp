/*
 * Counts beats and eighths of a beat from frame time and publishes them through static flags and
 * counters. The first instance survives scene loads, and later ones destroy themselves.
 */
#include "games/audio/BpeerM.h"

#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

void BpeerM::Awake() {
    if (auto* other = instance_.Get(); other && other != this) {
        duplicate_ = true;
        engine::GameObject::Destroy(gameObject());
        return;
    }
    instance_ = this;
    engine::GameObject::DontDestroyOnLoad(gameObject());
}

void BpeerM::OnDestroy() {
    if (!duplicate_ && instance_.Get() == this) instance_.Reset();
}

void BpeerM::Update() {
    // A duplicate may still be updated before it is gone, and would overwrite the shared flags.
    if (duplicate_) return;
    const auto* app = engine::App::Current();
    const float dt = app ? app->time().deltaTime : 0;
    // Beat lines come many times a second: only at Debug.
    _beatFull = false;
    // Worked out every frame, so a changed _bpm applies at once; 120 gives 0.5 seconds.
    _beatInterval = 60 / _bpm;
    _beatTimer += dt;
    if (_beatTimer >= _beatInterval) {
        // Subtracting keeps the overshoot: a timer at 0.51 restarts from 0.01, so the beat does
        // not drift.
        _beatTimer -= _beatInterval;
        _beatFull = true;
        ++_beatCountFull;
        engine::Log::Debug("FULL", "games");
    }
    _beatD8 = false;
    _beatIntervalD8 = _beatInterval * 0.125f;
    _beatTimerD8 += dt;
    if (_beatTimerD8 >= _beatIntervalD8) {
        _beatTimerD8 -= _beatIntervalD8;
        _beatD8 = true;
        ++_beatCountD8;
        engine::Log::Debug("D8", "games");
    }
}
