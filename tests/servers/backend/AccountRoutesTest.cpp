/*
 * Calls the account routes over HTTP on a local server and follows accounts through sign-in, phone
 * change and closing. Verification codes are caught by a callback instead of being sent, so a test
 * requests a code, reads it with LastCode and passes it to the next call. A sign-in returns a
 * token, which later calls send as a header. Time is a counter that the tests advance by hand,
 * because a number must wait 60 seconds between two codes.
 */
#include "servers/backend/AccountRoutes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include "engine/core/Log.h"
#include "servers/backend/BackendServer.h"

namespace servers {
namespace {

using nlohmann::json;

class AccountRoutesTest : public ::testing::Test {
protected:
    void SetUp() override {
        AccountRoutesOptions options;
        // The routes read the test's counter in place of the real clock. It is atomic because
        // requests are handled outside the test's thread.
        options.nowSeconds = [this] { return now.load(); };
        // The routes are registered before the server starts, so they are in place when the first
        // request arrives.
        RegisterAccountRoutes(server_, options);
        std::string error;
        ASSERT_TRUE(server_.Start(&error)) << error;
    }

    json Call(const std::string& method, const std::string& path, const httplib::Params& params,
              const std::string& token = "", int* status = nullptr) {
        // A new client per call keeps nothing between requests; the token header is all that ties
        // a call to an account.
        httplib::Client client("127.0.0.1", server_.Port());
        httplib::Headers headers;
        if (!token.empty()) headers.emplace("token", token);
        auto res = method == "GET" ? client.Get("/vask-api/vask/" + path, params, headers)
                                   : client.Post("/vask-api/vask/" + path, headers, params);
        if (!res) return json();
        if (status) *status = res->status;
        // With exceptions switched off, a body that is not JSON yields a discarded value instead
        // of ending the test with a throw.
        return json::parse(res->body, nullptr, false);
    }
    json SendCode(const std::string& type, const std::string& mobile, const std::string& token = "") {
        return Call("GET", "sendVerificationCode", {{"type", type}, {"userMobileCode", "86"}, {"userMobile", mobile}},
                    token);
    }
    json Login(const std::string& mobile, const std::string& code) {
        return Call("POST", "login",
                    {{"mobileCode", "86"}, {"mobile", mobile}, {"messageCode", code}, {"loginEquipment", "Android"}});
    }
    std::string LastCode() {
        // The callback appends codes while a request is being handled, so the list is read under
        // the same mutex.
        std::lock_guard lock(mutex_);
        return codes_.empty() ? "" : codes_.back();
    }
    std::string SignIn(const std::string& mobile) {
        EXPECT_EQ(SendCode("0", mobile)["code"], 0);
        auto reply = Login(mobile, LastCode());
        EXPECT_EQ(reply["code"], 0) << reply.dump();
        // One second more than the resend interval, so the caller can request another code for
        // this number at once.
        now += 61;
        return reply.value("msg", "");
    }

