#pragma once

#include "engine/core/Component.h"

// A beat timer kept across scene loads: `_beatFull` is true in the frame a
// beat falls, `_beatD8` in the frame an eighth of a beat falls.
class BpeerM : public engine::Component {
public:
    float _bpm = 120;
    float _beatInterval = 0;
    float _beatIntervalD8 = 0;
    float _beatTimer = 0;
    float _beatTimerD8 = 0;

    static inline bool _beatFull = false;
    static inline bool _beatD8 = false;
    static inline int _beatCountFull = 0;
    static inline int _beatCountD8 = 0;

    static BpeerM* instance() { return instance_.Get(); }

    void Awake() override;
    void OnDestroy() override;
    void Update() override;

private:
    static inline engine::Weak<BpeerM> instance_;
    bool duplicate_ = false;
};
