// The battle module's room rules and the media tokens, straight over HTTP.

#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "servers/backend/BackendServer.h"
#include "servers/backend/BattleRoutes.h"
#include "servers/backend/MediaTokens.h"
#include "servers/backend/ProfileRoutes.h"

namespace servers {
namespace {

using nlohmann::json;

// Runs the battle routes with two users, owner and other, under a clock and a room-code generator
// that the test controls. The callbacks given to the server read now and code through this, so
// both are declared before server and outlive it. They are atomic because requests are handled on
// a different thread from the test's.
class BattleRoutesTest : public ::testing::Test {
protected:
    void SetUp() override {
        BattleRoutesOptions options;
        options.nowSeconds = [this] { return now.load(); };
        options.nextRoomCode = [this] { return code.load(); };
        options.mediaTokenSecret = "battle-test";
        // Both modules read the same test clock, and both are registered before Start, since a
        // running server takes no more routes.
        RegisterProfileRoutes(server, {[this] { return now.load(); }, {}});
        RegisterBattleRoutes(server, options);
        std::string error;
        ASSERT_TRUE(server.Start(&error)) << error;
        // The string given to IssueToken is the user's uuid, as the later check for userUuid
        // "owner" shows. The numeric uid used in rooms is a separate value that has to be fetched.
        owner = server.IssueToken("owner");
        other = server.IssueToken("other");
        ownerUid = Uid(owner);
        otherUid = Uid(other);
    }

    // The user's own numeric id, as the user-info call gives it.
    int Uid(const std::string& token) {
        auto reply = Send("GET", "/vask-api/sysConfig/getUserInfoVOByToken", token).second;
        // The reply carries the id as a string while the room calls take a number, hence the
        // conversion.
        return std::stoi(reply["data"]["userInfo"]["userID"].get<std::string>());
    }
    // Returns the envelope's code and checks on the way that HTTP status is 200, as the battle
    // routes report refusals in the body. A reply without a code gives -1, which no case expects.
    int Code(const std::string& method, const std::string& path, const std::string& token,
             const std::string& body = "") {
        auto [status, reply] = Send(method, path, token, body);
        EXPECT_EQ(status, 200) << path << " refusals never look like a logout";
        return reply.value("code", -1);
    }
    std::string U(int uid) { return std::to_string(uid); }

    std::pair<int, json> Send(const std::string& method, const std::string& path, const std::string& token,
                              const std::string& body = "") {
        httplib::Client client("127.0.0.1", server.Port());
        httplib::Headers headers{{"token", token}};
        // Only POST sends the given body. PUT goes out with an empty one, and any other method
        // name is sent as GET.
        httplib::Result res = method == "POST"  ? client.Post(path.c_str(), headers, body, "application/json")
                              : method == "PUT" ? client.Put(path.c_str(), headers, "", "text/plain")
                                                : client.Get(path.c_str(), headers);
        if (!res) return {0, json()};
        return {res->status, json::parse(res->body, nullptr, false)};
    }
    // Creates a room as the owner unless another token is given, and returns its uuid, or an empty
    // string when the reply has no data. The member list must name the caller's own uid, because
    // creating a room under someone else's is refused with 4003.
    std::string Create(const std::string& token = "") {
        const std::string who = token.empty() ? owner : token;
        auto [status, reply] = Send("POST", "/vask-pk/room", who,
                                    R"({"course":{"name":"Core","video":{"uuid":"v1"}},"memberList":[{"uid":)" +
                                        U(Uid(who)) + R"(,"roleCode":1}],"name":"","scoreList":[],"status":1})");
        EXPECT_EQ(reply.value("code", -1), 0) << reply.dump();
        return reply.contains("data") ? reply["data"].value("uuid", "") : "";
    }

