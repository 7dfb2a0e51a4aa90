#include "account/settings/SettingsFixture.h"

#include <atomic>

#include "account/settings/AccountPages.h"
#include "backend/api/MorvexaWebAPIBase.h"
#include "engine/canvas/RectTransform.h"
#include "servers/backend/Database.h"

using namespace login_test;
using settings_test::kRows;
using settings_test::Shoot;

namespace {

// The area is kept without its plus sign, as the sign-in takes it; the pages put "+" before it
// when they show it.
constexpr const char* kArea = "886";
constexpr const char* kNumber = "0911111111";
constexpr const char* kNewNumber = "0922222222";

// Settings page fixture with a server clock the test moves by hand and helpers for the code
// pop-up.
class AccountPagesTest : public settings_test::SettingsPageTest {
protected:
    void SetUp() override {
        // The stand-in's SMS clock is the test's: a code right after the
        // login's needs the server's 60 s to pass.
        serverClock = [this] { return serverNow.load(); };
        // These send times are static and survive from one test to the next. At -60 more than 60 s
        // have passed as soon as the app's clock is above zero, so the first send of each test is
        // free.
        MorvexaWebAPIBase::LastSendVerificationCodeTime = -60;
        MorvexaWebAPIBase::LastSendVerificationCodeTime2 = -60;
        SettingsPageTest::SetUp();
    }

    AccountAndSecurityForm* OpenAccount() {
        // Gives null if the sign-in fails, so callers assert on the page. The sign-in used up a
        // code, and moving the server on by 61 s lets the next request through its 60 s limit.
        if (!EnterMainAs(kArea, kNumber)) return nullptr;
        auto* page = OpenInfoPage<AccountAndSecurityForm>("AccountAndSecurity");
        serverNow += 61;
        return page;
    }
    // The confirmation panel's "get code": the code pop-up for the login number.
    VerificationCodePop* AskCodeOnPanel(AccountAndSecurityForm* page) {
        // Opens the bottom sheet from the row and then presses the button of the same name inside
        // it. The short runs give the sheet and the pop-up time to move into place, since a tap
        // goes to what is under it. The result is null if no pop-up came.
        EXPECT_TRUE(ui.Tap(PathOf(page, kRows + "ChangePhoneBtn")));
        h.RunFor(0.4);
        EXPECT_TRUE(ui.Tap(PathOf(page, "DownItemView/Sheet/ChangePhoneBtn")));
        Settle();
        h.RunFor(0.3);
        return Popped<VerificationCodePop>();
    }
    std::string CodeField(VerificationCodePop* pop) { return pop->gameObject()->Path() + "/Panel/List/CodeInput/Field"; }
    // Types `code` into the pop-up and taps OK; whether OK took the tap.
    bool EnterCode(VerificationCodePop* pop, const std::string& code) {
        // Typing adds to what the field already holds, so earlier digits have to be deleted first.
        // The result is false when OK is disabled and the tap goes nowhere.
        EXPECT_TRUE(ui.Type(CodeField(pop), code));
        h.Step();
        const bool took = ui.Tap(pop->gameObject()->Path() + "/Panel/OkBtn");
        Settle();
        return took;
    }
    std::string ResendLabel(VerificationCodePop* pop) { return pop->ReSendCodeText->text(); }
    // Builds the expected label the way the button shows it, for example "59s" followed by the
    // translated words.
    std::string Waiting(int seconds) { return std::to_string(seconds) + "s" + GameEntry::GetLocalText("Retrievable after"); }

    // Seconds on the server's clock. It is atomic because the server reads it through the callback
    // while the test moves it on.
    std::atomic<int64_t> serverNow{1'700'000'000};
};

TEST_F(AccountPagesTest, TheResendButtonCountsDownFrom59AndWaitsMoreThan60Seconds) {
    auto* page = OpenAccount();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->PhoneText->text(), kNumber);
    auto* pop = AskCodeOnPanel(page);
    ASSERT_NE(pop, nullptr);
    EXPECT_FALSE(page->DownItemView->isVisible()) << "the panel hides when the code is on its way";
    EXPECT_NE(pop->TipText->text().find(kNumber), std::string::npos);
    // Part of a second has gone by since the code was sent, so 59 whole seconds are left.
    EXPECT_EQ(ResendLabel(pop), Waiting(59));
    EXPECT_FALSE(pop->ReSendCodeBtn->interactable());

