/*
 * Works the login form and the verification code form as a user would: engine::UiDriver types and
 * taps by object path, and the results are read from the widgets, the current page and the
 * requests sent. EnterLogin gives the login form and ToCodeForm goes on from there to the code
 * form. Many checks come after h.Step(), because the forms react to input on a later frame. Where
 * a control is disabled or locked, a false result from ui.Tap is itself what the test expects.
 */
#include "LoginSceneFixture.h"

#include "engine/canvas/Dropdown.h"
#include "engine/canvas/Image.h"
#include "shell/h5/H5UIView.h"

using namespace login_test;

namespace {

// The drop-down's option object of that text, while its list is open.
std::string OptionPath(engine::Dropdown& dropdown, const std::string& text) {
    // The list object exists while the drop-down is open, so the path has to be looked up after
    // the tap that opens it. A closed list or an unknown text gives an empty path.
    auto* list = dropdown.listObject();
    if (!list) return {};
    // The ": " before the text makes the match exact: looking for "86" compares with ": 86", which
    // a name ending in ": 886" does not match.
    for (auto* toggle : list->GetComponentsInChildren<engine::Toggle>())
        if (toggle->gameObject()->name().ends_with(": " + text)) return toggle->gameObject()->Path();
    return {};
}

}  // namespace

TEST_F(LoginSceneTest, NextNeedsTheAgreementAndATapOnItShowsTheTip) {
    auto* form = EnterLogin();
    ASSERT_NE(form, nullptr);
    engine::UiDriver ui;
    auto* next = form->nextPage.Get();
    auto* tip = form->gameObject()->FindChild("tip");
    ASSERT_TRUE(next && tip);

    // This number is valid for area 886, so the missing agreement is the one reason left for Next
    // to be disabled.
    ASSERT_TRUE(ui.Type(PathOf(form, "phoneNumber/Field"), "0912345678"));
    h.Step();
    EXPECT_FALSE(next->interactable()) << "a number alone does not enable Next";
    EXPECT_FALSE(tip->activeSelf());
    EXPECT_FALSE(ui.Tap(PathOf(form, "nextPage"))) << "the disabled Next takes no tap";
    h.Step();
    EXPECT_TRUE(tip->activeSelf()) << "the tap on it showed the tip";
    EXPECT_EQ(CurrentPage(), UIFormAssetNames::View_Login);

    ASSERT_TRUE(ui.Tap(PathOf(form, "agreeToggle")));
    h.Step();
    EXPECT_TRUE(next->interactable());
    EXPECT_FALSE(tip->activeSelf()) << "ticking the agreement hides the tip";
    // The number is still valid here, which shows that the agreement is checked again whenever it
    // changes and not just the first time.
    ASSERT_TRUE(ui.Tap(PathOf(form, "agreeToggle")));
    h.Step();
    EXPECT_FALSE(next->interactable()) << "unticked again, whatever the number";

    // The agreements open as in-app pages once the server sent them.
    ASSERT_TRUE(Pump([&] { return form->faqInfoList.size() == 2; }));
    ASSERT_TRUE(ui.Tap(PathOf(form, "privacyAgreement")));
    h.Step();
    auto* page = Current<H5UIView>();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->Title->text(), "Privacy policy");
    // Closes the agreement page so that the next tap reaches the login form underneath.
    GameEntry::UIStack->Back();
    h.Step();

    ASSERT_TRUE(ui.Tap(PathOf(form, "languageButton")));
    h.Step();
    EXPECT_EQ(CurrentPage(), UIFormAssetNames::UIView_E00_1_LanguageSetting);
}

