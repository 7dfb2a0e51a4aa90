// The store and the profile endpoints end to end against the stand-in
// backend on loopback: configuration, user record, every edit persisted and
// read back.

#include <nlohmann/json.hpp>

#include "platform/http/CurlHttpClient.h"
#include "servers/backend/BackendServer.h"
#include "servers/backend/ProfileRoutes.h"
#include "UserDataFixture.h"

namespace userdata_test {
namespace {

constexpr int64_t kNow = 1717243200;  // 2024-06-01 12:00:00 UTC

// Each test drives the real store or MorvexaWebAPI, pumps the app until the replies are handled,
// then checks two independent views: the row in the server's database through ServerRecord() and
// the store's own getters. A mistake on one side alone therefore cannot hide behind the other.
class ProfileServerTest : public UserDataFixture {
protected:
    // The order matters. The base SetUp builds the app whose queue the HTTP client needs, the
    // routes are registered before the server starts, and the server's address is read only once
    // it is running, since PointAt() writes it into the address file.
    void SetUp() override {
        UserDataFixture::SetUp();
        servers::ProfileRoutesOptions options;
        // A fixed clock for the profile routes, so nothing they derive from the current time
        // depends on when the test runs.
        options.nowSeconds = [] { return kNow; };
        servers::RegisterProfileRoutes(server, options);
        std::string error;
        // A fatal failure here leaves SetUp early, and googletest then skips the test body, so no
        // test runs against a server that did not start.
        ASSERT_TRUE(server.Start(&error)) << error;
        PointAt(server.BaseUrl());
        client = std::make_shared<platform::CurlHttpClient>(h.app().Queue());
        // The client is installed globally for the request layer. The base TearDown takes it out
        // again before anything else, while the members that callbacks refer to still exist.
        HttpRequest::SetClient(client);
        // The token stands for the same user id that ServerRecord() queries. It takes effect only
        // after SignIn(), which leaves a test free to run without a login.
        token = server.IssueToken("user-1");
    }

    // Until every request sent so far, and every one its callbacks sent in
    // turn, has been answered and handled.
    bool Settle() {
        // False means requests were still pending when the limit of 30 ran out, so callers assert
        // the result before they look at the server's record.
        return h.PumpUntil([this] { return client->PendingCount() == 0; }, 30);
    }

    // The login has to be a named variable because SetUserLoginData() replaces its fields with
    // ciphertext. The fixture's own `token` is copied in and stays readable.
    void SignIn() {
        backend::UserLoginData login;
        login.token = token;
        login.phoneNumber = "13800138000";
        login.phoneArea = "86";
        login.version = "1.0.0";
        store->SetUserLoginData(login);
    }

    // Runs `start(done)` and pumps until `done` was called.
    bool Wait(const std::function<void(std::function<void()>)>& start) {
        // True only says that `done` ran, not that the request succeeded: many callers pass `done`
        // as both the success and the failure callback. A test that needs the difference sets a
        // flag of its own before calling it.
        bool done = false;
        start([&done] { done = true; });
        return h.PumpUntil([&done] { return done; }, 30);
    }

    // The user's record as the server keeps it.
    nlohmann::json ServerRecord() {
        // Reads the database directly instead of asking an endpoint, so a fault in the read
        // endpoint cannot mask one in what was saved.
        auto rows = server.Db()->Query("SELECT record FROM user_profiles WHERE user_uuid = 'user-1'");
        // Without a row the result is a null JSON value. Looking up a key in it gives null again,
        // so the comparisons in the tests fail with a message instead of throwing.
        if (!rows || rows->empty()) return {};
        return nlohmann::json::parse(servers::Database::Text((*rows)[0][0]));
    }

