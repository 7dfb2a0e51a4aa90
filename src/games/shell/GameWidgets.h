#pragma once

#include "engine/canvas/Image.h"
#include "engine/core/Component.h"
#include "engine/core/Routine.h"

// A heart icon that flashes when shown: its effect restarts and its picture
// fades to full opacity in 0.3 s.
class HeartUI : public engine::Component {
public:
    static constexpr float FadeSeconds = 0.3f;
    engine::Weak<engine::GameObject> FX;
    engine::Weak<engine::Image> image;

    void Awake() override;
    void OnEnable() override;
    std::unique_ptr<engine::Component> Clone() const override;

private:
    engine::Routine FadeIn();
    engine::RoutineHandle fade_;
};

// Keeps its object across scene loads.
class DontDestory : public engine::Component {
public:
    void Awake() override;
    void Start() override;
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<DontDestory>(); }

private:
    engine::Routine WaitTwoFrames();
};