TEST_F(LoginSceneTest, TheAreaSelectorOpensOnlyAfterTheUnlockCodeAndEightySixTakesElevenDigits) {
    LoginConfig config;
    config.unlockCode = "12345678";
    // Has to come before EnterLogin, so that the form comes up with this unlock code in force.
    LoginConfig::Override(config);
    auto* form = EnterLogin();
    ASSERT_NE(form, nullptr);
    engine::UiDriver ui;
    auto* area = form->phoneArea.Get();
    auto* number = form->phoneNumber.Get();
    ASSERT_TRUE(area && number);
    ASSERT_EQ(area->options.size(), 2u);
    EXPECT_EQ(area->options[area->value()].text, "886");

    // The tap is refused and the list must also stay closed; the two are checked separately.
    EXPECT_FALSE(ui.Tap(PathOf(form, "phoneNumber/phoneArea")));
    h.Step();
    EXPECT_FALSE(area->IsExpanded()) << "locked until the code is typed";
    // The unlock code is typed into the phone number field itself; there is no separate input for
    // it.
    ASSERT_TRUE(ui.Type(PathOf(form, "phoneNumber/Field"), "12345678"));
    h.Step();
    ASSERT_TRUE(ui.Tap(PathOf(form, "phoneNumber/phoneArea")));
    h.Step();
    ASSERT_TRUE(area->IsExpanded());
    ASSERT_TRUE(ui.Tap(OptionPath(*area, "86")));
    h.Step();
    EXPECT_EQ(area->options[area->value()].text, "86");
    // Choosing the area changes both the field's limit and its hint, and the two have to name the
    // same number of digits, 11 for area 86.
    EXPECT_EQ(number->characterLimit(), 11);
    auto* hint = form->gameObject()->FindChild("phoneNumber/Field/Placeholder")->GetComponent<engine::Text>();
    EXPECT_EQ(hint->text(), GameEntry::GetLocalText("Input") + "11" + GameEntry::GetLocalText("Bit Door Number"));

    // Area "86" numbers are not checked here: the server decides.
    number->set_text("123");
    ASSERT_TRUE(ui.Tap(PathOf(form, "agreeToggle")));
    h.Step();
    // "123" would be too short for area 886 and keep the user on the form; with area 86 the same
    // text goes through to the code form.
    ASSERT_TRUE(ui.Tap(PathOf(form, "nextPage")));
    h.Step();
    EXPECT_EQ(CurrentPage(), UIFormAssetNames::View_GetVerificationCode);
    EXPECT_EQ(form->userData->phoneArea, "86");
}

TEST_F(LoginSceneTest, ARefusedNumberStaysOnTheFormAndTheDemoNumberBecomesItsAccount) {
    auto* form = EnterLogin();
    ASSERT_NE(form, nullptr);
    engine::UiDriver ui;
    // Ten digits, but they begin with "08" instead of "09", so the form refuses the number before
    // a code is requested.
    ASSERT_TRUE(ui.Type(PathOf(form, "phoneNumber/Field"), "0812345678"));
    ASSERT_TRUE(ui.Tap(PathOf(form, "agreeToggle")));
    h.Step();
    ASSERT_TRUE(ui.Tap(PathOf(form, "nextPage")));
    h.Step();
    EXPECT_EQ(CurrentPage(), UIFormAssetNames::View_Login);
    EXPECT_EQ(client->Count("sendVerificationCode"), 0u);

    const auto& demo = *LoginConfig::Get().demo;
    // set_text replaces the refused number, while Type would add to it. The agreement is still
    // ticked from before, so Next can be tapped at once.
    form->phoneNumber->set_text(demo.number);
    ASSERT_TRUE(ui.Tap(PathOf(form, "nextPage")));
    h.Step();
    ASSERT_EQ(CurrentPage(), UIFormAssetNames::View_GetVerificationCode);
    // The number typed is not the one used: both area and number are swapped for those of the
    // configured account, and the code is then sent to that account's number.
    EXPECT_EQ(form->userData->phoneArea, demo.accountArea);
    EXPECT_EQ(form->userData->phoneNumber, demo.accountNumber);
    ASSERT_TRUE(Pump([&] { return !SmsCode(demo.accountArea, demo.accountNumber).empty(); }));
}

