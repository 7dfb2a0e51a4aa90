/*
 * Runs the login scene from start to finish against a test server and checks where it ends up. The
 * tests choose a starting state, pump frames until a condition holds, and then read things such as
 * the active scene, the current page and the requests that `client` recorded. Tests of a stored
 * token start through LoadLoginWithRecord, because the record has to be in place before the form
 * sends its probe; tests of the version and configuration steps load the scene directly. Failures
 * come from rewriting URLs in `client->bend`, stopping the server or revoking a token. Request
 * counts add up over a test, so later checks use running totals or an earlier count.
 */
#include "LoginSceneFixture.h"

#include "account/login/CheckToken.h"
#include "account/login/LoginCtrl.h"
#include "account/login/LogoutListen.h"
#include "backend/api/WebRequestFailEvent.h"
#include "framework/EventComponent.h"
#include "servers/backend/PartnerTokens.h"
#include "services/onlinetime/BuriedPoint.h"
#include "shell/MorvexaUIComponent.h"
#include "shell/PopUpdataVer.h"

using namespace login_test;

namespace {

// A partner token the development channel signed ("<partner user>.<sign>"),
// as the stand-in prints it at start. (Padding inside a value, "abc==", is
// the link parser's test.)
std::string PartnerToken() {
    const std::string channel = servers::kDevPartnerChannel;
    // The result has to be the same on each call: a test compares the token the request carried
    // with a fresh call of this function. The channel name both picks the table entry and takes
    // part in the signing, so it must match the channelUuid put in the link.
    return servers::SignPartnerToken(servers::DefaultPartnerChannels().at(channel), channel, "dev-partner-user");
}
std::string PartnerLink() {
    // The bare `Login` piece has no '=', so it does not become a key; the three pairs after it are
    // what the partner request is checked for.
    return std::string("morvexa://login?Login&channelUuid=") + servers::kDevPartnerChannel +
           "&dulmEduToken=" + PartnerToken() + "&operatorCode=1";
}
// The request that tries the stored token when the login form comes up. Its count tells whether a
// sign-in went through the probe or some other way.
constexpr const char* kProbe = "special/show/list";

// Makes every request to `path` fail (404) while `when` holds.
std::function<void(platform::HttpClientRequest&)> FailWhile(std::string path, std::function<bool()> when) {
    // Both arguments are copied into the returned function, so it outlives this call. Variables
    // that `when` captured by reference still have to live as long as requests pass through the
    // bend.
    return [path, when](platform::HttpClientRequest& r) {
        auto at = r.url.find(path);
        // `when` runs once per request whose URL contains the path, because && stops when the
        // search fails; a predicate that counts its calls therefore counts matching requests. Just
        // the matched part is replaced, and the rest of the URL stays as it was.
        if (at != std::string::npos && when()) r.url.replace(at, path.size(), "nowhere");
    };
}

}  // namespace

// Adds a start with a chosen login record, and a check that partner link contents stay out of the
// log.
class LoginFlowsTest : public LoginSceneTest {
protected:
    // Loads "Login" and stores `token` as the login record before the
    // form (and so the probe) comes up.
    void LoadLoginWithRecord(const std::string& token) {
        h.app().Scenes().LoadScene("Login");
        // Two steps are enough for GameEntry::UserData to exist and few enough that the form has
        // not yet sent its probe. Stepping further before the record is written would let the
        // probe go out with the old one.
        h.Step();
        h.Step();
        // A failed ASSERT here returns from this helper alone; the calling test goes on to its
        // next line.
        ASSERT_NE(GameEntry::UserData.Get(), nullptr);
        // "0" selects the record that a log-out leaves, written by the same ClearUserData call,
        // and not a token the server issued.
        if (token == "0")
            LoginCtrl::ClearUserData();
        else
            StoreLogin(token);
    }
    // Looks for the link's scheme and key names as well as the token, so a log line that quotes
    // part of the link fails even when the token itself was cut out.
    void ExpectNothingSecretLogged() {
        for (const auto& line : Logs()) {
            for (const std::string& secret :
                 {PartnerToken(), std::string("abc=="), std::string("dulmEduToken"), std::string("channelUuid"),
                  std::string("morvexa://"), std::string("operatorCode")})
                EXPECT_EQ(line.find(secret), std::string::npos) << line;
        }
    }
};

