// The messaging client on the in-process hub: events only at a later frame,
// scripted failures, reconnects that restore the login and the joins.

#include <gtest/gtest.h>

#include "platform/room/FakeRoomHub.h"
#include "platform/room/hub/HubJson.h"
#include "platform/room/RtmClient.h"
#include "support/HeadlessApp.h"

namespace {

using platform::FakeRoomHub;
using platform::RtmConnectionState;
namespace room = platform::room;

// Runs messaging clients against one in-process hub on the headless app's clock and queue. Nothing
// happens by itself: a test makes calls, then steps frames with Run, RunUntil or Step, and only
// then looks at what the callbacks recorded.
class FakeRoomHubTest : public ::testing::Test {
protected:
    std::unique_ptr<platform::RtmClient> Client() {
        // The client reads its time from the app, so its timers move only when a test steps
        // frames. The lambda holds the fixture's pointer, so a client must not outlive the
        // fixture.
        return hub.MakeRtmClient([this] { return h.app().time().realtimeSinceStartup; });
    }
    // Steps the clock, running the clients' timers every frame.
    void Run(double seconds, std::initializer_list<platform::RtmClient*> clients) {
        // Frames are 0.05 s long, so Run(0.2) gives about four. Clients not in the list get no
        // Update, and their timers stand still even though the clock moves on.
        const double end = h.app().time().realtimeSinceStartup + seconds;
        while (h.app().time().realtimeSinceStartup < end) {
            for (auto* c : clients) c->Update();
            h.Step(0.05f);
        }
    }

    testing_support::HeadlessApp h;
    // Declared after h because it is built from the app's queue; members are destroyed in reverse,
    // so the hub goes before the app.
    FakeRoomHub hub{h.app().Queue()};
};

TEST_F(FakeRoomHubTest, EventsArriveAtTheNextFrameNeverInsideTheCall) {
    auto a = Client();
    int logins = 0;
    a->OnLoginSuccess = [&] { ++logins; };
    // A return of 0 means only that the request was accepted. The result comes through a callback
    // in a later frame, which is why the count is still 0 right after the call.
    ASSERT_EQ(a->Login(FakeRoomHub::RtmToken("7"), "7"), 0);
    EXPECT_EQ(logins, 0);
    ASSERT_TRUE(h.RunUntil([&] { return logins == 1; }, 1));
    auto ch = a->CreateChannel("lobby");
    bool joined = false;
    ch->OnJoinSuccess = [&] { joined = true; };
    ASSERT_EQ(ch->Join(), 0);
    EXPECT_FALSE(joined);
    h.Step();
    EXPECT_TRUE(joined);
    EXPECT_EQ(hub.MembersOf("lobby"), std::vector<std::string>{"7"});
    // Misuse that the client can see at once comes back as the return value, with no callback
    // involved. The same goes for the join before a login below.
    EXPECT_EQ(a->Login(FakeRoomHub::RtmToken("7"), "7"), room::Code::AlreadyLoggedIn);

    auto late = Client();
    EXPECT_EQ(late->CreateChannel("lobby")->Join(), room::Code::NotReady) << "no channel work before the login";
}

TEST_F(FakeRoomHubTest, ScriptedFailuresReachTheirCallbacks) {
    auto a = Client();
    std::optional<int> loginCode;
    a->OnLoginFailure = [&](int code) { loginCode = code; };
    // The failure is set up before the call and strikes the next login. Login itself still returns
    // 0, and the code arrives at OnLoginFailure.
    hub.FailNext("login", room::Code::InvalidToken);
    ASSERT_EQ(a->Login(FakeRoomHub::RtmToken("7"), "7"), 0);
    Run(0.2, {a.get()});
    EXPECT_EQ(loginCode, room::Code::InvalidToken);
    EXPECT_EQ(a->ConnectionState(), RtmConnectionState::Aborted);

    // A second client, since the first one ended in Aborted. Its join below is accepted only after
    // a login, so the scripted failure was used up by the first client.
    auto b = Client();
    ASSERT_EQ(b->Login(FakeRoomHub::RtmToken("8"), "8"), 0);
    Run(0.2, {b.get()});
    auto ch = b->CreateChannel("lobby");
    std::optional<int> joinCode;
    ch->OnJoinFailure = [&](int code) { joinCode = code; };
    hub.FailNext("join", room::Code::Failure);
    ASSERT_EQ(ch->Join(), 0);
    Run(0.2, {b.get()});
    EXPECT_EQ(joinCode, room::Code::Failure);
    EXPECT_TRUE(hub.MembersOf("lobby").empty());

    // Once a roster is set for a channel, only those on it may join. This one lists 9 while b is
    // logged in as 8, so the join ends in NotMember without any scripted failure.
    hub.SetRoster("room", room::RoomRoster{{{9, 1}}});
    auto roomChannel = b->CreateChannel("room");
    // Clears the code left by the failed lobby join, so that a value seen below can come only from
    // the second channel.
    joinCode.reset();
    roomChannel->OnJoinFailure = [&](int code) { joinCode = code; };
    ASSERT_EQ(roomChannel->Join(), 0);
    Run(0.2, {b.get()});
    EXPECT_EQ(joinCode, room::Code::NotMember);
}

TEST_F(FakeRoomHubTest, ADroppedLinkComesBackWithTheLoginAndTheJoinsAfterAGrowingDelay) {
    auto a = Client();
    auto b = Client();
    ASSERT_EQ(a->Login(FakeRoomHub::RtmToken("7"), "7"), 0);
    ASSERT_EQ(b->Login(FakeRoomHub::RtmToken("8"), "8"), 0);
    Run(0.2, {a.get(), b.get()});
    auto chA = a->CreateChannel("lobby");
    auto chB = b->CreateChannel("lobby");
    ASSERT_EQ(chA->Join(), 0);
    ASSERT_EQ(chB->Join(), 0);
    Run(0.2, {a.get(), b.get()});
    // The handlers are attached after the first login, so they record only what the dropped link
    // causes.
    int loginEvents = 0;
    a->OnLoginSuccess = [&] { ++loginEvents; };
    std::vector<RtmConnectionState> states;
    a->OnConnectionStateChanged = [&](RtmConnectionState s, platform::RtmConnectionChangeReason) { states.push_back(s); };

    // The hub goes out of reach before the links drop; the other way round, an early attempt could
    // succeed.
    hub.SetReachable(false);
    hub.DropLinks();
    Run(0.2, {a.get(), b.get()});
    EXPECT_EQ(a->ConnectionState(), RtmConnectionState::Reconnecting);
    EXPECT_TRUE(hub.MembersOf("lobby").empty());
    EXPECT_EQ(chA->SendMessage("lost?"), room::Code::NotReady);
    Run(3, {a.get(), b.get()});  // attempts at 0.5 s, 1.5 s and 3.5 s: still down
    hub.SetReachable(true);
    // About 3.2 s have passed since the drop, so the tries at 0.5 and 1.5 s have failed and the
    // next is due at 3.5 s. This run ends near 3.4 s, still waiting; the one after it passes 3.5 s
    // and connects.
    Run(0.2, {a.get(), b.get()});
    EXPECT_EQ(a->ConnectionState(), RtmConnectionState::Reconnecting) << "the next try waits its turn";
    Run(1, {a.get(), b.get()});
    EXPECT_EQ(a->ConnectionState(), RtmConnectionState::Connected);
    EXPECT_EQ(b->ConnectionState(), RtmConnectionState::Connected);
    // Exactly two changes: the failed attempts in between do not report Reconnecting again.
    EXPECT_EQ(states, (std::vector{RtmConnectionState::Reconnecting, RtmConnectionState::Connected}));
    EXPECT_EQ(loginEvents, 0) << "a restored login is no new login";
    EXPECT_EQ(hub.MembersOf("lobby").size(), 2u) << "both are back in their channel";

    std::vector<std::string> got;
    chB->OnMessageReceived = [&](const std::string& from, const std::string& text) { got.push_back(from + ":" + text); };
    ASSERT_EQ(chA->SendMessage("back"), 0);
    Run(0.1, {a.get(), b.get()});
    EXPECT_EQ(got, std::vector<std::string>{"7:back"});
}

}  // namespace

