#pragma once

#include "account/login/LoginSceneFixture.h"

#include <cstdlib>
#include <filesystem>

#include "account/login/LoginCtrl.h"
#include "engine/canvas/Canvas.h"
#include "engine/render/Offscreen.h"
#include "shell/MorvexaUIComponent.h"
#include "training/home/HomePageBottomView.h"
#include "account/settings/SettingPages.h"
#include "ui/theme/Theme.h"

namespace settings_test {

using namespace login_test;

// Rows of a page's scrolling column.
inline const std::string kRows = "/List/Viewport/Content/";

// The settings pages in the app's "Main" scene against the stand-in.
class SettingsPageTest : public LoginSceneTest {
protected:
    // Signed in with a token of a user the stand-in makes on the fly (no
    // account, no phone number on the server), on the home tab of "Main".
    bool EnterMain() {
        h.app().Scenes().LoadScene("Login");
        h.Step();
        h.Step();
        StoreLogin(server->IssueToken("user-1"));
        if (!Pump([&] { return ActiveScene() == "Main" && GameEntry::UIStack.Get() &&
                               GameEntry::UI->HasUIForm(UIFormAssetNames::FirstPage); }))
            return false;
        return WaitHome();
    }
    // Signed in through the login scene with an SMS code as the account of
    // the number (made at its first login), on the home tab of "Main".
    bool EnterMainAs(const std::string& area, const std::string& number) {
        if (!EnterLogin()) return false;
        backend::UserLoginData data;
        data.phoneArea = area;
        data.phoneNumber = number;
        bool sent = false, signedIn = false;
        LoginCtrl::SendVerificationCode(data, [&] { sent = true; }, [](const std::string&) {});
        if (!Pump([&] { return sent; })) return false;
        LoginCtrl::Login(SmsCode(area, number), data, [&] { signedIn = true; }, [](const std::string&) {});
        if (!Pump([&] { return signedIn; })) return false;
        LoginCtrl::LoginSuccess();
        if (!Pump([&] { return ActiveScene() == "Main" && GameEntry::UIStack.Get() &&
                               GameEntry::UI->HasUIForm(UIFormAssetNames::FirstPage); }))
            return false;
        return WaitHome();
    }
    // A new user is sent to the newcomer set-up once a run: leave it.
    bool WaitHome() {
        Settle();
        if (CurrentPage() == UIFormAssetNames::UIView_F03_SelectDate) GameEntry::UIStack->Back();
        return Pump([&] { return CurrentPage() != UIFormAssetNames::UIView_F03_SelectDate &&
                                 !engine::UIPopup::IsAlive(GameEntry::UIStack->loadingPop); });
    }
    // My tab → settings button → the hub.
    SettingHomeForm* OpenHub() {
        auto* bar = engine::GameObject::FindObjectOfType<HomePageBottomView>();
        if (!bar || !ui.Tap(bar->MyToggle->gameObject()->Path())) return nullptr;
        h.Step();
        auto* my = GameEntry::UIStack->CurrentPanel();
        if (!my || !ui.Tap(PathOf(my, "TitleBar/SettingBtn"))) return nullptr;
        h.Step();
        return Current<SettingHomeForm>();
    }
    // Hub → personal information → the row's page.
    template <class Form>
    Form* OpenInfoPage(const std::string& row) {
        auto* hub = OpenHub();
        if (!hub) return nullptr;
        auto* info = TapRow<MyInfoForm>(hub, "MyInfoBtn");
        return info ? TapRow<Form>(info, row) : nullptr;
    }
    template <class Form>
    Form* TapRow(engine::Component* page, const std::string& row) {
        EXPECT_TRUE(ui.Tap(PathOf(page, kRows + row))) << row;
        h.Step();
        return Current<Form>();
    }
    void TapBack() {
        EXPECT_TRUE(ui.Tap(PathOf(GameEntry::UIStack->CurrentPanel(), "TitleBar/Back")));
        h.Step();
    }
    // The newest pop-up with behaviour `Pop` (shown or on its way).
    template <class Pop>
    Pop* Popped() {
        Pop* found = nullptr;
        for (auto* p : engine::GameObject::FindObjectsOfType<Pop>())
            if (auto* popup = p->template GetComponent<engine::UIPopup>(); popup && popup->isVisible()) found = p;
        return found;
    }

    engine::UiDriver ui;
};

// The screen as drawn now; saved as <name>.png under
// $MORVEXA_TEST_SCREENSHOTS when that is set.
inline engine::TexturePtr Shoot(const std::string& name) {
    engine::Canvas::ForceUpdateCanvases();
    engine::OffscreenRenderer target(engine::Screen::width(), engine::Screen::height());
    target.Render(theme::color::Background);
    if (const char* dir = std::getenv("MORVEXA_TEST_SCREENSHOTS"); dir && *dir) {
        std::filesystem::create_directories(dir);
        target.SavePng(std::filesystem::path(dir) / (name + ".png"));
    }
    return target.ReadPixels();
}

// Whether the pixel at a screen point (y up) is near colour `c`.
inline bool Near(const engine::TexturePtr& picture, engine::Vec2 point, engine::Color c, int tolerance = 10) {
    auto p = picture->GetPixel(static_cast<int>(point.x), picture->Height() - 1 - static_cast<int>(point.y));
    auto byte = [](float v) { return static_cast<int>(v * 255 + 0.5f); };
    return std::abs(p.r - byte(c.r)) <= tolerance && std::abs(p.g - byte(c.g)) <= tolerance &&
           std::abs(p.b - byte(c.b)) <= tolerance;
}

}  // namespace settings_test
