/*
 * Boots a headless app without its full start and wires fakes into the static hooks of the mobile
 * services, so a test can trigger a share or a screenshot and read what the fakes recorded. SetUp
 * boots first and then installs the fakes; TearDown clears the hooks again, because they are
 * static and would carry into the next test. The bridge is added by the test itself through
 * AddBridge, since some tests do without it.
 */
#pragma once

// A headless app with the framework and every system service replaced by
// its recording fake.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "services/mobile/MobileCallBackComponent.h"
#include "services/mobile/MobileServices.h"
#include "shell/GameEntry.h"
#include "support/HeadlessApp.h"

namespace mobile_test {

class MobileFixture : public ::testing::Test {
protected:
    void SetUp() override {
        h.BootFramework(false);
        MobileServices::Reset();
        MobileServices::SetShare(share);
        MobileServices::SetNotifier(notifier);
        MobileServices::SetPermissions(permissions);
        MobileServices::SetSettings(settings);
        // Reads wifi at the moment of the call, so a test may change the flag midway.
        MobileServices::NetworkSource = [this] { return wifi; };
        // Wraps the key instead of translating it: "Shoot" becomes "<Shoot>", which shows that a
        // text went through the lookup.
        GameEntry::LocalTextSource = [](const std::string& key) { return "<" + key + ">"; };
    }
    void TearDown() override {
        // A test's factory may capture its own locals by reference, so it must not outlive that
        // test.
        MobileCallBackComponent::CreateNativeCallObject = nullptr;
        GameEntry::LocalTextSource = nullptr;
        GameEntry::MobileCallBack = nullptr;
        MobileServices::Reset();
    }

    MobileCallBackComponent* AddBridge() {
        auto* bridge = engine::GameObject::Create("MobileCallBack")->AddComponent<MobileCallBackComponent>();
        GameEntry::MobileCallBack = bridge;
        return bridge;
    }

    testing_support::HeadlessApp h;
    std::shared_ptr<platform::RecordingShareSheet> share = std::make_shared<platform::RecordingShareSheet>();
    std::shared_ptr<platform::RecordingNotifier> notifier = std::make_shared<platform::RecordingNotifier>();
    std::shared_ptr<platform::FakePermissions> permissions = std::make_shared<platform::FakePermissions>();
    std::shared_ptr<platform::RecordingSettingsOpener> settings = std::make_shared<platform::RecordingSettingsOpener>();
    bool wifi = true;
};

// A native-call object that keeps its toasts.
class FakeNativeCallObject final : public NativeCallObject {
public:
    explicit FakeNativeCallObject(std::vector<std::string>& toasts) : toasts_(toasts) {}
    void ShowToast(const std::string& text) override { toasts_.push_back(text); }

private:
    // Held by reference, so the test can read the toasts after the bridge has taken ownership of
    // this object. The vector must exist whenever ShowToast runs.
    std::vector<std::string>& toasts_;
};

}  // namespace mobile_test