// What peers send is read member by member: a member of the wrong type
// counts as missing (it used to throw out of the socket callback).
TEST(HubJsonTest, WrongTypedMembersReadAsTheFallback) {
    namespace hubjson = platform::room::hubjson;
    struct Case {
        const char* json;
        int number;
        std::string text;
        bool flag;
    };
    // The fallback for numbers is 9, so a 9 means the member was refused. "5" is text and 5.5 is
    // no integer. 4294967296 is 2^32, which would turn into 0 if it were cut to 32 bits;
    // 2147483647, the largest int, still reads as itself. Text and flags fall back to an empty
    // string and false, and "true" or 1 does not count as a flag.
    const Case cases[] = {
        {R"({"n":5,"t":"x","f":true})", 5, "x", true},
        {R"({"n":-3})", -3, "", false},
        {R"({"n":"5","t":5,"f":"true"})", 9, "", false},
        {R"({"n":5.5,"t":null,"f":1})", 9, "", false},
        {R"({"n":4294967296})", 9, "", false},
        {R"({"n":-4294967296})", 9, "", false},
        {R"({"n":2147483647})", 2147483647, "", false},
        {R"({})", 9, "", false},
    };
    for (const auto& c : cases) {
        const auto j = nlohmann::json::parse(c.json);
        EXPECT_EQ(hubjson::Number(j, "n", 9), c.number) << c.json;
        EXPECT_EQ(hubjson::Text(j, "t"), c.text) << c.json;
        EXPECT_EQ(hubjson::Flag(j, "f"), c.flag) << c.json;
    }
}