TEST_F(LoginFlowsTest, AStoredTokenEntersMain) {
    LoadLoginWithRecord(server->IssueToken("user-1"));
    ASSERT_TRUE(Pump([&] { return ActiveScene() == "Main"; }));
    // One probe is enough to enter Main; a higher count would mean that it was repeated on the
    // way.
    EXPECT_EQ(client->Count(kProbe), 1u);
}

// The probe goes out even for a logged-out record, with "0" in its token header. The test first
// waits for that request, then settles and runs one more second, so that a late scene change or
// pop-up has time to appear before the checks that nothing happened.
TEST_F(LoginFlowsTest, ALoggedOutRecordStaysOnTheLoginForm) {
    LoadLoginWithRecord("0");
    ASSERT_TRUE(Pump([&] { return CurrentPage() == UIFormAssetNames::View_Login; }));
    ASSERT_TRUE(Pump([&] { return client->Count(kProbe) == 1; }));
    Settle();
    h.RunFor(1);
    EXPECT_EQ(ActiveScene(), "Login");
    EXPECT_EQ(CurrentPage(), UIFormAssetNames::View_Login);
    EXPECT_EQ(FindRequestHeader(client->To(kProbe).back(), "token"), "0") << "the log-out record's token";
    EXPECT_TRUE(engine::GameObject::FindObjectsOfType<LogoutPopup>().empty()) << "no forced-logout pop-up in Login";
}

TEST_F(LoginFlowsTest, ALaunchPartnerLinkSignsInAfterTheFormWithoutTheProbe) {
    // Set before the scene loads, so the login form finds it as the launch link instead of
    // receiving it as an arriving one. The stored token is valid and could enter Main by itself,
    // which is why the probe count of 0 below matters.
    links->SetLaunchURL(PartnerLink());
    LoadLoginWithRecord(server->IssueToken("user-1"));
    ASSERT_TRUE(Pump([&] { return CurrentPage() == UIFormAssetNames::View_Login; }));
    EXPECT_EQ(client->Count("dulmEduLogin"), 0u) << "handled once the form is set up";
    ASSERT_TRUE(Pump([&] { return ActiveScene() == "Main"; }));
    EXPECT_EQ(client->Count(kProbe), 0u) << "the link replaces the stored-token probe";
    auto partner = client->To("dulmEduLogin");
    ASSERT_EQ(partner.size(), 1u);
    EXPECT_EQ(Field(partner[0], "dulmEduToken"), PartnerToken()) << "the token arrives whole";
    EXPECT_EQ(Field(partner[0], "channelUuid"), servers::kDevPartnerChannel);
    EXPECT_EQ(Field(partner[0], "operatorCode"), "1");
    h.Step();
    auto login = GameEntry::UserData->GetUserLoginData();
    ASSERT_TRUE(login);
    EXPECT_TRUE(server->UserOfToken(login->token));
    // A partner sign-in has no phone number and stores an empty one, unlike the "0" that a log-out
    // writes.
    EXPECT_EQ(login->phoneNumber, "");
    EXPECT_EQ(login->version, "1.0.0");
    ExpectNothingSecretLogged();
}

