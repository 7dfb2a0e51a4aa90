// The messaging half of the room service with the real client.

#include <nlohmann/json.hpp>

#include "platform/websocket/BeastWebSocketClient.h"
#include "servers/rooms/RoomServiceFixture.h"

namespace rooms_test {
namespace {

using platform::RtmAttribute;
using platform::RtmConnectionState;

// Every login uses account 10001 and the rows vary the token or the App ID, so each refusal can be
// traced to one cause. A refused client must end in Aborted, not in a state from which it would go
// on trying.
TEST_F(RoomServiceTest, LoginNeedsTheServiceTokenOfTheSameAccountAndTheAppId) {
    struct Case {
        const char* what;
        std::string appId, token;
        int code;
    };
    const std::string app = server->AppId();
    const Case cases[] = {
        {"right token", app, RtmToken("10001"), room::Code::Ok},
        {"other secret", app, RtmToken("10001", "another secret"), room::Code::InvalidToken},
        {"expired", app, RtmToken("10001", kSecret, serverNow - 1), room::Code::TokenExpired},
        {"wrong kind", app, RtcToken("lobby", 10001, 1), room::Code::WrongTokenKind},
        {"other account", app, RtmToken("10002"), room::Code::WrongAccount},
        {"wrong App ID", "ffffffffffffffffffffffffffffffff", RtmToken("10001"), room::Code::InvalidAppId},
        {"not a token", app, "nonsense", room::Code::InvalidToken},
    };
    for (const auto& c : cases) {
        auto client = NewRtm(c.appId);
        // Left empty until an answer comes, because 0 already means success and could not also
        // mean no answer yet.
        std::optional<int> result;
        client->OnLoginSuccess = [&] { result = 0; };
        client->OnLoginFailure = [&](int code) { result = code; };
        // The 0 returned here says only that the request was taken; the verdict comes later
        // through one of the two callbacks.
        ASSERT_EQ(client->Login(c.token, "10001"), 0) << c.what;
        EXPECT_FALSE(result) << "never inside the call";
        Pump([&] { return result.has_value(); });
        EXPECT_EQ(*result, c.code) << c.what << ": " << room::CodeName(*result);
        EXPECT_EQ(client->ConnectionState(),
                  c.code == 0 ? RtmConnectionState::Connected : RtmConnectionState::Aborted)
            << c.what;
        // Only an accepted login has a session to end. Waiting for Disconnected lets the logout
        // finish before the client is destroyed at the end of the pass.
        if (c.code == 0) {
            ASSERT_EQ(client->Logout(), 0);
            Pump([&] { return client->ConnectionState() == RtmConnectionState::Disconnected; });
        }
    }
    // The client's state and the server's count change at different moments, so the server is
    // waited for separately.
    Pump([&] { return server->LoggedInUsers() == 0; });
}

// Logs the same account in twice and checks that the first client is put out for good, with the
// cause reported once and the second client untouched.
TEST_F(RoomServiceTest, ANewerLoginEndsTheOlderOneForGood) {
    auto first = LoggedIn("10001");
    std::vector<platform::RtmConnectionChangeReason> reasons;
    // Set after the first login has completed, so the list holds none of the changes that led up
    // to it and can be compared as a whole.
    first->OnConnectionStateChanged = [&](RtmConnectionState, platform::RtmConnectionChangeReason r) {
        reasons.push_back(r);
    };
    auto second = LoggedIn("10001");
    Pump([&] { return first->ConnectionState() == RtmConnectionState::Aborted; });
    EXPECT_EQ(reasons, std::vector{platform::RtmConnectionChangeReason::RemoteLogin});
    h.RunFor(20);  // well past any reconnect delay
    // Gives the older client a chance to act on the time that has passed; a reconnect would show
    // in the state checked next or would disturb the newer login.
    first->Update();
    EXPECT_EQ(first->ConnectionState(), RtmConnectionState::Aborted) << "no reconnect";
    EXPECT_EQ(server->LoggedInUsers(), 1u);
    EXPECT_EQ(second->ConnectionState(), RtmConnectionState::Connected);
}

TEST_F(RoomServiceTest, MessagesCarryTheServicesSenderAndNeverEcho) {
    auto a = LoggedIn("10001");
    auto b = LoggedIn("10002");
    auto chA = Joined(*a, "lobby");
    std::vector<std::string> joinedSeenByA;
    // Installed once `a` is in the channel and before `b` joins, so the list should hold 10002
    // alone and not `a` itself.
    chA->OnMemberJoined = [&](const platform::RtmMember& m) { joinedSeenByA.push_back(m.userId); };
    auto chB = Joined(*b, "lobby");
    Pump([&] { return !joinedSeenByA.empty(); });
    EXPECT_EQ(joinedSeenByA, std::vector<std::string>{"10002"});

    std::vector<std::pair<std::string, std::string>> gotA, gotB;
    chA->OnMessageReceived = [&](const std::string& from, const std::string& text) { gotA.emplace_back(from, text); };
    chB->OnMessageReceived = [&](const std::string& from, const std::string& text) { gotB.emplace_back(from, text); };
    std::optional<int> sent;
    chB->OnSendMessageResult = [&](int64_t, int code) { sent = code; };
    ASSERT_EQ(chB->SendMessage("RTMMSG0001{\"Score\":87}"), 0);
    Pump([&] { return sent.has_value(); });
    EXPECT_EQ(*sent, 0);
    Pump([&] { return !gotA.empty(); });
    EXPECT_EQ(gotA, (std::vector<std::pair<std::string, std::string>>{{"10002", "RTMMSG0001{\"Score\":87}"}}));
    // No condition can wait for something that must not happen, so `b` is given time to receive a
    // possible echo before the list is checked.
    Settle(*b);
    EXPECT_TRUE(gotB.empty()) << "the sender does not get its own message";

    // A hand-made request naming another sender or writer changes nothing.
    platform::BeastWebSocketClient raw(server->Url() + room::kMessagingPath, h.app().Queue());
    std::vector<nlohmann::json> answers;
    raw.OnOpen = [&] {
        // The four requests go out together without waiting for answers, so they depend on being
        // handled in order: the join needs the login, and the message needs the join.
        raw.Send(nlohmann::json{{"op", "login"}, {"id", 1}, {"appId", server->AppId()}, {"token", RtmToken("10003")},
                                {"userId", "10003"}}
                     .dump());
        raw.Send(nlohmann::json{{"op", "join"}, {"id", 2}, {"channel", "lobby"}}.dump());
        raw.Send(nlohmann::json{{"op", "channelMessage"}, {"id", 3}, {"channel", "lobby"}, {"text", "forged"},
                                {"from", "10002"}, {"userId", "10002"}}
                     .dump());
        raw.Send(nlohmann::json{{"op", "addOrUpdateUserAttributes"}, {"id", 4}, {"userId", "10002"},
                                {"attributes", {{{"key", "NickName"}, {"value", "not Bea"}}}}}
                     .dump());
    };
    raw.OnMessage = [&](const platform::WebSocketMessage& m) {
        auto j = nlohmann::json::parse(m.data);
        // Only answers carry `re`; other traffic, such as the service's notifications, must not be
        // counted among the four.
        if (j.contains("re")) answers.push_back(j);
    };
    raw.Connect();
    // Two messages in all for `a`: the one from `b` above and the one sent here.
    Pump([&] { return answers.size() == 4 && gotA.size() == 2; });
    // The false names are not refused but ignored, so all four requests succeed. What shows the
    // rule is the sender `a` sees, 10003 and not 10002.
    for (const auto& answer : answers) EXPECT_EQ(answer["code"], 0) << answer.dump();
    EXPECT_EQ(gotA[1], (std::pair<std::string, std::string>{"10003", "forged"}));
    // Starts with a dummy entry, so that an empty list afterwards can only have come from the
    // answer.
    std::vector<RtmAttribute> bAttributes = {{"x", "x"}};
    bool read = false;
    a->OnGetUserAttributesResult = [&](int64_t, const std::string&, const std::vector<RtmAttribute>& attrs, int) {
        bAttributes = attrs;
        read = true;
    };
    ASSERT_EQ(a->GetUserAttributes("10002"), 0);
    Pump([&] { return read; });
    EXPECT_TRUE(bAttributes.empty()) << "the forged write went to its writer's own attributes";
    raw.Close();
    // The raw client was a third member. The lists and counts below expect two, so its departure
    // has to reach the server first.
    Pump([&] { return server->MembersOf("lobby").size() == 2; });
    gotA.clear();

    // Members, the caller included, in join order; member counts.
    std::vector<std::string> members;
    chA->OnGetMembers = [&](const std::vector<platform::RtmMember>& list, int code) {
        EXPECT_EQ(code, 0);
        for (const auto& m : list) members.push_back(m.userId);
    };
    ASSERT_EQ(chA->GetMembers(), 0);
    Pump([&] { return !members.empty(); });
    EXPECT_EQ(members, (std::vector<std::string>{"10001", "10002"}));
    std::vector<platform::RtmChannelMemberCount> counts;
    a->OnGetChannelMemberCountResult = [&](int64_t, const std::vector<platform::RtmChannelMemberCount>& c, int) {
        counts = c;
    };
    // Counts come back in the order asked, and a channel nobody has joined gives 0 and not an
    // error.
    ASSERT_EQ(a->GetChannelMemberCount({"lobby", "empty"}), 0);
    Pump([&] { return !counts.empty(); });
    EXPECT_EQ(counts[0].count, 2);
    EXPECT_EQ(counts[1].count, 0);

    // Peer messages and presence.
    std::vector<std::pair<std::string, std::string>> peer;
    a->OnMessageReceivedFromPeer = [&](const std::string& from, const std::string& text) { peer.emplace_back(from, text); };
    std::vector<int> peerResults;
    b->OnSendMessageResult = [&](int64_t, int code) { peerResults.push_back(code); };
    ASSERT_EQ(b->SendMessageToPeer("10001", "hello"), 0);
    // Nobody has logged in as 10009. The call still returns 0, as only the service can tell that
    // the peer is offline, and the failure arrives as a result.
    ASSERT_EQ(b->SendMessageToPeer("10009", "anyone?"), 0);
    Pump([&] { return peerResults.size() == 2 && !peer.empty(); });
    EXPECT_EQ(peerResults, (std::vector<int>{0, room::Code::PeerOffline}));
    EXPECT_EQ(peer, (std::vector<std::pair<std::string, std::string>>{{"10002", "hello"}}));
    std::vector<platform::RtmPeerOnlineStatus> online;
    b->OnQueryPeersOnlineStatusResult = [&](int64_t, const std::vector<platform::RtmPeerOnlineStatus>& s, int) {
        online = s;
    };
    ASSERT_EQ(b->QueryPeersOnlineStatus({"10001", "10009"}), 0);
    Pump([&] { return !online.empty(); });
    EXPECT_TRUE(online[0].online);
    EXPECT_FALSE(online[1].online);

    // Leaving tells the others.
    std::vector<std::string> left;
    // Set on the channel of `a`, the one that stays, as the news of a departure goes to those who
    // remain.
    chA->OnMemberLeft = [&](const platform::RtmMember& m) { left.push_back(m.userId); };
    ASSERT_EQ(chB->Leave(), 0);
    Pump([&] { return !left.empty(); });
    EXPECT_EQ(left, std::vector<std::string>{"10002"});
}

// A channel named after a room is open only to the room's members, and only its owner may write
// its attributes. Both refusals come from the service, so they arrive through callbacks after the
// call itself has returned 0.
TEST_F(RoomServiceTest, ARoomsChannelIsItsMembersAndItsAttributesItsOwners) {
    // Pairs of uid and role, with 10001 in role 1 as the owner. 10004, used below as the stranger,
    // is left out on purpose.
    SetRoom("room-1", {{{10001, 1}, {10002, 2}, {10003, 3}}});
    auto owner = LoggedIn("10001");
    auto battler = LoggedIn("10002");
    auto stranger = LoggedIn("10004");
    auto chOwner = Joined(*owner, "room-1");
    auto chBattler = Joined(*battler, "room-1");

    auto refused = stranger->CreateChannel("room-1");
    std::optional<int> code;
    refused->OnJoinFailure = [&](int c) { code = c; };
    // Success is recorded as well, so that a join wrongly let through fails the check on the code
    // at once.
    refused->OnJoinSuccess = [&] { code = 0; };
    ASSERT_EQ(refused->Join(), 0);
    Pump([&] { return code.has_value(); });
    EXPECT_EQ(*code, room::Code::NotMember);

    // The owner's write reaches every member; a battler's is refused.
    std::vector<RtmAttribute> notified;
    chBattler->OnAttributesUpdated = [&](const std::vector<RtmAttribute>& a) { notified = a; };
    std::vector<int> results;
    // Both clients write to one list. Its order is fixed because the battler's request is sent
    // only after the owner's answer has arrived.
    owner->OnAddOrUpdateChannelAttributesResult = [&](int64_t, int c) { results.push_back(c); };
    battler->OnAddOrUpdateChannelAttributesResult = [&](int64_t, int c) { results.push_back(c); };
    ASSERT_EQ(owner->AddOrUpdateChannelAttributes("room-1", {{"RoomOwnerUserID", "10001"}}, true), 0);
    Pump([&] { return !notified.empty() && results.size() == 1; });
    EXPECT_EQ(notified, (std::vector<RtmAttribute>{{"RoomOwnerUserID", "10001"}}));
    ASSERT_EQ(battler->AddOrUpdateChannelAttributes("room-1", {{"RoomOwnerUserID", "10002"}}, true), 0);
    Pump([&] { return results.size() == 2; });
    EXPECT_EQ(results, (std::vector<int>{0, room::Code::NotOwner}));

    std::vector<RtmAttribute> read;
    bool got = false;
    battler->OnGetChannelAttributesResult = [&](int64_t, const std::vector<RtmAttribute>& a, int) {
        read = a;
        got = true;
    };
    ASSERT_EQ(battler->GetChannelAttributes("room-1"), 0);
    Pump([&] { return got; });
    // The refused write has left no trace: the value is still 10001 and not the battler's 10002.
    EXPECT_EQ(read, (std::vector<RtmAttribute>{{"RoomOwnerUserID", "10001"}}));

    // Gone with the last member.
    ASSERT_EQ(chOwner->Leave(), 0);
    ASSERT_EQ(chBattler->Leave(), 0);
    // Waits until the server has seen both departures; leaving is a request, and a read sent too
    // early could find the attributes still there.
    Pump([&] { return server->MembersOf("room-1").empty(); });
    // Must be reset, or the next Pump would end at once on the earlier answer. `read` still holds
    // the old attribute, so finding it empty shows that the new answer replaced it.
    got = false;
    ASSERT_EQ(battler->GetChannelAttributes("room-1"), 0);
    Pump([&] { return got; });
    EXPECT_TRUE(read.empty());
}

// Writes are merged by key and can be read by another account, in full or by chosen keys, until
// the writer logs out.
TEST_F(RoomServiceTest, UserAttributesAreTheWritersOwnAndGoWithTheLogin) {
    auto a = LoggedIn("10001");
    auto b = LoggedIn("10002");
    std::vector<int> writes;
    a->OnAddOrUpdateLocalUserAttributesResult = [&](int64_t, int c) { writes.push_back(c); };
    ASSERT_EQ(a->AddOrUpdateLocalUserAttributes({{"DevicePlatform", "1"}}), 0);
    // Adds NickName and replaces DevicePlatform, so the two writes leave two attributes and not
    // three, with the value 3 in place of 1.
    ASSERT_EQ(a->AddOrUpdateLocalUserAttributes({{"NickName", "Ann"}, {"DevicePlatform", "3"}}), 0);
    Pump([&] { return writes.size() == 2; });
    EXPECT_EQ(writes, (std::vector<int>{0, 0}));

    std::vector<RtmAttribute> seen;
    std::string whose;
    bool got = false;
    b->OnGetUserAttributesResult = [&](int64_t, const std::string& user, const std::vector<RtmAttribute>& attrs, int) {
        whose = user;
        seen = attrs;
        got = true;
    };
    ASSERT_EQ(b->GetUserAttributes("10001"), 0);
    Pump([&] { return got; });
    EXPECT_EQ(whose, "10001");
    EXPECT_EQ(seen, (std::vector<RtmAttribute>{{"DevicePlatform", "3"}, {"NickName", "Ann"}}));
    got = false;
    ASSERT_EQ(b->GetUserAttributesByKeys("10001", {"NickName"}), 0);
    Pump([&] { return got; });
    EXPECT_EQ(seen, (std::vector<RtmAttribute>{{"NickName", "Ann"}}));

    ASSERT_EQ(a->Logout(), 0);
    // Two users were logged in; one left means the service has dealt with the logout, which is
    // when the attributes should be gone.
    Pump([&] { return server->LoggedInUsers() == 1; });
    got = false;
    ASSERT_EQ(b->GetUserAttributes("10001"), 0);
    Pump([&] { return got; });
    EXPECT_TRUE(seen.empty());
}

// Goes over the limits twice: first with calls that the client refuses on the spot through their
// return value, then with requests that are fine by themselves and exceed a total only the service
// adds up.
TEST_F(RoomServiceTest, LimitsAreRefusedWithCodes) {
    auto a = LoggedIn("10001");
    auto ch = Joined(*a, "lobby");
    // One byte over the limit, the smallest size that must be refused.
    const std::string big(room::Limits::kMaxMessageBytes + 1, 'x');
    EXPECT_EQ(ch->SendMessage(big), room::Code::TooLarge);
    EXPECT_EQ(ch->SendMessage(""), room::Code::InvalidArgument);
    EXPECT_EQ(a->SendMessageToPeer("10002", big), room::Code::TooLarge);
    EXPECT_EQ(a->AddOrUpdateLocalUserAttributes({{std::string(33, 'k'), "v"}}), room::Code::TooLarge);
    EXPECT_EQ(a->AddOrUpdateLocalUserAttributes({{"k", std::string(8193, 'v')}}), room::Code::TooLarge);
    std::vector<RtmAttribute> many;
    // One more than the 32 attributes a user may have; the same list is split up further down.
    for (int i = 0; i < 33; ++i) many.push_back({"k" + std::to_string(i), "v"});
    EXPECT_EQ(a->SetLocalUserAttributes(many), room::Code::TooMany);
    EXPECT_FALSE(a->CreateChannel(std::string(65, 'c'))) << "no channel of a name the service refuses";
    // `ch` still exists and holds this name, so a second object for it is refused with a null
    // result.
    EXPECT_FALSE(a->CreateChannel("lobby")) << "one object per channel";

    // The service holds the same limits for what gets past a client: 20
    // keys and then 13 more do not fit the 32 a user may have.
    std::vector<int> results;
    a->OnAddOrUpdateLocalUserAttributesResult = [&](int64_t, int c) { results.push_back(c); };
    // Batches of 20 and 13: each passes the client's own check, which stopped the whole list of 33
    // above, so the second gets as far as the service.
    std::vector<RtmAttribute> first(many.begin(), many.begin() + 20), second(many.begin() + 20, many.end());
    ASSERT_EQ(a->AddOrUpdateLocalUserAttributes(first), 0);
    ASSERT_EQ(a->AddOrUpdateLocalUserAttributes(second), 0);
    Pump([&] { return results.size() == 2; });
    EXPECT_EQ(results, (std::vector<int>{0, room::Code::TooMany}));
    int joins = 0;
    // Keeps the channel objects alive until their answers have come; one destroyed at the end of
    // its pass would take its callbacks with it.
    std::vector<std::unique_ptr<platform::RtmChannel>> channels;
    std::optional<int> refusal;
    for (int i = 0; i < 20; ++i) {
        channels.push_back(a->CreateChannel("c" + std::to_string(i)));
        channels.back()->OnJoinSuccess = [&] { ++joins; };
        channels.back()->OnJoinFailure = [&](int c) { refusal = c; };
        ASSERT_EQ(channels.back()->Join(), 0);
    }
    // Ends at 19 joins and one refusal. `refusal` adds 1 however many there were, so two refusals
    // would stop at 18 + 1 = 19 and never satisfy the condition.
    Pump([&] { return joins + (refusal ? 1 : 0) == 20; });
    // `ch` already takes one place, so the limit of 20 channels is reached with the nineteenth of
    // these.
    EXPECT_EQ(joins, 19) << "lobby and 19 more";
    EXPECT_EQ(refusal, room::Code::TooMany);
}

}  // namespace
}  // namespace rooms_test
