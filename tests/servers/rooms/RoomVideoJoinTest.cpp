// Who the video half lets in: the token names the channel, uid and role,
// and a room's channel checks the roster again at the join.

#include "platform/room/RtcEngine.h"
#include "servers/rooms/RoomServiceFixture.h"

namespace rooms_test {
namespace {

// Each case joins with a fresh engine and compares the answer with the expected code. The roster
// pairs a uid with a role, and it overrules the token: 10003 has role 3, so a token with role code
// 1 is refused as NotBroadcaster while role code 2 gets in.
TEST_F(RoomServiceTest, VideoJoinsTakeTheTokensChannelUidAndRole) {
    SetRoom("room-1", {{{10001, 1}, {10002, 2}, {10003, 3}}});
    struct Case {
        const char* what;
        std::string token;
        uint32_t uid;
        int code;
    };
    // The refused cases change one thing at a time. The expired token belongs to member 10002 but
    // ends at 1,699,999,995, five seconds before the server's clock. Uid 10009 is NotMember in
    // "room-1" yet joins "lobby", which has no roster.
    const Case cases[] = {
        {"owner broadcasts", RtcToken("room-1", 10001, 1), 10001, room::Code::Ok},
        {"watcher watches", RtcToken("room-1", 10003, 2), 10003, room::Code::Ok},
        {"watcher broadcasts", RtcToken("room-1", 10003, 1), 10003, room::Code::NotBroadcaster},
        {"not a member", RtcToken("room-1", 10009, 2), 10009, room::Code::NotMember},
        {"messaging token", RtmToken("10001"), 10001, room::Code::WrongTokenKind},
        {"expired", RtcToken("room-1", 10002, 1, serverNow - 5), 10002, room::Code::TokenExpired},
        {"another uid than the token's", RtcToken("room-1", 10002, 1), 10001, room::Code::InvalidToken},
        {"another channel than the token's", RtcToken("lobby", 10001, 1), 10001, room::Code::InvalidToken},
        {"an open channel", RtcToken("lobby", 10009, 1), 10009, room::Code::Ok},
    };
    for (const auto& c : cases) {
        platform::RtcEngine::Options o;
        o.address = server->Url();
        o.sockets = platform::BeastRoomSockets(h.app().Queue());
        o.audioInput = platform::RtcAudioInput::None;
        // A new engine per case keeps a successful join from leaking into the next one.
        platform::RtcEngine engine(o);
        ASSERT_EQ(engine.Initialize({server->AppId()}), 0);
        // Empty means no answer yet, which has to differ from 0, the code for success.
        std::optional<int> result;
        engine.OnJoinChannelSuccess = [&](const std::string&, uint32_t, int) { result = 0; };
        engine.OnError = [&](int code, const std::string&) { result = code; };
        // Only the last case joins "lobby". The earlier case with a "lobby" token presents it at
        // "room-1", which makes it a mismatch.
        const std::string channel = std::string(c.what) == "an open channel" ? "lobby" : "room-1";
        ASSERT_EQ(engine.JoinChannel(c.token, channel, "", c.uid), 0) << c.what;
        Pump([&] {
            // The test drives the engine itself on each turn of the wait.
            engine.Update();
            return result.has_value();
        });
        EXPECT_EQ(result, c.code) << c.what << ": " << room::CodeName(result.value_or(-1));
        // A refusal must also leave the engine outside the channel, not just report an error.
        EXPECT_EQ(engine.InChannel(), c.code == 0) << c.what;
        if (c.code == 0) {
            EXPECT_EQ(engine.LocalUid(), c.uid);
        }
    }
}

}  // namespace
}  // namespace rooms_test