TEST_F(LoginFlowsTest, ARepeatedKeySendsNothingAndAPlainLinkRerunsTheProbeOnlyInLogin) {
    LoadLoginWithRecord("0");
    ASSERT_TRUE(Pump([&] { return CurrentPage() == UIFormAssetNames::View_Login; }));
    ASSERT_TRUE(Pump([&] { return client->Count(kProbe) == 1; }));
    Settle();

    // channelUuid occurs twice, with a and b. The whole link is rejected instead of one value
    // being picked, so no partner request goes out.
    links->Arrive("morvexa://login?Login&channelUuid=a&dulmEduToken=x&channelUuid=b");
    Settle();
    EXPECT_EQ(client->Count("dulmEduLogin"), 0u);
    EXPECT_EQ(ActiveScene(), "Login");

    // %7B%7D is the URL encoding of {}. The link has no partner keys and so counts as plain: the
    // probe count goes from 1 to 2.
    links->Arrive("morvexa://open?param=%7B%7D");
    Settle();
    EXPECT_EQ(client->Count(kProbe), 2u) << "a plain link in Login runs the probe again";

    // Signed in: the same link in Main does not probe.
    StoreLogin(server->IssueToken("user-1"));
    // Still in Login, so this link sets off the probe again, now with the token just stored, and
    // that probe enters Main.
    links->Arrive("morvexa://open");
    ASSERT_TRUE(Pump([&] { return ActiveScene() == "Main"; }));
    // Read after Main is active, so the probe that led there is already included and a difference
    // can come only from the next link.
    const size_t probes = client->Count(kProbe);
    links->Arrive("morvexa://open?param=%7B%7D");
    Settle();
    EXPECT_EQ(client->Count(kProbe), probes);
    ExpectNothingSecretLogged();
}

// Covers LogOut in Login, where scene, requests and record must stay unchanged, and then a forced
// log-out from Main through the pop-up's button.
TEST_F(LoginFlowsTest, LogOutDoesNothingInLoginAndInMainLeavesTheAccountOnce) {
    auto* form = EnterLogin();
    ASSERT_NE(form, nullptr);
    const std::string before = StoredLoginText();
    LoginCtrl::LogOut();
    Settle();
    EXPECT_EQ(ActiveScene(), "Login");
    EXPECT_EQ(client->Count("loginOut"), 0u);
    EXPECT_EQ(StoredLoginText(), before);

    const std::string token = server->IssueToken("user-1");
    StoreLogin(token);
    LoginCtrl::LoginSuccess();
    // Waits for the online-time setting as well as the scene, because the end of the test checks
    // that the log-out closes and clears it.
    ASSERT_TRUE(Pump([&] { return ActiveScene() == "Main" && BuriedPoint::HasInsertUserOnlineTimeSetting(); }));
    h.RunFor(0.5);  // the listener subscribes a frame after it starts

    // Signed out elsewhere: two refused requests, one pop-up.
    server->RevokeToken(token);
    MorvexaWebAPI::ShowHomePageList(nullptr);
    MorvexaWebAPI::ShowHomePageList(nullptr);
    Settle();
    auto popups = engine::GameObject::FindObjectsOfType<LogoutPopup>();
    ASSERT_EQ(popups.size(), 1u);
    auto* popup = popups[0]->gameObject()->GetComponent<engine::UIPopup>();
    EXPECT_EQ(popup->Label(0)->text(), GameEntry::GetLocalText("logout.Offline"));
    EXPECT_EQ(popup->Label(1)->text(), GameEntry::GetLocalText("logout.confirm"));

    // Remembers how many push calls were made before the tap. The search below starts at this
    // offset, so an earlier CleanAllAlias cannot satisfy it.
    const size_t aliasCalls = push->Calls().size();
    h.RunFor(1);  // the pop-up's show animation
    engine::UiDriver ui;
    ASSERT_TRUE(ui.Tap(popups[0]->button->gameObject()->Path()));
    // `auto` takes one copy, so both iterators passed to std::find belong to the same vector.
    auto calls = push->Calls();
    EXPECT_NE(std::find(calls.begin() + static_cast<long>(aliasCalls), calls.end(), "CleanAllAlias"), calls.end());
    auto quits = client->To("insertUserOnlineTime");
    ASSERT_FALSE(quits.empty());
    // The last online-time request is the one that counts here; earlier ones may lack quit=1
    // without failing the test.
    EXPECT_EQ(Field(quits.back(), "quit"), "1") << "the online-time record closed as a log-out";
    EXPECT_EQ(client->Count("loginOut"), 1u);
    // The record is read through GameEntry::UserData, so the wait covers that component as well as
    // the scene name.
    ASSERT_TRUE(Pump([&] { return ActiveScene() == "Login" && GameEntry::UserData.Get(); }));
    auto login = GameEntry::UserData->GetUserLoginData();
    ASSERT_TRUE(login);
    // A log-out leaves a record with "0" as token and number instead of removing the record.
    EXPECT_EQ(login->token, "0");
    EXPECT_EQ(login->phoneNumber, "0");
    EXPECT_FALSE(BuriedPoint::HasInsertUserOnlineTimeSetting());
}

