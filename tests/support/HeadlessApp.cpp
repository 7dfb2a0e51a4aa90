/*
 * Starts an engine App on a temporary data folder or on one the caller gives, and takes it down
 * again.
 */
#include "support/HeadlessApp.h"
#include "support/Pump.h"

namespace testing_support {

HeadlessApp::HeadlessApp()
    : data_(std::make_unique<engine::TempDataFolder>()), app_(std::make_unique<engine::App>()) {}

HeadlessApp::HeadlessApp(std::filesystem::path dataFolder)
    : givenFolder_(std::move(dataFolder)), previousFolder_(engine::DataFolder::Path()) {
    engine::DataFolder::SetPath(givenFolder_);
    app_ = std::make_unique<engine::App>();
}

HeadlessApp::~HeadlessApp() {
    // The app goes first, while its data folder is still in place. The earlier path is put back
    // only where a given folder had replaced it.
    app_.reset();
    data_.reset();
    if (!givenFolder_.empty()) engine::DataFolder::SetPath(previousFolder_);
}

engine::GameObject* HeadlessApp::BootFramework(bool withUIGroup) {
    engine::GameObject* root = fw::BuildFramework();
    if (withUIGroup) UI()->AddUIGroup("UI");
    return root;
}

bool HeadlessApp::PumpUntil(const std::function<bool()>& done, double wallSeconds, float dt) {
    return testing_support::PumpUntil(*app_, done, wallSeconds, dt);
}

}  // namespace testing_support
