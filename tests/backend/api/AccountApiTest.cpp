#include <gtest/gtest.h>

#include "StandInApiFixture.h"
#include "servers/backend/PartnerTokens.h"

namespace standin_test {
namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;
using Method = platform::HttpMethod;

class AccountApiTest : public StandInApiTest {
protected:
    // Calls `send(ok, fail)` with ResponseData callbacks and waits for one.
    template <class Send>
    std::optional<backend::ResponseData> Call(Send send) {
        // The flag is a member shared with the tests' own callbacks; a true left from an earlier
        // call would end the wait at once.
        done = false;
        std::optional<backend::ResponseData> failure;
        send([this](const backend::ResponseData&) { done = true; },
             [this, &failure](const backend::ResponseData& f) {
                 failure = f;
                 done = true;
             });
        Wait([this] { return done; });
        return failure;  // none = success
    }

    // Needs at least one recorded request, and shows the call under test only until the next one
    // is sent.
    platform::HttpClientRequest LastRequest() { return client->Requests().back(); }

    bool done = false;
};

TEST_F(AccountApiTest, LoginWithAWrongAndARightCodeAndNoCodeInAnyLogLine) {
    // Created before the first call, so the search at the end covers the whole exchange.
    engine::LogCapture log;
    token = "left-over";  // the login page's calls carry no header even so
    bool sent = false;
    // The flag follows the reply's code, so an answer that refuses the SMS does not count as sent.
    MorvexaWebAPI::SendVerificationCodeW(
        0, "86", "13800000001", [&](const backend::SendVerificationCode& r) { sent = r.code == 0; }, nullptr);
    Wait([&] { return sent; });
    auto codeRequest = LastRequest();
    EXPECT_EQ(codeRequest.method, Method::Get);
    EXPECT_EQ(QueryOf(codeRequest.url), "type=0&userMobileCode=86&userMobile=13800000001");
    EXPECT_TRUE(codeRequest.headers.empty());
    ASSERT_EQ(Sms().size(), 1u);
    const std::string code = LastSmsCode();
    token.clear();

    // Picks a code sure to differ: 000000 unless that is the real one, in which case 111111.
    const std::string wrong = code == "000000" ? "111111" : "000000";
    std::optional<backend::ResponseData> failure;
    done = false;
    MorvexaWebAPI::Login(
        "13800000001", wrong, "86", LoginMode::VerificationCode, [&](const backend::JLogin&) { done = true; },
        [&](const backend::ResponseData& f) {
            failure = f;
            done = true;
        });
    Wait([&] { return done; });
    ASSERT_TRUE(failure.has_value());
    EXPECT_NE(failure->code, 0);
    // The refusal shows in the reply's non-zero code, while the one event so far is a 200. A
    // refused token is different: the logout test gets a 401 event.
    EXPECT_EQ(events, std::vector<int>{200});

    // The login mode is not sent: PhoneNumber gives the same four fields.
    backend::JLogin login;
    done = false;
    MorvexaWebAPI::Login(
        "13800000001", code, "86", LoginMode::PhoneNumber,
        [&](const backend::JLogin& r) {
            login = r;
            done = true;
        },
        [&](const backend::ResponseData& f) {
            ADD_FAILURE() << f.msg;
            done = true;
        });
    Wait([&] { return done; });
    auto loginRequest = LastRequest();
    EXPECT_EQ(loginRequest.method, Method::Post);
    EXPECT_TRUE(loginRequest.headers.empty());
    ASSERT_EQ(loginRequest.body.kind, platform::HttpBody::Kind::UrlEncodedForm);
    Fields sentFields;
    // Copied into name and value pairs so that one comparison covers names, values, order and any
    // surplus field.
    for (const auto& f : loginRequest.body.fields) sentFields.emplace_back(f.name, f.value);
    EXPECT_EQ(sentFields, (Fields{{"mobileCode", "86"}, {"mobile", "13800000001"}, {"messageCode", code},
                                  {"loginEquipment", "Android"}}));
    EXPECT_EQ(login.code, 0);
    EXPECT_EQ(login.msg.size(), 32u) << "the token comes in msg";
    EXPECT_TRUE(login.isFristLogin);

    // The token opens the signed-in calls; a second login is no first one.
    token = login.msg;
    bool listed = false;
    MorvexaWebAPI::ShowHomePageList([&](const backend::JHomePageList&) { listed = true; });
    Wait([&] { return listed; });
    serverNow += 61;
    EXPECT_FALSE(SignIn("13800000001").isFristLogin);

    // The token must not be empty here: an empty string is found at position 0 of every line and
    // would fail the check.
    for (const auto& line : log.Lines()) {
        for (const auto& s : Sms()) EXPECT_EQ(line.text.find(s.code), std::string::npos) << line.text;
        EXPECT_EQ(line.text.find(token), std::string::npos) << line.text;
    }
}

TEST_F(AccountApiTest, LogoutRevokesTheTokenAndPartnerLoginIssuesOne) {
    SignIn("13800000002");
    EXPECT_FALSE(Call([](auto ok, auto fail) { MorvexaWebAPI::LoginOut(ok, fail); }).has_value());
    // Compares the whole header list, so a second header would fail as well as a wrong token.
    EXPECT_EQ(LastRequest().headers, (platform::HttpHeaders{{"token", token}}));
    EXPECT_TRUE(LastRequest().body.fields.empty());

    // The stored token is refused now: the login page hears it as a 401.
    events.clear();
    bool listed = false;
    MorvexaWebAPI::ShowHomePageList([&](const backend::JHomePageList&) { listed = true; });
    // Waits for the event, because the list callback is expected to stay silent and could not end
    // the wait.
    Wait([&] { return !events.empty(); });
    EXPECT_FALSE(listed);
    EXPECT_EQ(events, std::vector<int>{401});

    token.clear();
    std::string partnerToken;
    done = false;
    const std::string channel = servers::kDevPartnerChannel;
    // Signs with the entry the default channel table holds for this channel; at() throws if there
    // is none.
    const std::string signedToken =
        servers::SignPartnerToken(servers::DefaultPartnerChannels().at(channel), channel, "partner-abc");
    MorvexaWebAPI::DulmEduLogin(
        channel, signedToken, "op-9",
        [&](const backend::ResponseData& r) {
            partnerToken = r.msg;
            done = true;
        },
        nullptr);
    Wait([&] { return done; });
    Fields sentFields;
    for (const auto& f : LastRequest().body.fields) sentFields.emplace_back(f.name, f.value);
    EXPECT_EQ(sentFields, (Fields{{"channelUuid", channel}, {"loginEquipment", "Android"},
                                  {"dulmEduToken", signedToken}, {"operatorCode", "op-9"}}));
    EXPECT_TRUE(LastRequest().headers.empty());
    ASSERT_FALSE(partnerToken.empty());
    // From here the list call runs on the partner's token alone, which shows that it opens the
    // same signed-in calls as an SMS login.
    token = partnerToken;
    listed = false;
    MorvexaWebAPI::ShowHomePageList([&](const backend::JHomePageList&) { listed = true; });
    Wait([&] { return listed; });
}

TEST_F(AccountApiTest, InAppCodesStampTheirResendTimeEvenWhenTheSendFails) {
    h.RunFor(100);
    ASSERT_TRUE(MorvexaWebAPI::CanRequestVerificationCode(MorvexaWebAPI::LastSendVerificationCodeTime))
        << "the stamps start at -60";

    // No login yet: the signed-in call goes without any header and fails.
    const float before = MorvexaWebAPI::SecondsSinceStartup();
    // The clock is read just before the call and has to equal the stamp afterwards, so the stamp
    // must be taken when the call is made, not when its answer arrives.
    auto failure = Call([](auto ok, auto fail) {
        MorvexaWebAPI::SendVerificationCode(VerificationCodeType::Logout, "13800000003", "86", ok, fail);
    });
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->code, 401);
    EXPECT_TRUE(LastRequest().headers.empty());
    EXPECT_EQ(QueryOf(LastRequest().url), "type=1&userMobile=13800000003&userMobileCode=86");
    EXPECT_FLOAT_EQ(MorvexaWebAPI::LastSendVerificationCodeTime, before);
    EXPECT_FALSE(MorvexaWebAPI::CanRequestVerificationCode(MorvexaWebAPI::LastSendVerificationCodeTime));
    // The full wait is 60 seconds; the limit of 58 leaves room for the time the answer took.
    EXPECT_GE(MorvexaWebAPI::VerificationCodeWaitSeconds(MorvexaWebAPI::LastSendVerificationCodeTime), 58);