    // The clock at exactly 60 s and just past it (times between 30 and 120 s
    // keep the float differences exact).
    const float now0 = MorvexaWebAPIAccount::SecondsSinceStartup();
    // Runs the app on to at least 31 s if it is younger, which together with the upper check keeps
    // the time in the range named above.
    if (now0 < 31) h.RunFor(31 - now0);
    const float now = MorvexaWebAPIAccount::SecondsSinceStartup();
    ASSERT_LT(now, 120);
    // Moving the send time back stands in for waiting. A step of zero length then refreshes the
    // button without adding time, so the difference is exactly 60.
    MorvexaWebAPIBase::LastSendVerificationCodeTime = now - 60;
    h.Step(0);
    EXPECT_FALSE(pop->ReSendCodeBtn->interactable()) << "still waiting at exactly 60 s";
    EXPECT_EQ(ResendLabel(pop), Waiting(0));
    // 60.25 is just over the limit, and a quarter has an exact binary form, so rounding cannot
    // blur the border.
    MorvexaWebAPIBase::LastSendVerificationCodeTime = now - 60.25f;
    h.Step(0);
    EXPECT_TRUE(pop->ReSendCodeBtn->interactable());
    EXPECT_EQ(ResendLabel(pop), GameEntry::GetLocalText("Reacquire"));

    // A resend asks again and starts the clock anew.
    serverNow += 61;
    const size_t sends = client->Count("sendVerificationCode");
    ASSERT_TRUE(ui.Tap(pop->gameObject()->Path() + "/Panel/List/ReSendCodeBtn"));
    Settle();
    EXPECT_EQ(client->Count("sendVerificationCode"), sends + 1);
    EXPECT_FALSE(pop->ReSendCodeBtn->interactable());
    EXPECT_EQ(ResendLabel(pop), Waiting(59));
}

// Goes through the whole change: a code to the current number, the new number, a code to that one,
// and the forced return to the login scene.
TEST_F(AccountPagesTest, APhoneChangeEndsInTheLoginSceneAndTheServerHoldsTheNewNumber) {
    auto* page = OpenAccount();
    ASSERT_NE(page, nullptr);
    h.RunFor(0.5);
    Shoot("settings-account");
    ASSERT_TRUE(ui.Tap(PathOf(page, kRows + "ChangePhoneBtn")));
    h.RunFor(0.5);
    Shoot("settings-account-panel");
    // Closes the sheet by its cover first, so that the helper below also proves that it can be
    // opened again.
    ASSERT_TRUE(ui.Tap(PathOf(page, "DownItemView/Cover")));
    h.RunFor(0.5);
    EXPECT_FALSE(page->DownItemView->isVisible()) << "a tap beside the sheet hides it";
    auto* pop = AskCodeOnPanel(page);
    ASSERT_NE(pop, nullptr);
    Shoot("settings-account-code");
    // Kept for later, because its send clock is compared with that of the second page.
    auto* panel = page->DownItemView->GetComponent<AccountAndSecurity_ChildForm>();

    // OK stays off up to 3 characters.
    ASSERT_TRUE(ui.Type(CodeField(pop), "123"));
    h.Step();
    EXPECT_FALSE(pop->OkBtn->interactable());
    EXPECT_FALSE(ui.Tap(pop->gameObject()->Path() + "/Panel/OkBtn"));
    // Puts the focus back into the field and deletes the three digits; otherwise the real code
    // would be added after "123".
    ASSERT_TRUE(ui.Tap(CodeField(pop)));
    for (int i = 0; i < 3; ++i) ui.Key(engine::KeyCode::Backspace);
    ASSERT_TRUE(EnterCode(pop, SmsCode(kArea, kNumber)));

    auto* second = Current<ChangePhoneNumber2Form>();
    ASSERT_NE(second, nullptr) << CurrentPage();
    EXPECT_NE(second->TipText->text().find(std::string("+") + kArea + " " + kNumber), std::string::npos);
    EXPECT_EQ(second->PhoneAreaText->text(), std::string("+") + kArea);
    // The new number's clock is its own; the current number's is running.
    EXPECT_TRUE(second->CanSendVerificationCode());
    EXPECT_FALSE(panel->CanSendVerificationCode());

    ASSERT_TRUE(ui.Type(PathOf(second, "InputPhone/Field"), kNewNumber));
    h.RunFor(0.5);
    Shoot("settings-account-new-number");
    ASSERT_TRUE(ui.Tap(PathOf(second, "OkBtn")));
    Settle();
    h.RunFor(0.3);
    auto* pop2 = Popped<VerificationCodePop>();
    ASSERT_NE(pop2, nullptr);
    // The first pop-up object may still exist, so this makes sure the new one was found and not
    // the old.
    EXPECT_NE(pop2, pop);
    EXPECT_FALSE(second->CanSendVerificationCode());
    EXPECT_EQ(ResendLabel(pop2), Waiting(59));
    ASSERT_TRUE(EnterCode(pop2, SmsCode(kArea, kNewNumber)));

    ASSERT_TRUE(Pump([&] { return ActiveScene() == "Login" && CurrentPage() == UIFormAssetNames::View_Login; }));
    auto login = GameEntry::UserData->GetUserLoginData();
    ASSERT_TRUE(login);
    // After a phone change the stored login is not removed but holds "0" for token and number.
    EXPECT_EQ(login->token, "0");
    EXPECT_EQ(login->phoneNumber, "0");
    // Only accounts that are still open count. A single row with the new number shows that the
    // account was changed and no second one was added; column 1 of the query is the number.
    auto rows = server->Db()->Query("SELECT mobile_code, mobile FROM accounts WHERE closed_at IS NULL");
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 1u);
    EXPECT_EQ(servers::Database::Text((*rows)[0][1]), kNewNumber);
}