TEST_F(LoginFlowsTest, ANewerServerVersionShowsTheUpdatePopUpMandatoryForTypeZero) {
    // The app's version is 1.0.0 and the row offers 1.0.0.1. A missing part ranks lower, so the
    // server's version is newer by its fourth part alone. The assertion on the result makes sure
    // that the row went in before the scene asks for it.
    ASSERT_GE(server->Db()->Run("INSERT INTO app_versions VALUES (10, 'Android', '1.0.0.1', 'Next', '1', '0', '', "
                                "'Everything new.', 0, '', '', '2025-01-01 00:00:00')"),
              1);
    h.app().Scenes().LoadScene("Login");
    PopUpdataVer* pop = nullptr;
    ASSERT_TRUE(Pump([&] { return (pop = engine::GameObject::FindObjectOfType<PopUpdataVer>()) != nullptr; }));
    auto* popup = pop->gameObject()->GetComponent<engine::UIPopup>();
    EXPECT_TRUE(pop->IsMandatoryUpdate());
    EXPECT_FALSE(pop->closeButton->gameObject()->activeSelf());
    EXPECT_EQ(popup->Label(0)->text(), GameEntry::GetLocalText("New version found"));
    EXPECT_EQ(popup->Label(1)->text(), "Everything new.");
    // The login form is held back while the pop-up is shown.
    EXPECT_NE(CurrentPage(), UIFormAssetNames::View_Login);

    // Optional: its close button opens the login form.
    server->Db()->Run("UPDATE app_versions SET update_type = '1' WHERE id = 10");
    // The framework is shut down before the scene is loaded a second time, so the version check
    // runs afresh and reads the changed row.
    GameEntry::Base->Shutdown(fw::ShutdownType::None);
    h.app().Scenes().LoadScene("Login");
    h.Step();
    ASSERT_TRUE(Pump([&] {
        // Looked up anew on each pass. A mandatory pop-up left from the first half would not end
        // the wait, because the condition asks for one that is not mandatory.
        pop = engine::GameObject::FindObjectOfType<PopUpdataVer>();
        return pop && !pop->IsMandatoryUpdate();
    }));
    h.RunFor(1);
    engine::UiDriver ui;
    ASSERT_TRUE(ui.Tap(pop->closeButton->gameObject()->Path()));
    h.Step();
    EXPECT_EQ(CurrentPage(), UIFormAssetNames::View_Login);
}

