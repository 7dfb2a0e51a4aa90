/*
 * Steps the app frame by frame until a condition holds or time runs out, testing the condition
 * after each step and before the deadline.
 */
#include "platform/ble/standin/Pump.h"

#include <chrono>
#include <thread>

#include "engine/core/GameObject.h"

namespace bluez_standin {

bool PumpUntil(engine::App& app, const std::function<bool()>& done, double seconds, float dt) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (true) {
        app.Step(dt);
        if (done()) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace bluez_standin
