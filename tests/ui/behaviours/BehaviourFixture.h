/*
 * Runs UI behaviour tests on a canvas whose haptics go to a recorder, so a test can count them,
 * and lets the test advance app time itself.
 */
#pragma once

#include <memory>

#include "engine/anim/Tween.h"
#include "engine/canvas/CanvasFixture.h"
#include "platform/haptics/Haptics.h"

namespace ui_test {

// The canvas fixture with a recording haptics service.
class BehaviourFixture : public canvas_test::CanvasFixture {
protected:
    BehaviourFixture() : haptics(std::make_shared<platform::haptics::RecordingHaptics>()) {
        platform::haptics::SetService(haptics);
    }
    // The service slot is global, so it is emptied before the next test.
    ~BehaviourFixture() override { platform::haptics::SetService(nullptr); }

    void Step(float dt = 1.0f / 60.0f) { app->Step(dt); }
    void RunFor(double seconds, float dt = 1.0f / 60.0f) { app->RunFor(seconds, dt); }

    std::shared_ptr<platform::haptics::RecordingHaptics> haptics;
};

}  // namespace ui_test
