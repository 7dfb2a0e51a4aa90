#pragma once

// A headless app with the framework, the user data store on its own object,
// and the request layer pointed at a server address of the test's choice.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "backend/address/ServerAddresses.h"
#include "backend/api/MorvexaWebAPI.h"
#include "engine/core/GameObject.h"
#include "services/crypto/SymmetryEncrypt.h"
#include "services/userdata/SystemLanguage.h"
#include "services/userdata/UserDataConfigComponent.h"
#include "support/HeadlessApp.h"
#include "support/ApiAddresses.h"

namespace userdata_test {

// One configuration item as the server sends it.
inline backend::SysConfig Item(std::string key, std::string value) {
    backend::SysConfig item;
    item.configKey = std::move(key);
    item.configValue = std::move(value);
    return item;
}

class UserDataFixture : public ::testing::Test {
protected:
    void SetUp() override {
        services::SymmetryEncrypt::Reset();
        h.BootFramework(false);
        h.Step();
        store = engine::GameObject::Create("UserData")->AddComponent<UserDataConfigComponent>();
        UserDataConfigComponent::ShowToastPop = [this](const std::string& msg) { toasts.push_back(msg); };
        SystemLanguage::LanguageSource = [this] { return phone; };
    }

    void TearDown() override {
        // First, so that the requests still waiting fail while the test's
        // callbacks can still take them.
        HttpRequest::SetClient(nullptr);
        UserDataConfigComponent::ShowToastPop = nullptr;
        SystemLanguage::LanguageSource = nullptr;
        MorvexaWebAPIProfile::UploadImage = nullptr;
        MorvexaWebAPIBase::_NewEvaluationGet = false;
        MorvexaWebAPIBase::_popNewEvaluation = false;
        MorvexaWebAPI::SetAddresses(nullptr);
        services::SymmetryEncrypt::Reset();
    }

    // Every endpoint URL starts with `serveAddress` from now on.
    void PointAt(const std::string& serveAddress) {
        auto file = h.dataFolder() / ("addr-" + std::to_string(++addressFiles) + ".json");
        addresses = testing_support::PointApiAt(file, serveAddress);
    }

    fw::SettingComponent& Settings() { return *testing_support::HeadlessApp::Setting(); }

    testing_support::HeadlessApp h;
    std::unique_ptr<backend::ServerAddresses> addresses;
    int addressFiles = 0;
    UserDataConfigComponent* store = nullptr;
    std::vector<std::string> toasts;
    PhoneLanguage phone = PhoneLanguage::English;
};

}  // namespace userdata_test