TEST_F(AccountPagesTest, AClosureSharesTheClockAndEndsInTheLoginSceneWithTheOldTokenRefused) {
    auto* page = OpenAccount();
    ASSERT_NE(page, nullptr);
    // Copied now, because the closure empties the stored login and the token is needed at the end
    // to ask the server about it.
    const std::string token = GameEntry::UserData->GetUserLoginData()->token;
    auto* pop = AskCodeOnPanel(page);
    ASSERT_NE(pop, nullptr);
    // Leaves the pop-up without using the code. The send time stays, and that is what the closure
    // page is checked against.
    ASSERT_TRUE(ui.Tap(pop->gameObject()->Path() + "/Panel/BackBtn"));
    h.RunFor(0.4);

    auto* closure = TapRow<LogoutForm>(page, "LogoutBtn");
    ASSERT_NE(closure, nullptr);
    h.RunFor(0.5);
    Shoot("settings-account-closure");
    EXPECT_FALSE(closure->CanSendVerificationCode()) << "the change-phone panel's code counts here too";
    serverNow += 61;
    ASSERT_TRUE(ui.Tap(PathOf(closure, "LogoutBtn")));
    Settle();
    h.RunFor(0.3);
    auto* code = Popped<VerificationCodePop>();
    ASSERT_NE(code, nullptr);
    // Picks a code that is certain to be wrong: "000000" normally, and "111111" should the server
    // have issued just that.
    ASSERT_TRUE(EnterCode(code, "000000" == SmsCode(kArea, kNumber) ? "111111" : "000000"));
    EXPECT_EQ(Current<LogoutForm>(), closure) << "a wrong code leaves the page as it was";
    ASSERT_TRUE(ui.Tap(CodeField(code)));
    // Six digits were typed, so six deletions empty the field for the right code.
    for (int i = 0; i < 6; ++i) ui.Key(engine::KeyCode::Backspace);
    ASSERT_TRUE(EnterCode(code, SmsCode(kArea, kNumber)));

    ASSERT_TRUE(Pump([&] { return ActiveScene() == "Login" && CurrentPage() == UIFormAssetNames::View_Login; }));
    auto login = GameEntry::UserData->GetUserLoginData();
    // A closure leaves no login at all or one with empty fields, unlike the "0" entries after a
    // phone change or a log out.
    EXPECT_TRUE(!login || (login->token.empty() && login->phoneNumber.empty())) << "an empty record";
    EXPECT_FALSE(server->UserOfToken(token)) << "the old token is refused";
}

