/*
 * Checks how online-time records are opened, extended and closed on the server. An open request is
 * answered with a record id and an end time, which BuriedPoint stores; a later close sends both
 * back with a quit code and removes the stored record. The tests drive this by running time,
 * changing focus, quitting or leaving the account, then compare the requests held by the fake
 * client with the stored record. Replies come through the app's queue, so the stored record is
 * read only after the app has stepped.
 */
#include "services/onlinetime/BuriedPoint.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "backend/address/ServerAddresses.h"
#include "backend/api/MorvexaWebAPI.h"
#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "framework/SettingComponent.h"
#include "platform/http/FakeHttpClient.h"
#include "platform/http/UrlEncoding.h"
#include "shell/BrakmoorTool.h"
#include "support/HeadlessApp.h"
#include "support/ApiAddresses.h"

namespace {

// Flattens the form fields into a map sorted by name, so the order they were sent in does not
// matter to a comparison. If a name occurs twice, the last value wins.
std::map<std::string, std::string> Fields(const platform::HttpClientRequest& r) {
    std::map<std::string, std::string> out;
    for (const auto& f : r.body.fields) out[f.name] = f.value;
    return out;
}

// The server side of the online-time path: every open gets a new record
// id "p1", "p2", ... ending at a fixed time; a close is answered with its uuid.
class OnlineTimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        h.BootFramework(false);
        auto file = h.dataFolder() / "addr.json";
        // The address only has to yield a well-formed URL, as the fake client answers in place of
        // a server.
        addresses = testing_support::PointApiAt(file, "http://127.0.0.1:9");
        fake = std::make_shared<platform::FakeHttpClient>(h.app().Queue());
        fake->SetAutoAnswer([this](const platform::HttpClientRequest& r) -> std::optional<platform::HttpOutcome> {
            auto f = Fields(r);
            // Only a close carries a record uuid, so its absence marks an open. The counter rises
            // with each open: the first gets "p1", the second "p2".
            if (!f.count("uuid")) {
                nlohmann::json reply = {{"code", 0}, {"msg", "ok"},
                                        {"data", {{"uuid", "p" + std::to_string(++opened)}, {"onlineEndTime", "2026-12-31 23:59:58"}}}};
                return platform::HttpOutcome::Reply(200, reply.dump());
            }
            return platform::HttpOutcome::Reply(200, R"({"code":0,"msg":"ok","data":{}})");
        });
        HttpRequest::SetClient(fake);
        BuriedPoint::GetUserUuid = [] { return std::optional<std::string>("user-7"); };
    }
    void TearDown() override {
        // These hooks are static, while the client and the addresses belong to the fixture, so
        // they are unhooked before the members are destroyed.
        HttpRequest::SetClient(nullptr);
        BuriedPoint::GetUserUuid = nullptr;
        MorvexaWebAPI::SetAddresses(nullptr);
    }

    // (access or quit code, record uuid) of every request, in order.
    std::vector<std::map<std::string, std::string>> Sent() const {
        std::vector<std::map<std::string, std::string>> out;
        for (const auto& r : fake->Requests()) out.push_back(Fields(r));
        return out;
    }
    // Gives an empty string when no record is stored, so a comparison with "p1" fails plainly
    // instead of reading an empty optional.
    std::string StoredUuid() const {
        auto r = BuriedPoint::GetOnlineTimeSetting();
        return r ? r->uuid : "";
    }

    testing_support::HeadlessApp h;
    std::unique_ptr<backend::ServerAddresses> addresses;
    std::shared_ptr<platform::FakeHttpClient> fake;
    int opened = 0;
};

TEST_F(OnlineTimeTest, StartOpensAfterOneSecondWithoutTokenHeader) {
    engine::GameObject::Create("Online")->AddComponent<BuriedPoint_UseDuration>();
    // 0.9 s is just short of the one-second delay; the 0.2 s that follow bring the total to 1.1 s
    // and past it.
    h.RunFor(0.9);
    EXPECT_TRUE(fake->Requests().empty());
    h.RunFor(0.2);
    // One more step lets the queued reply arrive, without which no uuid would be stored yet.
    h.Step();
    ASSERT_EQ(fake->Requests().size(), 1u);
    const auto r = fake->Requests()[0];
    EXPECT_EQ(r.method, platform::HttpMethod::Post);
    EXPECT_NE(r.url.find("/vask-api/user/online-time/insertUserOnlineTime"), std::string::npos);
    for (const auto& [name, value] : r.headers) EXPECT_NE(name, "token");
    EXPECT_EQ(Fields(r), (std::map<std::string, std::string>{{"access", "1"}, {"userUuid", "user-7"}}));
    EXPECT_EQ(StoredUuid(), "p1");
}

