// The battle module's room rules and the media tokens, straight over HTTP.

#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "servers/backend/BackendServer.h"
#include "servers/backend/BattleRoutes.h"
#include "servers/backend/MediaTokens.h"

namespace servers {
namespace {

using nlohmann::json;

class BattleRoutesTest : public ::testing::Test {
protected:
    void SetUp() override {
        BattleRoutesOptions options;
        options.nowSeconds = [this] { return now.load(); };
        options.nextRoomCode = [this] { return code.load(); };
        options.mediaTokenSecret = "battle-test";
        RegisterBattleRoutes(server, options);
        std::string error;
        ASSERT_TRUE(server.Start(&error)) << error;
        owner = server.IssueToken("owner");
        other = server.IssueToken("other");
    }

    std::pair<int, json> Send(const std::string& method, const std::string& path, const std::string& token,
                              const std::string& body = "") {
        httplib::Client client("127.0.0.1", server.Port());
        httplib::Headers headers{{"token", token}};
        httplib::Result res = method == "POST"  ? client.Post(path.c_str(), headers, body, "application/json")
                              : method == "PUT" ? client.Put(path.c_str(), headers, "", "text/plain")
                                                : client.Get(path.c_str(), headers);
        if (!res) return {0, json()};
        return {res->status, json::parse(res->body, nullptr, false)};
    }
    std::string Create(const std::string& token = "") {
        auto [status, reply] = Send("POST", "/vask-pk/room", token.empty() ? owner : token,
                                    R"({"course":{"name":"Core","video":{"uuid":"v1"}},"memberList":[{"uid":1,)"
                                    R"("roleCode":1,"userUuid":"owner"}],"name":"","scoreList":[],"status":1})");
        EXPECT_EQ(reply.value("code", -1), 0) << reply.dump();
        return reply.contains("data") ? reply["data"].value("uuid", "") : "";
    }

    std::atomic<int64_t> now{1'715'000'000};
    std::atomic<int> code{7};
    BackendServer server;
    std::string owner, other;
};

TEST_F(BattleRoutesTest, CodesStayUniqueAmongLiveRoomsAndComeBackWhenARoomEnds) {
    const std::string first = Create();
    const std::string second = Create(other);  // a second create of the owner would end the first
    auto a = Send("GET", "/vask-pk/room/" + first, owner).second["data"];
    auto b = Send("GET", "/vask-pk/room/" + second, owner).second["data"];
    EXPECT_EQ(a["code"], "0007");
    EXPECT_EQ(b["code"], "0008") << "the generator's code was held";
    EXPECT_EQ(a["name"], "Core") << "an empty name takes the course's";

    EXPECT_EQ(Send("PUT", "/vask-pk/room/leave/" + first + "/1", owner).second.value("code", -1), 0);
    EXPECT_EQ(Send("GET", "/vask-pk/room/" + first, owner).second["data"]["status"], 3);
    const std::string third = Create();
    EXPECT_EQ(Send("GET", "/vask-pk/room/0007", owner).second["data"]["uuid"], third);
}

TEST_F(BattleRoutesTest, JoinRulesAndRefusalsNeverUseLogoutStatuses) {
    const std::string room = Create();
    auto join = [&](const std::string& body) { return Send("POST", "/vask-pk/room/join/" + room, other, body); };
    struct Case {
        const char* body;
        int code;
    };
    for (const auto& c : {Case{"not json", 400}, Case{R"({"roleCode":1,"uid":2})", 400},
                          Case{R"({"roleCode":2,"uid":2,"userUuid":"owner"})", 4003},
                          Case{R"({"roleCode":2,"uid":-4})", 400}}) {
        auto [status, reply] = join(c.body);
        EXPECT_EQ(status, 200) << c.body;
        EXPECT_EQ(reply.value("code", 0), c.code) << c.body;
    }
    EXPECT_EQ(Send("PUT", "/vask-pk/room/" + room + "/2", owner).second.value("code", -1), 0);
    EXPECT_EQ(join(R"({"roleCode":2,"uid":2})").second.value("code", 0), 409) << "the battle has started";
    EXPECT_EQ(join(R"({"roleCode":3,"uid":2})").second.value("code", -1), 0) << "watching is fine";
    auto member = Send("GET", "/vask-pk/room/member/" + room + "/2", owner).second;
    EXPECT_EQ(member["data"]["roleCode"], 3);

    // Leaving for someone else, changing a room one is not in, unknown rooms.
    const std::string stranger = server.IssueToken("stranger");
    EXPECT_EQ(Send("PUT", "/vask-pk/room/leave/" + room + "/1", other).second.value("code", 0), 4003);
    auto [status, reply] = Send("PUT", "/vask-pk/room/" + room + "/1", stranger);
    EXPECT_EQ(status, 200);
    EXPECT_EQ(reply.value("code", 0), 4003);
    EXPECT_EQ(Send("PUT", "/vask-pk/room/" + room + "/9", owner).second.value("code", 0), 400);
    EXPECT_EQ(Send("GET", "/vask-pk/room/nope", owner).second.value("code", 0), 404);
    EXPECT_EQ(Send("POST", "/vask-pk/room/join/nope", other, R"({"roleCode":3})").second.value("code", 0), 404);
    EXPECT_EQ(Send("POST", "/vask-pk/room", owner, R"({"status":2})").second.value("code", 0), 400);
}

TEST(MediaTokens, OnlyUntouchedUnexpiredTokensUnderTheSecretPass) {
    MediaTokenClaims claims;
    claims.kind = "rtc";
    claims.userUuid = "u";
    claims.channelName = "room";
    claims.uid = 5;
    claims.roleCode = 1;
    claims.privilegeExpiredTs = 1000;
    const std::string token = SignMediaToken("s", claims);
    auto back = CheckMediaToken("s", token, 999);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->channelName, "room");
    EXPECT_EQ(back->uid, 5);

    std::string why;
    EXPECT_FALSE(CheckMediaToken("s", token, 1001, &why));
    EXPECT_EQ(why, "expired");
    EXPECT_FALSE(CheckMediaToken("t", token, 0, &why));
    EXPECT_EQ(why, "bad signature");
    std::string forged = token;
    forged[7] = forged[7] == 'A' ? 'B' : 'A';
    EXPECT_FALSE(CheckMediaToken("s", forged, 0));
    for (const char* junk : {"", "mvx1.", "mvx1..", "mvx1.@@@.00", "abc.def.ghi"}) EXPECT_FALSE(CheckMediaToken("s", junk, 0));
    claims.privilegeExpiredTs = 0;
    EXPECT_TRUE(CheckMediaToken("s", SignMediaToken("s", claims), INT64_MAX)) << "0 never expires";
}

}  // namespace
}  // namespace servers