    // Time stands still unless a test changes it, and the generator returns 7 on each call, which
    // forces two live rooms to compete for one code.
    std::atomic<int64_t> now{1'715'000'000};
    std::atomic<int> code{7};
    BackendServer server;
    std::string owner, other;
    int ownerUid = 0, otherUid = 0;
};

TEST_F(BattleRoutesTest, CodesStayUniqueAmongLiveRoomsAndComeBackWhenARoomEnds) {
    const std::string first = Create();
    const std::string second = Create(other);  // a second create of the owner would end the first
    auto a = Send("GET", "/vask-pk/room/" + first, owner).second["data"];
    auto b = Send("GET", "/vask-pk/room/" + second, owner).second["data"];
    // Codes are padded to four digits, so 7 reads 0007. The second room was offered 7 as well,
    // found it held by the first and took the next number.
    EXPECT_EQ(a["code"], "0007");
    EXPECT_EQ(b["code"], "0008") << "the generator's code was held";
    EXPECT_EQ(a["name"], "Core") << "an empty name takes the course's";

    // The owner's leaving ends the room, which then shows status 3 but can still be read by its
    // uuid.
    EXPECT_EQ(Send("PUT", "/vask-pk/room/leave/" + first + "/" + U(ownerUid), owner).second.value("code", -1), 0);
    EXPECT_EQ(Send("GET", "/vask-pk/room/" + first, owner).second["data"]["status"], 3);
    const std::string third = Create();
    // The path takes a room code in place of a uuid. Once the first room has ended, 0007 is free
    // again and must lead to the third room, not to the ended one.
    EXPECT_EQ(Send("GET", "/vask-pk/room/0007", owner).second["data"]["uuid"], third);
}

TEST_F(BattleRoutesTest, JoinRulesAndRefusalsNeverUseLogoutStatuses) {
    const std::string room = Create();
    auto join = [&](const std::string& body) { return Send("POST", "/vask-pk/room/join/" + room, other, body); };
    struct Case {
        std::string body;
        int code;
    };
    const std::string me = U(otherUid);
    // Role 1 cannot be taken by joining, and a body that is not JSON is refused with the same 400.
    // Naming another user's uuid, or a uid that is not the caller's, gives 4003.
    for (const auto& c : {Case{"not json", 400}, Case{R"({"roleCode":1,"uid":)" + me + "}", 400},
                          Case{R"({"roleCode":2,"uid":)" + me + R"(,"userUuid":"owner"})", 4003},
                          Case{R"({"roleCode":2,"uid":-4})", 4003}}) {
        auto [status, reply] = join(c.body);
        EXPECT_EQ(status, 200) << c.body;
        // The default of 0 stands for a missing code, and since no case expects 0, a reply without
        // one fails here.
        EXPECT_EQ(reply.value("code", 0), c.code) << c.body;
    }
    // Status 2 starts the battle. From then on role 2 is refused with 409, while role 3, the
    // watchers, can still come in.
    EXPECT_EQ(Send("PUT", "/vask-pk/room/" + room + "/2", owner).second.value("code", -1), 0);
    EXPECT_EQ(join(R"({"roleCode":2,"uid":)" + me + "}").second.value("code", 0), 409) << "the battle has started";
    EXPECT_EQ(join(R"({"roleCode":3,"uid":)" + me + "}").second.value("code", -1), 0) << "watching is fine";
    auto member = Send("GET", "/vask-pk/room/member/" + room + "/" + me, owner).second;
    EXPECT_EQ(member["data"]["roleCode"], 3);

    // Leaving for someone else, changing a room one is not in, unknown rooms.
    const std::string stranger = server.IssueToken("stranger");
    // Here other is a member but names the owner's uid, so being in the room does not allow
    // removing somebody else from it.
    EXPECT_EQ(Send("PUT", "/vask-pk/room/leave/" + room + "/" + U(ownerUid), other).second.value("code", 0), 4003);
    auto [status, reply] = Send("PUT", "/vask-pk/room/" + room + "/1", stranger);
    EXPECT_EQ(status, 200);
    EXPECT_EQ(reply.value("code", 0), 4003);
    // The owner may change the status, so this 400 is about the value 9 itself and not about who
    // asks.
    EXPECT_EQ(Send("PUT", "/vask-pk/room/" + room + "/9", owner).second.value("code", 0), 400);
    EXPECT_EQ(Send("GET", "/vask-pk/room/nope", owner).second.value("code", 0), 404);
    EXPECT_EQ(Send("POST", "/vask-pk/room/join/nope", other, R"({"roleCode":3})").second.value("code", 0), 404);
    EXPECT_EQ(Send("POST", "/vask-pk/room", owner, R"({"status":2})").second.value("code", 0), 400);
}

TEST_F(BattleRoutesTest, EveryIdentityIsTheSignedInUsersOwn) {
    const std::string room = Create();
    const std::string watcher = server.IssueToken("watcher");
    const int watcherUid = Uid(watcher);
    const std::string stranger = server.IssueToken("stranger");
    const int strangerUid = Uid(stranger);
    // These joins are asserted rather than expected, because the cases below rest on other being a
    // battler with role 2 and watcher having role 3.
    ASSERT_EQ(Code("POST", "/vask-pk/room/join/" + room, other, R"({"roleCode":2,"uid":)" + U(otherUid) + "}"), 0);
    ASSERT_EQ(Code("POST", "/vask-pk/room/join/" + room, watcher, R"({"roleCode":3})"), 0)
        << "a body without uid joins under the caller's";
    // The roleCode here is the token's and not the room's: 1 asks to broadcast and 2 to listen as
    // audience. Room roles count differently, so a battler, who has role 2 in the room, asks for a
    // token with role 1.
    auto rtc = [&](const std::string& channel, int role, int uid) {
        return "/vask-pk/interactiveLive/buildRtcToken?channelName=" + channel + "&roleCode=" + std::to_string(role) +
               "&uid=" + U(uid) + "&privilegeExpiredTs=0";
    };
    struct Case {
        std::string what, method, path, token, body;
        int code;
    };
    // The cases run in order against one room, with its three members and a stranger outside. A
    // token needs the caller's own uid and, where the channel is a room, membership; broadcasting
    // also needs a role above watcher. A channel name that matches no room has no member list to
    // check, so the stranger gets a token for it.
    const Case cases[] = {
        {"join under the owner's uid", "POST", "/vask-pk/room/join/" + room, stranger,
         R"({"roleCode":2,"uid":)" + U(ownerUid) + "}", 4003},
        {"create under another uid", "POST", "/vask-pk/room", stranger,
         R"({"memberList":[{"uid":)" + U(ownerUid) + R"(,"roleCode":1}],"status":1})", 4003},
        {"messaging token of another account", "GET", "/vask-pk/buildRtmToken?userAccount=" + U(ownerUid), other, "",
         4003},
        {"own messaging token", "GET", "/vask-pk/buildRtmToken?userAccount=" + U(otherUid), other, "", 0},
        {"video token for another uid", "GET", rtc(room, 1, ownerUid), other, "", 4003},
        {"both tokens for another uid", "GET",
         "/vask-pk/agora/buildToken?channelName=" + room + "&roleCode=1&uid=" + U(ownerUid), other, "", 4003},
        {"battler broadcasts", "GET", rtc(room, 1, otherUid), other, "", 0},
        {"owner broadcasts", "GET", rtc(room, 1, ownerUid), owner, "", 0},
        {"watcher as broadcaster", "GET", rtc(room, 1, watcherUid), watcher, "", 4003},
        {"watcher as audience", "GET", rtc(room, 2, watcherUid), watcher, "", 0},
        {"non-member's token of a room", "GET", rtc(room, 2, strangerUid), stranger, "", 4003},
        {"a channel that is no room stays open", "GET", rtc("lobby-test", 1, strangerUid), stranger, "", 0},
        {"non-member's status change", "PUT", "/vask-pk/room/" + room + "/2", stranger, "", 4003},
        {"member's status change", "PUT", "/vask-pk/room/" + room + "/1", watcher, "", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(Code(c.method, c.path, c.token, c.body), c.code) << c.what;

    // Looks at the room after the refused attempts to join and create under the owner's uid, which
    // must not have changed whom that uid belongs to.
    auto member = Send("GET", "/vask-pk/room/member/" + room + "/" + U(ownerUid), owner).second;
    EXPECT_EQ(member["data"]["userUuid"], "owner") << "the owner's uid still names the owner";
    // Reads the roster from the server directly, without HTTP. The result is empty when the name
    // is not a room, as the last check shows.
    auto roster = LookUpBattleRoom(server, room);
    ASSERT_TRUE(roster);
    EXPECT_TRUE(roster->IsOwner(ownerUid));
    EXPECT_TRUE(roster->MayBroadcast(otherUid));
    EXPECT_FALSE(roster->MayBroadcast(watcherUid));
    EXPECT_FALSE(roster->Member(strangerUid));
    EXPECT_FALSE(LookUpBattleRoom(server, "lobby-test"));
}

TEST(MediaTokens, OnlyUntouchedUnexpiredTokensUnderTheSecretPass) {
    MediaTokenClaims claims;
    claims.kind = "rtc";
    claims.userUuid = "u";
    claims.channelName = "room";
    claims.uid = 5;
    claims.roleCode = 1;
    // The expiry is compared with the time passed in: the token passes at 999 and is refused as
    // expired at 1001.
    claims.privilegeExpiredTs = 1000;
    const std::string token = SignMediaToken("s", claims);
    auto back = CheckMediaToken("s", token, 999);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->channelName, "room");
    EXPECT_EQ(back->uid, 5);

    std::string why;
    EXPECT_FALSE(CheckMediaToken("s", token, 1001, &why));
    EXPECT_EQ(why, "expired");
    // Time 0 lies before the expiry, so the wrong secret is the only reason left for the refusal.
    EXPECT_FALSE(CheckMediaToken("t", token, 0, &why));
    EXPECT_EQ(why, "bad signature");
    std::string forged = token;
    // Replaces one character with one sure to differ, since writing a fixed letter could leave the
    // token unchanged.
    forged[7] = forged[7] == 'A' ? 'B' : 'A';
    EXPECT_FALSE(CheckMediaToken("s", forged, 0));
    // Malformed input, from an empty string to a foreign three-part token, must give an empty
    // result rather than throw.
    for (const char* junk : {"", "mvx1.", "mvx1..", "mvx1.@@@.00", "abc.def.ghi"}) EXPECT_FALSE(CheckMediaToken("s", junk, 0));
    claims.privilegeExpiredTs = 0;
    EXPECT_TRUE(CheckMediaToken("s", SignMediaToken("s", claims), INT64_MAX)) << "0 never expires";
}

}  // namespace
}  // namespace servers