TEST_F(LoginFlowsTest, AStoppedServerIsAskedAgainAfterGrowingDelaysBehindTheLoadingPopUp) {
    server->Stop();
    h.app().Scenes().LoadScene("Login");
    // Waits for app time, not for a number of requests, so that the retry delays themselves decide
    // how many requests fit in.
    ASSERT_TRUE(Pump([&] { return h.app().time().time > 200; }, 60, 0.5f));
    std::vector<double> sent;
    for (const auto& [at, url] : client->sentAt)
        if (url.find("selectVersion") != std::string::npos) sent.push_back(at);
    // 2, 4, 8, 16, 32, 60, 60 ... seconds apart: a handful in 200 s.
    ASSERT_GE(sent.size(), 4u);
    // With the first request at 0, the next ones fall at 2, 6, 14, 30, 62, 122 and 182 s: 8
    // requests within 200 s, which is the upper bound.
    EXPECT_LE(sent.size(), 8u);
    float expected = 2;
    // Checks lower bounds only, since the time a request takes to fail lengthens the gap. The
    // bound is 2 for request 1, 4 for request 2 and 32 for request 5; then 64 is capped to 60. The
    // 0.01 allows for rounding.
    for (size_t i = 1; i < sent.size(); ++i, expected = std::min(expected * 2, 60.0f))
        EXPECT_GE(sent[i] - sent[i - 1], expected - 0.01) << "request " << i;
    EXPECT_TRUE(engine::UIPopup::IsAlive(GameEntry::UIStack->loadingPop)) << "the pop-up stays up";
    EXPECT_NE(CurrentPage(), UIFormAssetNames::View_Login);
}

TEST_F(LoginFlowsTest, AConfigurationFailureIsRetriedUntilTheFormOpens) {
    bool failing = true;
    client->bend = FailWhile("getSysConfigList", [&] { return failing; });
    h.app().Scenes().LoadScene("Login");
    // A second configuration request shows that the first failure was retried; the form must still
    // be closed at that point.
    ASSERT_TRUE(Pump([&] { return client->Count("getSysConfigList") >= 2; }, 30, 0.25f));
    EXPECT_TRUE(engine::UIPopup::IsAlive(GameEntry::UIStack->loadingPop));
    EXPECT_NE(CurrentPage(), UIFormAssetNames::View_Login);
    // The bend holds this flag by reference, so the next retry passes without a new bend being
    // installed.
    failing = false;
    ASSERT_TRUE(Pump([&] { return CurrentPage() == UIFormAssetNames::View_Login; }, 30, 0.25f));
    // The retries repeat the configuration request alone, so the version count stays at 2 however
    // many attempts were needed.
    EXPECT_EQ(client->Count("selectVersion"), 2u) << "one probe of the network, one version check";
}

TEST_F(LoginFlowsTest, APartnerLoginDuringTheVersionChainLeavesMainAlone) {
    // Signed in by the probe, then a partner link while in Main: log-out,
    // a new login scene whose chain is stuck on the configuration, and the
    // partner login entering Main before that chain ends.
    LoadLoginWithRecord(server->IssueToken("user-1"));
    ASSERT_TRUE(Pump([&] { return ActiveScene() == "Main"; }));
    // The failure depends on the active scene: configuration requests fail in Login and pass again
    // once Main is active. A retry left over from the old chain could therefore succeed in Main
    // and carry on, which the checks at the end would notice.
    client->bend = FailWhile("getSysConfigList", [&] { return ActiveScene() == "Login"; });
    links->Arrive(PartnerLink());
    ASSERT_TRUE(Pump([&] { return ActiveScene() == "Login"; }));
    // The base page opens (a new user's set-up page may come up over it).
    ASSERT_TRUE(Pump([&] { return ActiveScene() == "Main" && GameEntry::UI.Get() &&
                                    GameEntry::UI->HasUIForm(UIFormAssetNames::FirstPage); }));
    const size_t versionChecks = client->Count("selectVersion");
    // Runs to 400 s of app time, far longer than the 60 s at which the delays between version
    // requests are capped, so a leftover step has had its chance to run.
    h.PumpUntil([&] { return h.app().time().time > 400; }, 60, 0.5f);
    EXPECT_EQ(client->Count("selectVersion"), versionChecks) << "the old chain's steps were dropped";
    EXPECT_FALSE(GameEntry::UI->HasUIForm(UIFormAssetNames::View_Login));
    EXPECT_EQ(ActiveScene(), "Main");
    ExpectNothingSecretLogged();
}