TEST_F(OnlineTimeTest, FocusLostThenRegainedClosesThenOpens) {
    engine::GameObject::Create("Online")->AddComponent<BuriedPoint_UseDuration>();
    h.RunFor(1.2);
    ASSERT_EQ(StoredUuid(), "p1");
    h.app().SetFocus(false);
    h.Step();
    // The record is gone once the close is under way, so regaining focus has to open a new one.
    EXPECT_FALSE(BuriedPoint::HasInsertUserOnlineTimeSetting());
    h.app().SetFocus(true);
    h.Step();
    h.Step();
    auto sent = Sent();
    ASSERT_EQ(sent.size(), 3u);
    // The close returns the end time from the open's reply unchanged, because at 1.2 s no
    // five-second tick has moved it yet.
    EXPECT_EQ(sent[1], (std::map<std::string, std::string>{{"onlineEndTime", "2026-12-31 23:59:58"}, {"quit", "2"}, {"uuid", "p1"}}));
    EXPECT_EQ(sent[2], (std::map<std::string, std::string>{{"access", "2"}, {"userUuid", "user-7"}}));
    EXPECT_EQ(StoredUuid(), "p2");
}

TEST_F(OnlineTimeTest, SecondOpenClosesTheFirstRecordWithZero) {
    // No step runs between the two opens. The close with quit code 0 is the third request, after
    // both opens, and it names p1, the record that p2 replaces.
    BuriedPoint::InsertUserOnlineTimeOpen("1");
    BuriedPoint::InsertUserOnlineTimeOpen("2");
    h.Step();
    h.Step();
    auto sent = Sent();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[2].at("quit"), "0");
    EXPECT_EQ(sent[2].at("uuid"), "p1");
    EXPECT_EQ(StoredUuid(), "p2");
}

TEST_F(OnlineTimeTest, CloseWithoutRecordSendsNothingAndQuitSendsThree) {
    // With no stored record there is no uuid to close, so the call must end without a request.
    BuriedPoint::QuitOrLogout("1");
    h.Step();
    EXPECT_TRUE(fake->Requests().empty());

    engine::GameObject::Create("Online")->AddComponent<BuriedPoint_UseDuration>();
    h.RunFor(1.2);
    // No step follows, so the close must be sent and the record removed while Quit itself runs.
    h.app().Quit();
    auto sent = Sent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].at("quit"), "3");
    EXPECT_FALSE(BuriedPoint::HasInsertUserOnlineTimeSetting());
}

TEST_F(OnlineTimeTest, LeavingTheAccountClosesWithOne) {
    // Without this call nothing here would connect leaving the account to the online-time record.
    BuriedPoint::ListenForLeavingAccount();
    BuriedPoint::InsertUserOnlineTimeOpen("1");
    h.Step();
    // Here too the close must go out within the call, as the checks follow without a step.
    Brakmoor::Tool::LeaveAccount();
    auto sent = Sent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].at("quit"), "1");
    EXPECT_FALSE(BuriedPoint::HasInsertUserOnlineTimeSetting());
}

TEST_F(OnlineTimeTest, EachFiveSecondTickMovesTheEndTimeByFive) {
    engine::GameObject::Create("Online")->AddComponent<BuriedPoint_UseDuration>();
    h.RunFor(1.2);  // opened at 1 s; the first tick is at 5 s
    ASSERT_EQ(BuriedPoint::GetOnlineTimeSetting()->onlineEndTime, "2026-12-31 23:59:58");
    // 1.2 s plus 3.5 s is 4.7 s, still before the first tick, so the end time must not have moved.
    h.RunFor(3.5);
    EXPECT_EQ(BuriedPoint::GetOnlineTimeSetting()->onlineEndTime, "2026-12-31 23:59:58");
    // The total is now 10.2 s. Two ticks add 10 s to 23:59:58, which gives 00:00:08 on the next
    // day; the second would be wrong if a tick also came right after the open.
    h.RunFor(5.5);  // ticks at 5 s and 10 s, across the new year
    EXPECT_EQ(BuriedPoint::GetOnlineTimeSetting()->onlineEndTime, "2027-01-01 00:00:08");
}

TEST(OnlineEndTime, AddsSecondsOrLeavesAnUnreadableTextAlone) {
    struct Case {
        const char* in;
        double add;
        const char* out;
        bool ok;
    };
    // The first two cases differ only in the year: 2028 is a leap year, so the same sum stays in
    // February. In the third, the fraction and the zone offset are dropped without converting the
    // hour: 10:00:00.123 plus 5 s gives 10:00:05. Month 13 has the right shape but no valid value,
    // so it is refused like plain words or an empty text.
    const Case cases[] = {
        {"2026-02-28 23:59:57", 5, "2026-03-01 00:00:02", true},
        {"2028-02-28 23:59:57", 5, "2028-02-29 00:00:02", true},
        {"2026-05-01T10:00:00.123+08:00", 5, "2026-05-01 10:00:05", true},
        {"yesterday", 5, "yesterday", false},
        {"2026-13-01 00:00:00", 5, "2026-13-01 00:00:00", false},
        {"", 5, "", false},
    };
    for (const auto& c : cases) {
        backend::InsertUserOnlineTime t;
        t.onlineEndTime = c.in;
        EXPECT_EQ(BuriedPoint::AddOnlineEndTime(t, c.add), c.ok) << c.in;
        // Checked for the failures as well: a false result must leave the text exactly as it came.
        EXPECT_EQ(t.onlineEndTime, c.out) << c.in;
    }
}

}  // namespace