    // The code to a new number has a stamp of its own, which is also set although the call fails.
    const float before2 = MorvexaWebAPI::SecondsSinceStartup();
    ASSERT_TRUE(Call([](auto ok, auto fail) { MorvexaWebAPI::UserReplaceNewMobileVerify2("13900000003", "86", ok, fail); })
                    .has_value());
    EXPECT_FLOAT_EQ(MorvexaWebAPI::LastSendVerificationCodeTime2, before2);
    EXPECT_EQ(QueryOf(LastRequest().url), "newMobile=13900000003&newMobileCode=86");

    h.RunFor(61);
    EXPECT_TRUE(MorvexaWebAPI::CanRequestVerificationCode(MorvexaWebAPI::LastSendVerificationCodeTime));
    // More than 60 seconds have passed since the stamp, and the wait stops at 0 instead of going
    // negative.
    EXPECT_EQ(MorvexaWebAPI::VerificationCodeWaitSeconds(MorvexaWebAPI::LastSendVerificationCodeTime), 0);
}

TEST_F(AccountApiTest, ClosingTheAccountAndChangingThePhoneNumber) {
    engine::LogCapture log;
    SignIn("13800000004");
    // Sends a code to the old number and returns the newest SMS code. The message behind
    // EXPECT_FALSE is evaluated only on failure, when `f` does hold a value.
    auto sendCode = [this](VerificationCodeType type) {
        serverNow += 61;
        auto f = Call([type](auto ok, auto fail) {
            MorvexaWebAPI::SendVerificationCode(type, "13800000004", "86", ok, fail);
        });
        EXPECT_FALSE(f.has_value()) << f->msg;
        EXPECT_EQ(LastRequest().headers, (platform::HttpHeaders{{"token", token}}));
        return LastSmsCode();
    };

    // Phone change: current number, then a code to the new one, then switch.
    std::string code = sendCode(VerificationCodeType::ChangePhoneNumber);
    // An empty result means success. The steps are asserted because each needs the one before it
    // to have worked.
    ASSERT_FALSE(Call([&](auto ok, auto fail) { MorvexaWebAPI::UserReplaceMobileVerify1(code, ok, fail); }));
    EXPECT_EQ(LastQuery(), (Fields{{"verificationCode", code}}));
    ASSERT_FALSE(
        Call([&](auto ok, auto fail) { MorvexaWebAPI::UserReplaceNewMobileVerify2("13900000004", "86", ok, fail); }));
    // Checked before the code is read: without a new SMS, LastSmsCode would hand back the code of
    // the old number.
    ASSERT_EQ(Sms().back().mobile, "13900000004");
    std::string newCode = LastSmsCode();
    ASSERT_FALSE(Call([&](auto ok, auto fail) {
        MorvexaWebAPI::UpdateUserLoginMobile3("13900000004", "86", newCode, ok, fail);
    }));
    EXPECT_EQ(LastQuery(),
              (Fields{{"newMobile", "13900000004"}, {"newMobileCode", "86"}, {"verificationCode", newCode}}));

    backend::SendcheckUserStatus status;
    done = false;
    MorvexaWebAPI::SendCheckUserStatus(
        "86", "13800000004",
        [&](const backend::SendcheckUserStatus& r) {
            status = r;
            done = true;
        },
        nullptr);
    Wait([&] { return done; });
    EXPECT_EQ(LastQuery(), (Fields{{"userMobileCode", "86"}, {"userMobile", "13800000004"}}));
    EXPECT_FALSE(status.data.status) << "the old number has no account any more";
    serverNow += 61;
    EXPECT_FALSE(SignIn("13900000004").isFristLogin) << "the same account under the new number";

    // Closing needs the code of a closing SMS; a wrong one changes nothing.
    auto failure = Call([](auto ok, auto fail) { MorvexaWebAPI::UserLogout("999999x", ok, fail); });
    ASSERT_TRUE(failure.has_value());
    serverNow += 61;
    // Sent by hand because sendCode is tied to the old number, while the account now belongs to
    // the new one.
    bool sent = false;
    MorvexaWebAPI::SendVerificationCode(VerificationCodeType::Logout, "13900000004", "86",
                                        [&](const backend::ResponseData&) { sent = true; }, nullptr);
    Wait([&] { return sent; });
    std::string closeCode = LastSmsCode();
    ASSERT_FALSE(Call([&](auto ok, auto fail) { MorvexaWebAPI::UserLogout(closeCode, ok, fail); }));
    EXPECT_EQ(LastQuery(), (Fields{{"verificationCode", closeCode}}));
    serverNow += 61;
    EXPECT_TRUE(SignIn("13900000004").isFristLogin) << "a closed account's number signs up anew";

    // Goes over every SMS of the test, so the codes for both numbers and for the closing are all
    // looked for.
    for (const auto& line : log.Lines())
        for (const auto& s : Sms()) EXPECT_EQ(line.text.find(s.code), std::string::npos) << line.text;
}

