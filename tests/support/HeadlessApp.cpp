#include "support/HeadlessApp.h"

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

}  // namespace testing_support