    servers::BackendServer server;
    std::shared_ptr<platform::CurlHttpClient> client;
    std::string token;
};

TEST_F(ProfileServerTest, ConfigurationAndUserRecordComeFromTheServer) {
    SignIn();
    // Has to be set before the configuration is loaded, because the store settles its language
    // then. The fixture's LanguageSource returns whatever `phone` holds at the moment of the call.
    phone = PhoneLanguage::ChineseSimplified;
    ASSERT_TRUE(Wait([&](auto done) { store->InitSysConfigta(done, done); }));
    auto languages = store->GetLanguageList();
    ASSERT_TRUE(languages);
    ASSERT_EQ(languages->Language.size(), 2u);
    EXPECT_EQ(store->GetLocalAbbData(), "zh-CN") << "the device language is in the list";
    EXPECT_EQ(store->GetLocalization("Update user info fail"), "更新用户信息失败");
    EXPECT_FALSE(store->IsReviewMode());
    EXPECT_EQ(store->GetH5_WhatIsSmartTraining(), server.BaseUrl() + "/h5/what-is-smart-training");
    ASSERT_TRUE(store->GetSysAreaCitys());
    EXPECT_FALSE(store->GetSysAreaCitys()->GetProvinceList().empty());
    EXPECT_FALSE(store->GetSysExperienceSports()->ExperienceNames.empty());
    EXPECT_FALSE(store->GetSysDontMoveParts()->PartNames.empty());
    EXPECT_GE(store->GetSysSportPurpose()->sportPurposeItems.size(), 3u);

    bool ok = false;
    // `ok` is set in the success callback alone, since Wait() would also return true after a
    // failure.
    ASSERT_TRUE(Wait([&](auto done) { store->InitUserData([&, done] { ok = true; done(); }, done); }));
    EXPECT_TRUE(ok);
    EXPECT_EQ(store->GetUserID(), 10001);
    EXPECT_EQ(store->GetNickName(), "Morvexa10001");
    EXPECT_EQ(store->GetUserInfo()->userInfo.uuid, "user-1");
    EXPECT_EQ(ServerRecord()["userLanguageCode"], "zh-CN") << "the stored language went to the server first";
    // ShowToastPop is redirected into this list, so an empty list shows that no step reported a
    // problem to the user.
    EXPECT_TRUE(toasts.empty());
}

TEST_F(ProfileServerTest, EveryEditIsPersistedAndReadBack) {
    SignIn();
    ASSERT_TRUE(Wait([&](auto done) { store->InitSysConfigta(done, done); }));
    ASSERT_TRUE(Wait([&](auto done) { store->InitUserData(done, done); }));

    // The edits are issued back to back without waiting for replies. Each must therefore change
    // its own fields only: if one sent a whole record, it could undo an edit made just before it.
    store->SaveNickName("Lily");
    store->SaveSex(2);
    store->SaveBirthday(std::chrono::year{2000} / 5 / 6);
    store->SaveArea("广东省 深圳市");
    store->SaveHeight(1755);
    store->SaveWeight(62500);
    store->SaveTargetWeek(4);
    store->SaveTargetCalories(1500);
    store->SaveExperienceSports(3);
    store->SaveSportPurpose({2, 0});
    store->SaveDontMoveParts({1});
    // The edits and the refreshes that follow the user-info edits.
    ASSERT_TRUE(Settle());
    auto r = ServerRecord();
    EXPECT_EQ(r["userInfo"]["checkName"], "Lily");
    // Sex and birthday are kept as text in the record, while stature, weight and the targets are
    // numbers, so the expected types differ on purpose.
    EXPECT_EQ(r["userInfo"]["sex"], "2");
    EXPECT_EQ(r["userInfo"]["birthday"], "2000-05-06");
    EXPECT_EQ(r["userInfo"]["area"], "广东省 深圳市");
    EXPECT_EQ(r["userSigns"]["stature"], 1755);
    EXPECT_EQ(r["userSigns"]["weight"], 62500);
    EXPECT_EQ(r["userTarget"]["weekSportsDays"], 4);
    EXPECT_EQ(r["userTarget"]["weekBurnCalories"], 1500);
    // Nothing else was sent: the untouched fields keep the server's values.
    EXPECT_EQ(r["userInfo"]["realName"], "");
    EXPECT_EQ(r["userInfo"]["latitude"], 0.0);
    EXPECT_EQ(r["userSigns"]["age"], 0);

    // Fetches the record again so that the getters below report what came back from the server,
    // not values left over from the local edits.
    ASSERT_TRUE(Wait([&](auto done) { store->InitUserData(done, done); }));
    EXPECT_EQ(store->GetNickName(), "Lily");
    // The second half of the pair says whether the user has set the value. ProfileTextTest.cpp
    // covers how the stored text carries that mark.
    EXPECT_EQ(store->GetSex(), (std::pair<int, bool>{2, true}));
    EXPECT_EQ(store->GetBirthday(), (std::pair{std::chrono::year_month_day{std::chrono::year{2000} / 5 / 6}, true}));
    EXPECT_EQ(store->GetArea(), "广东省 深圳市");
    EXPECT_EQ(store->GetHeight(), 1755);
    EXPECT_EQ(store->GetWeight(), 62500);
    EXPECT_EQ(store->GetTargetWeek(), 4);
    EXPECT_EQ(store->GetTargetCalories(), 1500);
    EXPECT_EQ(store->GetExperienceSports(), 3);
    EXPECT_EQ(store->GetSportPurpose(), (std::vector<int>{2, 0}));
    // Indices count from zero into the configured purposes and keep the order they were chosen in:
    // 2 gives "sport-purpose-3" and 0 gives "sport-purpose-1". The configuration must be loaded
    // for this.
    EXPECT_EQ(store->GetSportPurposeUUIDs(), (std::vector<std::string>{"sport-purpose-3", "sport-purpose-1"}));
    EXPECT_EQ(store->GetDontMoveParts(), std::vector<int>{1});
    EXPECT_TRUE(toasts.empty());

    std::vector<backend::UserWeight> weights;
    ASSERT_TRUE(Wait([&](auto done) {
        // Only a success callback is passed, so a failed request shows up as Wait() returning
        // false.
        MorvexaWebAPI::GetUserWeightChange([&, done](const backend::UserWeightChange& w) {
            weights = w.data;
            done();
        });
    }));
    // The single SaveWeight() above must have left exactly one entry in the weight history. The
    // assertion also guards the index on the next line.
    ASSERT_EQ(weights.size(), 1u);
    EXPECT_EQ(weights[0].weight, 62500);
}

TEST_F(ProfileServerTest, OtherSettingsEndpointsAreKeptByTheServer) {
    SignIn();
    // Turns an asynchronous call into a plain result. `send` receives one callback that serves for
    // success and refusal alike, so the returned code is the server's answer in both cases.
    auto call = [&](auto send) {
        backend::ResponseData outcome;
        // No expected outcome uses this value. If the callback never runs, the result cannot be
        // taken for success, which is 0.
        outcome.code = -99;
        EXPECT_TRUE(Wait([&](auto done) {
            send([&, done](const backend::ResponseData& r) {
                outcome = r;
                done();
            });
        }));
        return outcome;
    };
    EXPECT_EQ(call([](auto cb) { MorvexaWebAPI::UpdateUserHeartDevice("C4:7C:8D", "Belt", cb, cb); }).code, 0);
    EXPECT_EQ(call([](auto cb) { MorvexaWebAPI::SetUserLanguage("en-US", cb, cb); }).code, 0);
    // A refusal is the expected outcome here: 9 is not accepted as a sports setting, and the
    // answer must carry a code other than 0.
    EXPECT_NE(call([](auto cb) { MorvexaWebAPI::UpdateUserSportsSet(9, "1", cb, cb); }).code, 0);
    EXPECT_EQ(ServerRecord()["heartDevice"]["heartName"], "Belt");
    EXPECT_EQ(ServerRecord()["userLanguageCode"], "en-US");

    // Only successful answers are added, so a refused request makes the list shorter and fails the
    // final comparison.
    std::vector<bool> asked;
    auto ask = [&] {
        EXPECT_TRUE(Wait([&](auto done) {
            MorvexaWebAPI::NewEvaluationGet(
                [&, done](const backend::BoolResponse& r) {
                    asked.push_back(r.data);
                    done();
                },
                [done](const backend::ResponseData&) { done(); });
        }));
    };
    ask();
    EXPECT_EQ(call([](auto cb) { MorvexaWebAPI::EvaluationUpdate(cb, cb); }).code, 0);
    // This flag is static and outlives a single request, so it is cleared between the two
    // questions. The fixture's TearDown clears it as well, to keep it from leaking into other
    // tests.
    MorvexaWebAPIBase::_NewEvaluationGet = false;  // a new run
    ask();
    // The first question is answered with true. After EvaluationUpdate the server must remember it
    // and answer false.
    EXPECT_EQ(asked, (std::vector<bool>{true, false}));

    backend::InsertUserOnlineTime period;
    ASSERT_TRUE(Wait([&](auto done) {
        // Opening a period returns its uuid, which the closing call below needs to name the same
        // period. An end time is already filled in at this point.
        MorvexaWebAPI::InsertUserOnlineTimeOpen("1", "user-1",
                                                [&, done](const backend::InsertUserOnlineTimeOpenResponse& r) {
                                                    period = r.data;
                                                    done();
                                                },
                                                [done](const backend::ResponseData&) { done(); });
    }));
    EXPECT_FALSE(period.uuid.empty());
    EXPECT_FALSE(period.onlineEndTime.empty());
    backend::InsertUserOnlineTime closed;
    ASSERT_TRUE(Wait([&](auto done) {
        MorvexaWebAPI::InsertUserOnlineTimeQuit("2024-06-01 12:00:10", "3", period.uuid,
                                                [&, done](const backend::InsertUserOnlineTimeOpenResponse& r) {
                                                    closed = r.data;
                                                    done();
                                                },
                                                [done](const backend::ResponseData&) { done(); });
    }));
    EXPECT_EQ(closed.uuid, period.uuid);
    // The end is ten seconds after the fixed server clock, so the value must come from the request
    // and not from kNow.
    EXPECT_EQ(closed.onlineEndTime, "2024-06-01 12:00:10");
}

TEST_F(ProfileServerTest, FailedRecordFetchShowsTheLocalisedToastAndKeepsTheStoredRecord) {
    // The configuration is loaded first because the toast text is looked up in it. SignIn() is
    // left out, as this test needs a request that the server refuses.
    ASSERT_TRUE(Wait([&](auto done) { store->InitSysConfigta(done, done); }));
    backend::UserInfo old;
    old.data.userInfo.checkName = "Kept";
    // SetUserinfo() encrypts `old` in place, so the check at the end compares against the literal
    // and not against this object.
    store->SetUserinfo(old);
    store->ClearUserLoginData();  // the token header is now empty: refused
    bool failed = false;
    ASSERT_TRUE(Wait([&](auto done) { store->InitUserData(done, [&, done] { failed = true; done(); }); }));
    EXPECT_TRUE(failed);
    EXPECT_EQ(toasts, std::vector<std::string>{"Could not update your profile"});
    // A failed fetch must leave the earlier record as it was, so the user still sees their data.
    EXPECT_EQ(store->GetNickName(), "Kept");
}

}  // namespace
}  // namespace userdata_test