TEST_F(AccountApiTest, CountryCodesBeforeLoginAndTheUncheckedStatusCall) {
    backend::AreaCodeData codes;
    done = false;
    MorvexaWebAPI::GetALLMobileCode(
        [&](const backend::AreaCodeData& r) {
            codes = r;
            done = true;
        },
        [&](const backend::ResponseData& f) {
            ADD_FAILURE() << f.msg;
            done = true;
        });
    Wait([&] { return done; });
    ASSERT_FALSE(codes.data.empty());
    EXPECT_EQ(codes.data.front().phoneCode, "86");
    EXPECT_EQ(codes.data.front().countryEnglish, "China");

    // A token is set on purpose: the empty headers below then show that this call leaves it out,
    // not that there was none to send.
    token = "t";
    // Drops the request for the country codes, so that the single one counted below is the status
    // call.
    client->Clear();
    MorvexaWebAPI::SendCheckUserStatusTrue(server->BaseUrl() + "/anything?x=1");
    // The call takes no callbacks, so its end is read from the client having nothing pending and
    // from the event.
    Wait([&] { return client->Pending() == 0 && !events.empty(); });
    auto sent = client->Requests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].url, server->BaseUrl() + "/anything?x=1");
    EXPECT_TRUE(sent[0].headers.empty());
    // The path is unknown to the server, and the 404 still arrives as an event although the caller
    // hears nothing.
    EXPECT_EQ(events, std::vector<int>{404});
}

}  // namespace
}  // namespace standin_test
