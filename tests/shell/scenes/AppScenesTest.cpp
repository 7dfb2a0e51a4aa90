/*
 * Takes the app through its start, login and main scenes without a display and checks which scene,
 * page or procedure it ends up in. Tests load a scene by name and step the app, after which that
 * scene's components are reachable through GameEntry. These change with the scene, so a test has
 * to load and step one before it uses them. A login is passed on through stored settings: SignIn
 * saves the record in the login scene, and the main scene's chain reads it back. The last test
 * drives three procedures by hand instead.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "backend/api/MorvexaWebAPI.h"
#include "engine/canvas/Screen.h"
#include "engine/core/Templates.h"
#include "engine/popup/PopupKit.h"
#include "engine/popup/UIPopup.h"
#include "servers/backend/BackendServer.h"
#include "servers/backend/Modules.h"
#include "services/crypto/SymmetryEncrypt.h"
#include "services/userdata/UserDataConfigComponent.h"
#include "shell/GameEntry.h"
#include "shell/MorvexaConfig.h"
#include "shell/MorvexaUIComponent.h"
#include "shell/UIFormAssetNames.h"
#include "shell/UIStack.h"
#include "shell/scenes/AppScenes.h"
#include "shell/scenes/Procedures.h"
#include "shell/scenes/ShellForms.h"
#include "support/ApiAddresses.h"
#include "support/HeadlessApp.h"

using testing_support::HeadlessApp;

namespace {

class AppScenesTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Screen::Reset();
        services::SymmetryEncrypt::Reset();
        RegisterAppScenes(h.app());
    }
    void TearDown() override {
        // The client and the addresses are set for the whole process, and the addresses belong to
        // the fixture. They are taken out here, while the fixture's members still exist.
        HttpRequest::SetClient(nullptr);
        MorvexaWebAPI::SetAddresses(nullptr);
        engine::Templates::Clear();
        engine::PopupKit::Clear();
    }

    std::string ActiveScene() { return h.app().Scenes().GetActiveScene()->name(); }
    std::string CurrentPage() {
        auto* stack = GameEntry::UIStack.Get();
        auto* form = stack ? stack->CurrentPanel() : nullptr;
        return form ? form->UIFormAssetName() : std::string();
    }

    void PointAt(const std::string& serveAddress) {
        auto file = h.dataFolder() / "addr.json";
        addresses = testing_support::PointApiAt(file, serveAddress);
    }

    // Stores a login record the way a successful login leaves it.
    void SignIn(const std::string& token) {
        // The user data and settings components come with a loaded scene, so the login scene has
        // to be up before a record can be stored.
        h.app().Scenes().LoadScene("Login");
        h.Step();
        h.Step();
        backend::UserLoginData login;
        login.token = token;
        login.phoneNumber = "13800000000";
        login.phoneArea = "86";
        GameEntry::UserData->SetUserLoginData(login);
        // Saved at once, because the main scene brings its own components and finds the record
        // through the stored settings.
        GameEntry::Setting->Save();
    }

    HeadlessApp h;
    std::unique_ptr<backend::ServerAddresses> addresses;
};

}  // namespace

TEST_F(AppScenesTest, StartScreenShowsItsImageForThreeSecondsThenLoadsLogin) {
    h.app().Scenes().LoadScene(kStartSceneName);
    h.Step();
    h.Step();
    ASSERT_NE(GameEntry::UI.Get(), nullptr);
    UIView_StartScreen* form = nullptr;
    // Zero-length steps give the worker thread wall time while the app's clock stands still, so
    // none of the three seconds is used up by loading.
    ASSERT_TRUE(h.PumpUntil([&] {
        form = engine::GameObject::FindObjectOfType<UIView_StartScreen>();
        return form && form->shownAt >= 0;
    }, 10, 0.0f)) << "the image arrives from the worker thread";
    EXPECT_NE(form->spr, nullptr);
    EXPECT_EQ(engine::Screen::orientation(), engine::ScreenOrientation::Portrait);
    // 2.9 seconds after the image appears the scene must still be there, and 0.1 more completes
    // the three. The zero-length step then lets the scene change take place without adding time.
    h.RunFor(2.9, 0.05f);
    EXPECT_EQ(ActiveScene(), "Start");
    h.RunFor(0.1, 0.05f);
    h.Step(0.0f);
    EXPECT_EQ(ActiveScene(), "Login");
    h.Step();
    h.Step();
    EXPECT_TRUE(engine::UIPopup::IsAlive(GameEntry::UIStack->loadingPop)) << "the login scene checks the server first";
    EXPECT_NE(GameEntry::UserData.Get(), nullptr) << "the new scene's root published its own components";
}

TEST_F(AppScenesTest, StartScreenGoesOnWithoutItsImage) {
    h.app().Scenes().LoadScene(kStartSceneName);
    h.Step();
    h.Step();
    // An asset folder without the start image.
    GameEntry::Resource->Assets().SetRoot(h.dataFolder());
    UIView_StartScreen* form = nullptr;
    // shownAt has to be set even when the image fails to load; otherwise the wait would never
    // begin and the app would stay on this screen.
    bool shown = h.PumpUntil([&] {
        form = engine::GameObject::FindObjectOfType<UIView_StartScreen>();
        return form && form->shownAt >= 0;
    }, 10, 0.0f);
    ASSERT_TRUE(shown);
    EXPECT_EQ(form->spr, nullptr);
    h.RunFor(3.1, 0.05f);
    EXPECT_EQ(ActiveScene(), "Login");
}

TEST_F(AppScenesTest, MainSceneChainOpensTheBasePageOrSendsTheUserBackToLogin) {
    servers::BackendServer server(servers::BackendServerOptions{});
    servers::RegisterBackendModules(server);
    std::string error;
    ASSERT_TRUE(server.Start(&error)) << error;
    PointAt(server.BaseUrl());

    // The token has to be issued by the same server that will be asked to accept it.
    SignIn(server.IssueToken("user-1"));
    GameEntry::Base->Shutdown(fw::ShutdownType::None);
    h.app().Scenes().LoadScene("Main");
    h.Step();
    // The base page opens (a new user's set-up page may come up over it).
    ASSERT_TRUE(h.PumpUntil(
        [&] { return GameEntry::UI.Get() && GameEntry::UI->HasUIForm(UIFormAssetNames::FirstPage); }, 20));
    EXPECT_TRUE(GameEntry::Procedure->IsCurrent<ShowUIProcedure>());
    EXPECT_EQ(ActiveScene(), "Main");

    // A token the server refuses: the user record fails, back to login with
    // the login data cleared.
    SignIn("not-a-token");
    GameEntry::Base->Shutdown(fw::ShutdownType::None);
    h.app().Scenes().LoadScene("Main");
    h.Step();
    ASSERT_TRUE(h.PumpUntil([&] { return ActiveScene() == "Login"; }, 20));
    h.Step();
    auto login = GameEntry::UserData->GetUserLoginData();
    // A missing record and a record with an empty token both count as logged out.
    EXPECT_TRUE(!login || login->token.empty());
}

TEST_F(AppScenesTest, InitUserDataProcedureWaitsForBothAnswersAndMovesOnce) {
    h.app().Scenes().LoadScene("Login");
    h.Step();
    h.Step();
    struct Owner {
        fw::ProcedureOwner owner;
        InitUserDataProcedure init;
        ConnectWebSocketProcedure connect;
        ShowUIProcedure show;
    };
    auto o = std::make_unique<Owner>();
    o->owner.Add(&o->init);
    o->owner.Add(&o->connect);
    o->owner.Add(&o->show);
    o->owner.Start(&o->init);  // no store in this scene's table: both answers false
    // Set after Start, because starting fills in both answers itself and would overwrite earlier
    // values.
    o->init.userData = InitUserDataProcedure::Flag::True;
    o->init.sysData = InitUserDataProcedure::Flag::Unset;
    o->owner.Update(0.016f, 0.016f);
    EXPECT_EQ(o->owner.CurrentState(), &o->init) << "waits for the second answer";
    o->init.sysData = InitUserDataProcedure::Flag::True;
    o->owner.Update(0.016f, 0.016f);
    // The socket procedure hands on within the same Update, so a single call ends in show and not
    // in connect.
    EXPECT_EQ(o->owner.CurrentState(), &o->show) << "both fine in one frame: one transition, through the socket";
    // The owner keeps plain pointers to the three states and, being declared first, is destroyed
    // after them. It therefore has to let go of them while they still exist.
    o->owner.Shutdown();
}