TEST_F(LoginSceneTest, EveryOpenAsksForACodeAndOnlyAnAcceptedOneRestartsTheCountdown) {
    auto* form = EnterLogin();
    ASSERT_NE(form, nullptr);
    // Nine digits are typed here, and the form puts the missing 0 in front before passing the
    // number on.
    auto* code = ToCodeForm(form, "912345678");
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(code->phoneNumber->text(), " 0912345678");
    // The countdown starts when the server has accepted the request, not when the page opens, so
    // the test waits for it before measuring.
    ASSERT_TRUE(Pump([&] { return VerificationCodeCountdown::IsStartCountdown; }));
    EXPECT_FALSE(SmsCode("886", "0912345678").empty());
    h.RunFor(10, 0.1f);
    // 10 s after the start about 50 s are left, so the countdown runs from 60. The tolerance
    // covers the frames between the start and this measurement.
    EXPECT_NEAR(VerificationCodeCountdown::time, 50, 0.5);
    EXPECT_FALSE(code->restartButton->gameObject()->activeSelf());
    EXPECT_TRUE(code->countdownParent->activeSelf());
    EXPECT_EQ(code->countdownNumber->text(), "50");

    // Back and Next again: a new request, which the server refuses this
    // soon; the countdown goes on from where it was.
    engine::UiDriver ui;
    ASSERT_TRUE(ui.Tap(PathOf(code, "TitleBar/Back")));
    h.Step();
    ASSERT_EQ(CurrentPage(), UIFormAssetNames::View_Login);
    ASSERT_TRUE(ui.Tap(PathOf(form, "nextPage")));
    h.Step();
    ASSERT_EQ(client->Count("sendVerificationCode"), 2u);
    Settle();
    // An accepted request would have put the countdown back to about 60, so a value below 50 shows
    // that it simply went on.
    EXPECT_LT(VerificationCodeCountdown::time, 50) << "a refused request leaves the countdown alone";

    // Less than 50 s are left, so 51 s more take the countdown to its end. It must stop at exactly
    // 0 and not go negative, and the restart button then takes the place of the countdown. `code`
    // is still the page reached by the first Next; Back did not destroy it.
    h.RunFor(51, 0.25f);
    EXPECT_EQ(VerificationCodeCountdown::time, 0);
    EXPECT_TRUE(code->restartButton->gameObject()->activeSelf());
    EXPECT_FALSE(code->countdownParent->activeSelf());
}

TEST_F(LoginSceneTest, TheSixthDigitSignsInOnceAndTheRecordIsStoredEncrypted) {
    auto* form = EnterLogin();
    ASSERT_NE(form, nullptr);
    auto* code = ToCodeForm(form, "0912345678");
    ASSERT_NE(code, nullptr);
    ASSERT_TRUE(Pump([&] { return !SmsCode("886", "0912345678").empty(); }));
    const std::string sms = SmsCode("886", "0912345678");
    engine::UiDriver ui;
    const std::string field = PathOf(code, "VerificationCode/Field");
    // Typing five of the six digits first shows that an incomplete code sends nothing.
    ASSERT_TRUE(ui.Type(field, sms.substr(0, 5)));
    EXPECT_EQ(client->Count("vask/login"), 0u);
    ASSERT_TRUE(ui.Type(field, sms.substr(5)));
    EXPECT_EQ(client->Count("vask/login"), 1u) << "the last digit submits without a tap";
    EXPECT_TRUE(code->LodingImage->activeSelf());
    // Mid-request: the button takes no tap and a retyped digit sends nothing.
    EXPECT_FALSE(ui.Tap(PathOf(code, "loginButton")));
    // The tap puts the focus back on the field so that the Backspace goes there. Deleting and
    // retyping the last digit completes the code a second time, which would submit again if a
    // request under way did not block it.
    ASSERT_TRUE(ui.Tap(field));
    ui.Key(engine::KeyCode::Backspace);
    EXPECT_EQ(code->VerificationCode->text(), sms.substr(0, 5));
    ASSERT_TRUE(ui.Type(field, sms.substr(5)));
    h.Step();
    EXPECT_FALSE(code->loginButton->interactable());
    EXPECT_EQ(client->Count("vask/login"), 1u);

    ASSERT_TRUE(Pump([&] { return ActiveScene() == "Main"; }));
    EXPECT_EQ(client->Count("checkUserStatus"), 1u);
    auto asked = Tracked("get_VerificationCode");
    ASSERT_EQ(asked.size(), 1u);
    // std::get throws if the property holds another type, so this line checks the type as well as
    // the value.
    EXPECT_EQ(std::get<std::string>(asked[0].front().second), "0912345678");
    auto results = Tracked("login_Result");
    ASSERT_EQ(results.size(), 1u);
    // Finds a property by name, so the checks below do not depend on the order in which the event
    // lists them.
    auto property = [&](const std::string& name) {
        for (const auto& [key, value] : results[0])
            if (key == name) return value;
        return platform::AnalyticsValue{};
    };
    EXPECT_EQ(std::get<bool>(property("if_success")), true);
    // The result event carries the number with the leading space that the code form displays,
    // while the stored record below has it without one.
    EXPECT_EQ(std::get<std::string>(property("phone_number")), " 0912345678");
    h.Step();
    auto login = GameEntry::UserData->GetUserLoginData();
    ASSERT_TRUE(login);
    EXPECT_EQ(login->phoneNumber, "0912345678");
    EXPECT_EQ(login->phoneArea, "886");
    EXPECT_EQ(login->version, "1.0.0");
    EXPECT_TRUE(server->UserOfToken(login->token)) << "the token the server issued";
    const std::string stored = StoredLoginText();
    // Needed before the two searches: in an empty text neither token nor number would be found,
    // and they would pass without proving anything.
    EXPECT_FALSE(stored.empty());
    EXPECT_EQ(stored.find(login->token), std::string::npos) << "stored encrypted";
    EXPECT_EQ(stored.find("0912345678"), std::string::npos);
    for (const auto& line : Logs()) EXPECT_EQ(line.find(login->token), std::string::npos) << line;
}