    // The clock, the mutex and the code list are declared before server_ and so destroyed after
    // it, because its callbacks use them.
    std::atomic<int64_t> now{1'000'000};
    std::mutex mutex_;
    std::vector<std::string> codes_;
    // Port 0 lets the system choose a free port, which Call then asks for; test runs side by side
    // do not collide.
    BackendServer server_{BackendServerOptions{"127.0.0.1", 0, ":memory:", 8,
                                               [this](const std::string&, const std::string&, const std::string& code) {
                                                   std::lock_guard lock(mutex_);
                                                   codes_.push_back(code);
                                               }}};
};

TEST_F(AccountRoutesTest, ResendIntervalPerNumber) {
    EXPECT_EQ(SendCode("0", "13500000001")["code"], 0);
    // 59 of the 60 seconds have passed, which leaves the 1 second named in the reply.
    now += 59;
    auto refused = SendCode("0", "13500000001");
    EXPECT_NE(refused["code"], 0);
    EXPECT_NE(refused["msg"].get<std::string>().find("wait 1 seconds"), std::string::npos) << refused.dump();
    EXPECT_EQ(SendCode("0", "13500000002")["code"], 0) << "another number is not held back";
    // Exactly 60 seconds after the first code. The refused request in between must not have
    // restarted the wait.
    now += 1;
    EXPECT_EQ(SendCode("0", "13500000001")["code"], 0);
    // Three accepted requests and one refused: the refused one sent no code.
    EXPECT_EQ(codes_.size(), 3u);
}

TEST_F(AccountRoutesTest, ACodeWorksOnceAndOnlyForWhatItWasSentFor) {
    engine::LogCapture log;
    ASSERT_EQ(SendCode("0", "13500000003")["code"], 0);
    const std::string code = LastCode();
    // Picks a wrong code that is sure to differ from the real one, whatever was generated. Neither
    // this attempt nor the one for another number may use the code up, since the correct login
    // follows.
    EXPECT_NE(Login("13500000003", code == "123456" ? "654321" : "123456")["code"], 0);
    EXPECT_NE(Login("13500000004", code)["code"], 0) << "another number's code";
    auto first = Login("13500000003", code);
    ASSERT_EQ(first["code"], 0);
    EXPECT_TRUE(first["isFristLogin"].get<bool>());
    EXPECT_NE(Login("13500000003", code)["code"], 0) << "used up";

    // A closing code does not sign in, a login code does not close.
    const std::string token = first["msg"];
    // The earlier code for this number is now 61 seconds old, so the next request is not refused
    // for coming too soon.
    now += 61;
    ASSERT_EQ(SendCode("1", "13500000003", token)["code"], 0);
    const std::string closeCode = LastCode();
    EXPECT_NE(Login("13500000003", closeCode)["code"], 0);
    now += 61;
    ASSERT_EQ(SendCode("0", "13500000003")["code"], 0);
    EXPECT_NE(Call("GET", "userLogged", {{"verificationCode", LastCode()}}, token)["code"], 0);

    // The capture has run since the start of the test, so this covers each code sent, whether it
    // was accepted, refused or left unused.
    for (const auto& line : log.Lines())
        for (const auto& c : codes_) EXPECT_EQ(line.text.find(c), std::string::npos) << line.text;
}

TEST_F(AccountRoutesTest, InAppCodesGoOnlyToTheSignedInAccountsNumber) {
    int status = 0;
    // Without a token an in-app code type is turned away with HTTP status 401, whereas the
    // refusals further down are checked through the code in the reply.
    Call("GET", "sendVerificationCode", {{"type", "1"}, {"userMobileCode", "86"}, {"userMobile", "13500000005"}}, "",
         &status);
    EXPECT_EQ(status, 401);
    std::string token = SignIn("13500000005");
    EXPECT_NE(SendCode("1", "13500000006", token)["code"], 0);
    EXPECT_NE(SendCode("7", "13500000005", token)["code"], 0);
    EXPECT_NE(SendCode("0", "12ab")["code"], 0);
    // Same number and same instant as the refused type 7 request, so a refusal does not start the
    // resend wait.
    EXPECT_EQ(SendCode("2", "13500000005", token)["code"], 0);
}

TEST_F(AccountRoutesTest, ClosingRevokesEveryTokenAndFreesTheNumber) {
    // Two sign-ins to one account. Closing it with the first token must also end the second, which
    // took no part in the call.
    std::string a = SignIn("13500000007");
    std::string b = SignIn("13500000007");
    ASSERT_EQ(SendCode("1", "13500000007", a)["code"], 0);
    ASSERT_EQ(Call("GET", "userLogged", {{"verificationCode", LastCode()}}, a)["code"], 0);
    EXPECT_FALSE(server_.UserOfToken(a).has_value());
    EXPECT_FALSE(server_.UserOfToken(b).has_value());
    EXPECT_FALSE(Call("GET", "checkUserStatus", {{"userMobileCode", "86"}, {"userMobile", "13500000007"}})["data"]
                     ["status"]
                         .get<bool>());
    now += 61;
    ASSERT_EQ(SendCode("0", "13500000007")["code"], 0);
    // The number counts as a first login again, so closing did not leave the old account attached
    // to it.
    EXPECT_TRUE(Login("13500000007", LastCode())["isFristLogin"].get<bool>());
}

TEST_F(AccountRoutesTest, PhoneChangeNeedsStepOneAndAFreeNumber) {
    // This sign-in only occupies the number, so that the change below meets one that is taken.
    std::string other = SignIn("13500000010");
    (void)other;
    std::string token = SignIn("13500000011");
    // Step two asks for a code to be sent to the new number. It is allowed only after a code sent
    // to the current number has been confirmed.
    auto step2 = [&](const std::string& mobile) {
        return Call("GET", "userReplaceNewMobileVerify", {{"newMobile", mobile}, {"newMobileCode", "86"}}, token);
    };
    EXPECT_NE(step2("13500000012")["code"], 0) << "current number not confirmed yet";
    ASSERT_EQ(SendCode("2", "13500000011", token)["code"], 0);
    ASSERT_EQ(Call("GET", "userReplaceMobileVerify", {{"verificationCode", LastCode()}}, token)["code"], 0);
    EXPECT_NE(step2("13500000010")["code"], 0) << "taken by another account";
    EXPECT_NE(step2("13500000011")["code"], 0) << "the current number";
    // The two refusals above left the confirmation of step one in force, so a free number is
    // accepted without repeating it.
    ASSERT_EQ(step2("13500000012")["code"], 0);
    const std::string code = LastCode();
    // The code is bound to the number it was sent to. This failed attempt does not use it up,
    // because the next call succeeds with the same code.
    EXPECT_NE(Call("GET", "updateUserLoginMobile",
                   {{"newMobile", "13500000013"}, {"newMobileCode", "86"}, {"verificationCode", code}}, token)["code"],
              0)
        << "not the number the code went to";
    ASSERT_EQ(Call("GET", "updateUserLoginMobile",
                   {{"newMobile", "13500000012"}, {"newMobileCode", "86"}, {"verificationCode", code}}, token)["code"],
              0);
    // Looks the account up under its new number, with the country code written as +86 although it
    // was stored from 86; both forms must match.
    auto status = Call("GET", "checkUserStatus", {{"userMobileCode", "+86"}, {"userMobile", "13500000012"}});
    EXPECT_TRUE(status["data"]["status"].get<bool>());
    EXPECT_EQ(status["data"]["mobile"], "13500000012");
}

}  // namespace
}  // namespace servers