TEST_F(AccountPagesTest, WithoutANumberThePhoneRowsAreHiddenAndLogOutStillWorks) {
    ASSERT_TRUE(EnterMain());
    // Works on a copy and stores it before the page is opened, so that the page finds a login
    // without a number.
    auto login = *GameEntry::UserData->GetUserLoginData();
    login.phoneNumber.clear();
    GameEntry::UserData->SetUserLoginData(login);
    auto* page = OpenInfoPage<AccountAndSecurityForm>("AccountAndSecurity");
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->ifNullPhoneNumberHide.size(), 3u);
    for (auto& go : page->ifNullPhoneNumberHide) EXPECT_FALSE(go->activeSelf()) << go->name();
    // Checks the whole chain of parents, so the button must not sit below one of the three hidden
    // objects.
    EXPECT_TRUE(page->QuitBtn->gameObject()->activeInHierarchy());
    ASSERT_TRUE(ui.Tap(PathOf(page, "QuitBtn")));
    ASSERT_TRUE(Pump([&] { return ActiveScene() == "Login" && CurrentPage() == UIFormAssetNames::View_Login; }));
    EXPECT_EQ(GameEntry::UserData->GetUserLoginData()->token, "0");
}

}  // namespace

namespace {

// Opens the second phone page directly from the account page, so no code is needed to reach the
// area list.
TEST_F(AccountPagesTest, TheAreaButtonOpensTheCallingCodesAndAPickSetsItsLabel) {
    ASSERT_TRUE(EnterMain());
    auto* account = OpenInfoPage<AccountAndSecurityForm>("AccountAndSecurity");
    ASSERT_NE(account, nullptr);
    account->PushAndOpen(UIFormAssetNames::UIView_E02_2_1_2_InputChangePhoneNumber2);
    h.Step();
    auto* page = Current<ChangePhoneNumber2Form>();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->PhoneAreaText->text(), "+86") << "the stored area";
    auto* panel = page->SelectPhoneAreaUIView.Get();
    EXPECT_FALSE(panel->UIView->isVisible());

    ASSERT_TRUE(ui.Tap(PathOf(page, "PhoneAreaBtn")));
    Settle();
    h.RunFor(0.5);
    EXPECT_TRUE(panel->UIView->isVisible());
    auto* list = panel->SelectArea.Get();
    // Row 1 is picked below, so the list needs at least two entries.
    ASSERT_GT(list->Data()->Count(), 1) << "the codes came from the server";
    settings_test::Shoot("settings-account-area-codes");
    // Taken from the data before the tap, so that the label is compared with the entry itself. Row
    // 1 is used because a pick that always gave the first row would go unnoticed with row 0.
    const std::string code = (*list->Data())[1].phoneCode;
    // Rows share their name, so the second is tapped where it is drawn.
    auto* button = list->GetItemViewsHolderIfVisible(1)->root()->FindChild("Button")->GetComponent<engine::RectTransform>();
    // The centre is worked out in the button's own coordinates and then carried to the canvas, so
    // it is right wherever the list has placed the row.
    const engine::Rect r = button->rect();
    ASSERT_TRUE(ui.TapAt(button->LocalToWorld().Apply({r.xMin() + r.width / 2, r.yMin() + r.height / 2})));
    h.RunFor(0.5);
    EXPECT_EQ(page->PhoneAreaText->text(), "+" + code);
    EXPECT_FALSE(panel->UIView->isVisible()) << "a pick hides the panel";

    // Opens the panel a second time and leaves it by its back button, which has to keep the code
    // picked before.
    ASSERT_TRUE(ui.Tap(PathOf(page, "PhoneAreaBtn")));
    h.RunFor(0.5);
    ASSERT_TRUE(ui.Tap(PathOf(page, "SelectPhoneArea/TitleBar/BackBtn")));
    h.RunFor(0.5);
    EXPECT_FALSE(panel->UIView->isVisible()) << "and so does its back button";
    EXPECT_EQ(page->PhoneAreaText->text(), "+" + code);
}

}  // namespace