TEST_F(LoginFlowsTest, ForcedLogoutOnAClosedAccountUsesItsOwnTexts) {
    const std::string token = server->IssueToken("user-1");
    LoadLoginWithRecord(token);
    ASSERT_TRUE(Pump([&] { return ActiveScene() == "Main"; }));
    // The log-out listener subscribes shortly after Main starts; events fired before that would
    // open no pop-up.
    h.RunFor(0.5);
    // The 500 comes first on purpose. A single pop-up carrying the closed-account texts shows that
    // the 403 opened it and that the 500 opened none.
    GameEntry::Event->Fire(nullptr, WebRequestFailEvent::Create(500));
    GameEntry::Event->Fire(nullptr, WebRequestFailEvent::Create(403));
    h.Step();
    auto popups = engine::GameObject::FindObjectsOfType<LogoutPopup>();
    ASSERT_EQ(popups.size(), 1u);
    auto* popup = popups[0]->gameObject()->GetComponent<engine::UIPopup>();
    EXPECT_EQ(popup->Label(0)->text(), GameEntry::GetLocalText("CancelAccount.CancelAccount"));
    EXPECT_EQ(popup->Label(1)->text(), GameEntry::GetLocalText("CancelAccount.confirm"));
}

TEST_F(LoginFlowsTest, LoginCtrlHelpersReportOkAndNeverTheToken) {
    ASSERT_NE(EnterLogin(), nullptr);
    backend::UserLoginData data;
    data.phoneArea = "886";
    data.phoneNumber = "0922222222";
    std::vector<std::string> messages;
    bool sent = false, signedIn = false;
    LoginCtrl::SendVerificationCode(data, [&] { sent = true; }, [&](const std::string& m) { messages.push_back(m); });
    // The code has to have been sent before SmsCode can return it for the two sign-in attempts
    // below.
    ASSERT_TRUE(Pump([&] { return sent; }));
    // Guarantees a wrong code: "000000" is used unless that happens to be the real one, and then
    // "111111" is.
    LoginCtrl::Login("000000" == SmsCode("886", "0922222222") ? "111111" : "000000", data, [&] { signedIn = true; },
                     [&](const std::string& m) { messages.push_back(m); });
    Settle();
    EXPECT_FALSE(signedIn);
    LoginCtrl::Login(SmsCode("886", "0922222222"), data, [&] { signedIn = true; },
                     [&](const std::string& m) { messages.push_back(m); });
    ASSERT_TRUE(Pump([&] { return signedIn; }));
    // One message each from the sent code, the refused sign-in and the accepted one, in that
    // order.
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0], "OK");
    EXPECT_NE(messages[1], "OK") << "a refused code is reported";
    EXPECT_EQ(messages[2], "OK") << "the token stays out of the caller's display";
    auto login = GameEntry::UserData->GetUserLoginData();
    ASSERT_TRUE(login);
    EXPECT_TRUE(server->UserOfToken(login->token));
}

TEST_F(LoginFlowsTest, AFailedVersionCheckShowsItsMessageAndIsAskedAgain) {
    int versionRequests = 0;
    // The predicate counts as it is asked: request 1 passes, request 2 fails, and request 3 passes
    // again.
    auto failSecond = FailWhile("selectVersion", [&] { return ++versionRequests == 2; });
    client->bend = [&](platform::HttpClientRequest& r) {
        if (r.url.find("selectVersion") != std::string::npos) failSecond(r);
    };
    h.app().Scenes().LoadScene("Login");
    ASSERT_TRUE(Pump([&] {
        for (auto* popup : engine::GameObject::FindObjectsOfType<engine::UIPopup>())
            if (popup->popupName() == "Toast") return true;
        return false;
    }, 20, 0.1f)) << "the failure's message";
    ASSERT_TRUE(Pump([&] { return CurrentPage() == UIFormAssetNames::View_Login; }, 20, 0.1f));
    // The first request, the failed second and its repeat make 3, so the retry does not start over
    // from the first.
    EXPECT_EQ(client->Count("selectVersion"), 3u);
}