TEST_F(LoginSceneTest, AWrongCodeEnablesTheButtonAgainAndAFailedUserRecordReturnsToLoginCleared) {
    auto* form = EnterLogin();
    ASSERT_NE(form, nullptr);
    auto* code = ToCodeForm(form, "0912345678");
    ASSERT_NE(code, nullptr);
    ASSERT_TRUE(Pump([&] { return !SmsCode("886", "0912345678").empty(); }));
    engine::UiDriver ui;
    const std::string field = PathOf(code, "VerificationCode/Field");
    // Picks a code that is certain to be wrong, even if the real one happens to be "000000".
    ASSERT_TRUE(ui.Type(field, "000000" == SmsCode("886", "0912345678") ? "111111" : "000000"));
    Settle();
    EXPECT_EQ(ActiveScene(), "Login");
    EXPECT_FALSE(code->LoginInFlight());
    EXPECT_TRUE(code->loginButton->interactable()) << "a failed attempt can be made again";
    EXPECT_FALSE(code->dlIsSuccess);

    // The right code, but the user record cannot be fetched.
    client->bend = [](platform::HttpClientRequest& r) {
        // Redirects the user record request alone. The code is accepted as usual, and the login
        // fails one step later.
        auto at = r.url.find("getUserInfoVOByToken");
        if (at != std::string::npos) r.url.replace(at, std::string("getUserInfoVOByToken").size(), "nowhere");
    };
    // The six digits of the failed attempt are still in the field, and typing adds to what is
    // there.
    code->VerificationCode->set_text("");
    // The login scene is loaded again and the old form destroyed with it. The weak reference
    // becomes null then, which tells the new login form from the one that was open before the
    // attempt.
    engine::Weak<A05_GetVerificationCode> old(code);
    ASSERT_TRUE(ui.Type(field, SmsCode("886", "0912345678")));
    ASSERT_TRUE(Pump([&] { return !old.Get() && CurrentPage() == UIFormAssetNames::View_Login; }))
        << "a fresh login scene";
    EXPECT_EQ(ActiveScene(), "Login");
    auto login = GameEntry::UserData->GetUserLoginData();
    // No record at all and a record with an empty token both count as cleared.
    EXPECT_TRUE(!login || login->token.empty()) << "the login data were cleared";
}
