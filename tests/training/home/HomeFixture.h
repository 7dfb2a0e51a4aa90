#pragma once

#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <string>
#include <vector>

#include "backend/api/HttpRequest.h"
#include "backend/api/MorvexaWebAPI.h"
#include "engine/canvas/Screen.h"
#include "engine/canvas/UiDriver.h"
#include "engine/core/Templates.h"
#include "engine/popup/PopupKit.h"
#include "framework/BaseComponent.h"
#include "platform/system/DeviceServices.h"
#include "servers/backend/BackendServer.h"
#include "servers/backend/Modules.h"
#include "services/crypto/SymmetryEncrypt.h"
#include "services/mobile/MobileServices.h"
#include "services/userdata/UserDataConfigComponent.h"
#include "shell/GameEntry.h"
#include "shell/MorvexaConfig.h"
#include "shell/MorvexaUIComponent.h"
#include "shell/UIFormAssetNames.h"
#include "shell/UIStack.h"
#include "shell/deeplink/DeepLinkManager.h"
#include "shell/scenes/AppScenes.h"
#include "support/ApiAddresses.h"
#include "support/HeadlessApp.h"
#include "training/home/HomePageBottomView.h"
#include "training/home/HomePageEntry.h"
#include "ui/theme/PageKit.h"

namespace home_test {

// A page that notes every open with its data, standing in for pages of
// other areas the home pages lead to.
class RecorderPage : public UIViewForm {
public:
    struct Open {
        std::string asset;
        std::any data;
    };
    static inline std::vector<Open> opens;
    void OnOpen(const std::any& userData) override {
        UIViewForm::OnOpen(userData);
        opens.push_back({UIFormAssetName(), userData});
    }
};

inline void RegisterRecorder(const std::string& asset) {
    engine::Templates::Register(asset, [](engine::GameObject& root) {
        theme::SetUpPage(root);
        root.AddComponent<RecorderPage>();
        theme::AddTitleBar(root, "Recorder");
    });
}

inline const std::string kDetails = UIFormAssetNames::GetAssetBundleName(UIFormAssetNames::View_CourseDetails);
inline const std::string kH5 = UIFormAssetNames::GetAssetBundleName(UIFormAssetNames::H5);
inline const std::string kResults = UIFormAssetNames::GetAssetBundleName(UIFormAssetNames::View_SearchResults);

// The app's scenes on the headless harness against the stand-in backend,
// signed in as "user-1" and in the main scene with the tab bar up.
class HomeFixture : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Screen::Reset();
        engine::Screen::SetResolution(1080, 1920);
        services::SymmetryEncrypt::Reset();
        DeepLinkManager::ResetForTests();
        HomePageEntry::ShowPop = true;  // the newcomer page only where a test asks for it
        RecorderPage::opens.clear();
        permissions = std::make_shared<platform::FakePermissions>();
        MobileServices::SetPermissions(permissions);
        RegisterAppScenes(h.app());
        for (const auto& asset : {kDetails, kH5, kResults}) RegisterRecorder(asset);
        server = std::make_unique<servers::BackendServer>(servers::BackendServerOptions{});
        servers::RegisterBackendModules(*server);
        std::string error;
        ASSERT_TRUE(server->Start(&error)) << error;
        addresses = testing_support::PointApiAt(h.dataFolder() / "addr.json", server->BaseUrl());
    }
    void TearDown() override {
        // Let requests still under way come back while the app is alive, so
        // no worker posts into a queue that is gone.
        h.PumpUntil([] { return false; }, 0.5);
        HttpRequest::SetClient(nullptr);
        MorvexaWebAPI::SetAddresses(nullptr);
        MobileServices::SetPermissions(nullptr);
        engine::Templates::Clear();
        engine::PopupKit::Clear();
        DeepLinkManager::ResetForTests();
    }

    // Signs in and enters "Main"; true once the home page has finished its
    // first build (the favourites and history modules are there).
    bool EnterMain() {
        h.app().Scenes().LoadScene("Login");
        h.Step();
        h.Step();
        backend::UserLoginData login;
        login.token = server->IssueToken("user-1");
        login.phoneNumber = "13800000000";
        login.phoneArea = "86";
        GameEntry::UserData->SetUserLoginData(login);
        GameEntry::Setting->Save();
        GameEntry::Base->Shutdown(fw::ShutdownType::None);
        h.app().Scenes().LoadScene("Main");
        h.Step();
        bool built = h.PumpUntil([&] { return Home() && Home()->FavoriteAndHistoryParents.size() == 2; }, 20);
        h.RunFor(1);  // the loading pop-up's fade
        return built;
    }
    bool Pump(const std::function<bool()>& done) { return h.PumpUntil(done, 20); }

    bool LoadingShown() { return engine::UIPopup::IsAlive(GameEntry::UIStack->loadingPop); }
    fw::UIComponent* Ui() { return GameEntry::UI.Get(); }
    HomePageEntry* Home() {
        auto* form = Ui() ? Ui()->GetUIForm(UIFormAssetNames::View_HomePage) : nullptr;
        return dynamic_cast<HomePageEntry*>(form);
    }
    HomePageBottomView* Bar() {
        auto* form = Ui() ? Ui()->GetUIForm(UIFormAssetNames::FirstPage) : nullptr;
        return dynamic_cast<HomePageBottomView*>(form);
    }
    std::string Top() {
        auto* group = Ui() ? Ui()->GetUIGroup(MorvexaConfig::UIGroupName) : nullptr;
        auto* form = group ? group->CurrentUIForm() : nullptr;
        return form ? form->UIFormAssetName() : std::string();
    }
    int Count(const std::string& asset) { return Ui() ? static_cast<int>(Ui()->GetUIForms(asset).size()) : 0; }
    // Cards under each area module, in page order.
    std::vector<size_t> AreaCards() {
        std::vector<size_t> cards;
        for (auto& block : Home()->objects)
            if (auto* go = block.Get(); go && go->GetComponent<HomePageCourseModulesData>())
                cards.push_back(go->FindChild("Content")->childCount());
        return cards;
    }
    bool MoreShown(size_t module) {
        size_t seen = 0;
        for (auto& block : Home()->objects)
            if (auto* go = block.Get(); go && go->GetComponent<HomePageCourseModulesData>())
                if (seen++ == module) return go->FindChild("Header/GoToArea")->activeSelf();
        return false;
    }
    // The path of a form's object for the driver.
    static std::string PathOf(const engine::GameObject* go) {
        std::string path;
        for (; go; go = go->parent()) path = go->name() + (path.empty() ? "" : "/" + path);
        return path;
    }

    testing_support::HeadlessApp h;
    std::unique_ptr<servers::BackendServer> server;
    std::unique_ptr<backend::ServerAddresses> addresses;
    std::shared_ptr<platform::FakePermissions> permissions;
    engine::UiDriver ui;
};

}  // namespace home_test
