#include "support/HeadlessApp.h"

#include <chrono>
#include <thread>

namespace testing_support {

HeadlessApp::HeadlessApp()
    : data_(std::make_unique<engine::TempDataFolder>()), app_(std::make_unique<engine::App>()) {}

HeadlessApp::~HeadlessApp() {
    app_.reset();
    data_.reset();
}

engine::GameObject* HeadlessApp::BootFramework(bool withUIGroup) {
    engine::GameObject* root = fw::BuildFramework();
    if (withUIGroup) UI()->AddUIGroup("UI");
    return root;
}

bool HeadlessApp::PumpUntil(const std::function<bool()>& done, double wallSeconds, float dt) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(wallSeconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return done();
        app_->Step(dt);
        if (!done()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace testing_support
