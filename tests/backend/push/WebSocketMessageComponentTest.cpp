/*
 * Checks a push client that logs in over a WebSocket, sends heartbeats, reconnects and turns
 * server messages into events on a bus. One fixture runs it against a real server on loopback: a
 * test drives the component, pumps frames so its callbacks can run, then compares the server's
 * frame log with counters fed by the bus and the user-data hooks. The other fixture swaps in a
 * scripted socket whose state the test sets by hand, which leaves stepped time alone to decide the
 * outcome. Waiting for the server does not advance simulated time, so the 1 s reconnect check and
 * the 30 s heartbeat can be measured exactly.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "backend/push/WebSocketMessageComponent.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "servers/push/PushServer.h"
#include "support/HeadlessApp.h"

namespace {

using servers::PushFrame;
using testing_support::HeadlessApp;

constexpr const char* kUser = "user-1";
constexpr const char* kToken = "tok-1";

// A connection of 0 means "any connection". LastLoginConnection returns 0 when nobody has logged
// in, so passing that result on would count the frames of all connections.
size_t CountKind(const std::vector<PushFrame>& frames, PushFrame::Kind kind, uint64_t connection = 0) {
    return std::count_if(frames.begin(), frames.end(), [&](const PushFrame& f) {
        return f.kind == kind && (connection == 0 || f.connection == connection);
    });
}

std::vector<PushFrame> OfKind(const std::vector<PushFrame>& frames, PushFrame::Kind kind) {
    std::vector<PushFrame> out;
    for (const auto& f : frames)
        if (f.kind == kind) out.push_back(f);
    return out;
}

// Counts the four update events on the bus.
struct EventCounts {
    int sysConfig = 0, userData = 0, msgCount = 0, msg = 0;
    int Total() const { return sysConfig + userData + msgCount + msg; }

    // The handlers capture this, so the object has to stay at its address for as long as the bus
    // may raise events. Assigning a fresh value to it, as counts = {} does, resets the numbers and
    // keeps the subscriptions.
    void SubscribeTo(fw::EventComponent& bus) {
        bus.Subscribe(UpdateSysConfigEvent::EventId(), fw::EventHandler(this, [this](const void*, fw::GameEventArgs&) { ++sysConfig; }));
        bus.Subscribe(UpdateUserDataEvent::EventId(), fw::EventHandler(this, [this](const void*, fw::GameEventArgs&) { ++userData; }));
        bus.Subscribe(UpdateUserMsgCountEvent::EventId(), fw::EventHandler(this, [this](const void*, fw::GameEventArgs&) { ++msgCount; }));
        bus.Subscribe(UpdateUserMsgEvent::EventId(), fw::EventHandler(this, [this](const void*, fw::GameEventArgs&) { ++msg; }));
    }
};

// Against the real push server over loopback.
class PushSocketTest : public ::testing::Test {
protected:
    void SetUp() override {
        servers::PushServerOptions options;
        // One token is known to the server; a login with a different one is refused, which
        // RefusedTokenIsClosedAndRetried relies on.
        options.userOfToken = [](const std::string& token) -> std::optional<std::string> {
            if (token == kToken) return std::string(kUser);
            return std::nullopt;
        };
        server = std::make_unique<servers::PushServer>(options);
        std::string error;
        ASSERT_TRUE(server->Start(&error)) << error;
        h.BootFramework();
        // The bus is fetched after BootFramework, and the counters are attached before the
        // component exists, so no event it raises can be missed.
        counts.SubscribeTo(*HeadlessApp::Event());

        auto* go = engine::GameObject::Create("WebSocket");
        push = go->AddComponent<WebSocketMessageComponent>();
        push->webSocketAddress = [this] { return server->Url(); };
        // Counted, since a new client may well reuse the freed one's address.
        push->socketFactory = [this, make = push->socketFactory](const std::string& url) {
            // make is a copy of the component's own factory, taken before this assignment replaces
            // it. Calling push->socketFactory here instead would call this lambda again without
            // end.
            ++socketsMade;
            return make(url);
        };
        // The hooks read the fixture's members on each call, so a test can change token, uuid or
        // reloadOk midway and the next login or reload sees the new value.
        push->userData.GetLoginToken = [this]() -> std::optional<std::string> { return token; };
        push->userData.GetUserUuid = [this]() -> std::optional<std::string> { return uuid; };
        push->userData.InitSysConfigta = [this](std::function<void(bool)> done) {
            ++sysReloads;
            // The reload finishes inside the call, with whatever reloadOk holds at that moment, so
            // a test has to set the flag before it sends the message.
            done(reloadOk);
        };
        push->userData.InitUserData = [this](std::function<void(bool)> done) {
            ++userReloads;
            done(reloadOk);
        };
        push->userData.UpdateUserInfoBMP = [this] { ++profileUpdates; };
    }

    // Keeps the main loop going (without moving the clock) while it waits,
    // since the client's callbacks arrive through the main-thread queue.
    bool WaitServer(const std::function<bool(const std::vector<PushFrame>&)>& pred) {
        return h.PumpUntil([&] { return server->WaitFor(pred, std::chrono::milliseconds(1)); }, 5, 0);
    }
    // With the default dt of 0 the clock stands still, so a wait uses up none of the reconnect or
    // heartbeat time that a test measures with RunFor.
    bool Pump(const std::function<bool()>& done, float dt = 0) { return h.PumpUntil(done, 5, dt); }

    // Connects and waits until the server accepted the login.
    void ConnectAndLogin(size_t expectedLogins = 1) {
        // expectedLogins counts the logins since the server started, not those of this call. A
        // second connect in the same test therefore passes 2; with 1 the wait would end at once on
        // the first login.
        push->Connect();
        ASSERT_TRUE(WaitServer([&](const auto& f) { return CountKind(f, PushFrame::Kind::LoginAccepted) >= expectedLogins; }));
    }

    uint64_t LastLoginConnection() {
        auto logins = OfKind(server->Frames(), PushFrame::Kind::LoginAccepted);
        return logins.empty() ? 0 : logins.back().connection;
    }

    // Texts reach the server in the order they were sent, so a probe that
    // arrived proves everything sent before it arrived too.
    void Probe(const std::string& text) {
        // The text must differ from those sent earlier in the test, or an old frame would satisfy
        // the wait. Each probe also adds one Text frame to the server's log, which later counts
        // have to include.
        ASSERT_TRUE(push->Send(text));
        ASSERT_TRUE(WaitServer([&](const auto& frames) {
            return std::any_of(frames.begin(), frames.end(), [&](const PushFrame& f) { return f.kind == PushFrame::Kind::Text && f.data == text; });
        }));
    }

    // Declared first so it goes last: the app (and the component's close)
    // goes while the server still listens.
    std::unique_ptr<servers::PushServer> server;
    // Declared before h and so destroyed after it: the bus handlers point into this object until
    // the app is gone.
    EventCounts counts;
    HeadlessApp h;
    WebSocketMessageComponent* push = nullptr;
    std::optional<std::string> token = std::string(kToken);
    std::optional<std::string> uuid = std::string(kUser);
    bool reloadOk = true;
    int sysReloads = 0, userReloads = 0, profileUpdates = 0;
    int socketsMade = 0;
};

TEST_F(PushSocketTest, LogsInWithUuidThenToken) {
    ConnectAndLogin();
    auto texts = OfKind(server->Frames(), PushFrame::Kind::Text);
    ASSERT_EQ(texts.size(), 1u);
    // Compared as raw text, so the order of the keys and the absence of spaces are part of what is
    // checked.
    EXPECT_EQ(texts[0].data, R"({"userUuid":"user-1","token":"tok-1"})");
    EXPECT_EQ(server->LoggedInConnections(kUser), 1u);
}

TEST_F(PushSocketTest, FirstHeartbeatIsOneBinaryZeroByte30SecondsAfterLogin) {
    ConnectAndLogin();
    h.RunFor(29.9, 0.1f);
    // WebSocket messages on one connection arrive in order, so once the probe is there a beat sent
    // too early would be in the log as well. Without it, the zero below could just mean that a
    // frame was still on its way.
    Probe("probe-before");
    EXPECT_EQ(CountKind(server->Frames(), PushFrame::Kind::Binary), 0u);

    h.RunFor(0.2, 0.1f);
    ASSERT_TRUE(WaitServer([](const auto& f) { return CountKind(f, PushFrame::Kind::Binary) >= 1; }));
    auto beats = OfKind(server->Frames(), PushFrame::Kind::Binary);
    // 30.1 s have passed since login, enough for one beat and far too little for a second.
    ASSERT_EQ(beats.size(), 1u);
    EXPECT_EQ(beats[0].data, std::string(1, '\0'));
    EXPECT_EQ(CountKind(server->Frames(), PushFrame::Kind::Ping), 0u);
    // Everything text after the login frame was ours: the beat is no text frame.
    EXPECT_EQ(CountKind(server->Frames(), PushFrame::Kind::Text), 2u);

    // The server's answer (a binary frame) raises nothing.
    h.RunFor(0.5, 0.1f);
    EXPECT_EQ(counts.Total(), 0);
}

TEST_F(PushSocketTest, ReconnectsWithinAboutOneSecondWithOneHeartbeat) {
    ConnectAndLogin();
    uint64_t first = LastLoginConnection();
    h.RunFor(10, 0.1f);  // the first connection's heartbeat is now 20 s away
    const int made = socketsMade;

    ASSERT_EQ(server->CloseConnections(kUser), 1u);
    // The client has to notice the close before the clock is read. This wait does not advance
    // time, so closedAt is the simulated moment from which the delay counts.
    ASSERT_TRUE(Pump([&] { return push->webSocket->State() == platform::WebSocketState::Closed; }));
    double closedAt = h.app().time().time;
    while (socketsMade == made && h.app().time().time - closedAt < 3) h.Step(0.1f);
    // The loop above stops at the first new socket or after 3 s. A client that never reconnects
    // ends it by time and fails here, since socketsMade is still at made.
    EXPECT_EQ(socketsMade, made + 1);
    // The check acts once more than 1 s has built up. In steps of 0.1 s that is at most about 1.1
    // s after the close, and the rest is room for rounding.
    EXPECT_LE(h.app().time().time - closedAt, 1.15);

    ASSERT_TRUE(WaitServer([](const auto& f) { return CountKind(f, PushFrame::Kind::LoginAccepted) >= 2; }));
    uint64_t second = LastLoginConnection();
    // The connection numbers must differ, or the two heartbeat counts at the end could not tell
    // the old link from the new one.
    ASSERT_NE(second, first);
    auto texts = OfKind(server->Frames(), PushFrame::Kind::Text);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[1].data, texts[0].data);

    // Any heartbeat of the old routine would be due in this window too.
    ASSERT_TRUE(Pump([&] { return push->webSocket->State() == platform::WebSocketState::Open; }));
    // The old beat was 20 s away at the close and the reconnect took about 1 s, so a surviving
    // routine would fire some 19 s into this window. Sent through the current socket, it would
    // make the count for the second connection 2 instead of 1.
    h.RunFor(30.3, 0.1f);
    Probe("probe-after");
    auto frames = server->Frames();
    EXPECT_EQ(CountKind(frames, PushFrame::Kind::Binary, second), 1u);
    EXPECT_EQ(CountKind(frames, PushFrame::Kind::Binary, first), 0u);
}

TEST_F(PushSocketTest, ConnectWhileOpenClosesTheOldConnection) {
    ConnectAndLogin();
    uint64_t first = LastLoginConnection();
    ConnectAndLogin(2);
    // The server may log the close of the old link after the new login, so it is waited for
    // separately and matched by its connection number.
    ASSERT_TRUE(WaitServer([&](const auto& f) { return CountKind(f, PushFrame::Kind::Closed, first) == 1; }));
    auto closed = OfKind(server->Frames(), PushFrame::Kind::Closed);
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_EQ(closed[0].closeCode, 1005);  // the plain close carries no status
    EXPECT_EQ(server->LoggedInConnections(kUser), 1u);
}

// One row of the message table: the type sent and whether reloads succeed, then the expected
// counts of the four events, then those of the three hooks. Type "2" with a good reload expects
// one userData event, one user reload and one profile update; with a failing reload only the
// attempt itself is left.
struct MessageCase {
    const char* type;
    bool reloadOk;
    int sysConfig, userData, msgCount, msg;
    int sysReloads, userReloads, profileUpdates;
};

TEST_F(PushSocketTest, EachMessageTypeRaisesItsEventOnce) {
    ConnectAndLogin();
    const std::vector<MessageCase> cases = {
        {"1", true, 1, 0, 0, 0, 1, 0, 0},
        {"2", true, 0, 1, 0, 0, 0, 1, 1},
        {"3", true, 0, 0, 1, 0, 0, 0, 0},
        {"4", true, 0, 0, 0, 1, 0, 0, 0},
        {"1", false, 0, 0, 0, 0, 1, 0, 0},
        {"2", false, 0, 0, 0, 0, 0, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("type ") + c.type + (c.reloadOk ? "" : " with a failing reload"));
        counts = {};
        sysReloads = userReloads = profileUpdates = 0;
        reloadOk = c.reloadOk;
        ASSERT_EQ(server->SendMessage(kUser, c.type, "{\"any\":\"info\"}"), 1u);
        // Any first sign of the message ends the wait, including the reload attempt, because the
        // rows with a failing reload raise no event to wait for.
        ASSERT_TRUE(Pump([&] { return counts.Total() + sysReloads + userReloads > 0; }));
        // A few more frames let a late or doubled event show up; without them the exact counts
        // could be compared too soon.
        for (int i = 0; i < 3; ++i) h.Step(0);
        EXPECT_EQ(counts.sysConfig, c.sysConfig);
        EXPECT_EQ(counts.userData, c.userData);
        EXPECT_EQ(counts.msgCount, c.msgCount);
        EXPECT_EQ(counts.msg, c.msg);
        EXPECT_EQ(sysReloads, c.sysReloads);
        EXPECT_EQ(userReloads, c.userReloads);
        EXPECT_EQ(profileUpdates, c.profileUpdates);
    }
}

TEST_F(PushSocketTest, BadMessagesChangeNothingAndOnlyUnreadableOnesAreLogged) {
    ConnectAndLogin();
    engine::LogCapture log;
    // Five messages that must raise no event. The first two are not JSON objects and account for
    // the two warnings; the other three are readable but name no known type, and pass without a
    // log line.
    server->SendText(kUser, "not json 13800138000");
    server->SendText(kUser, "[\"13800138000\"]");
    server->SendText(kUser, R"({"socketMessageType":"5","messageInfo":"13800138000"})");
    server->SendText(kUser, R"({"messageInfo":"13800138000"})");
    // The number 3 is not the string "3". If it were converted, msgCount would rise once here and
    // once for the marker, and the total would be 2.
    server->SendText(kUser, R"({"socketMessageType":3})");
    server->SendMessageCountChanged(kUser);  // a marker: it comes after all of them
    ASSERT_TRUE(Pump([&] { return counts.msgCount == 1; }));
    h.Step(0);
    EXPECT_EQ(counts.Total(), 1);
    EXPECT_EQ(sysReloads + userReloads, 0);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning), 2u);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "push message dropped"));
    // The digits appear in four of the messages, so this shows that dropping a message does not
    // copy its content into the log.
    EXPECT_FALSE(log.Contains("13800138000"));
}

TEST_F(PushSocketTest, OpenWithoutStoredRecordsSendsNothing) {
    // An empty optional stands for a missing stored record. The link still opens, but no login
    // text goes out, and after 31 s, past the time of a first beat, there is no heartbeat either.
    token.reset();
    push->Connect();
    ASSERT_TRUE(WaitServer([](const auto& f) { return CountKind(f, PushFrame::Kind::Connected) == 1; }));
    ASSERT_TRUE(Pump([&] { return push->webSocket->State() == platform::WebSocketState::Open; }));
    h.RunFor(31, 0.1f);
    Probe("probe");
    EXPECT_EQ(CountKind(server->Frames(), PushFrame::Kind::Text), 1u);  // the probe
    EXPECT_EQ(CountKind(server->Frames(), PushFrame::Kind::Binary), 0u);
}

TEST_F(PushSocketTest, RefusedTokenIsClosedAndRetried) {
    token = std::string("stolen");
    push->Connect();
    ASSERT_TRUE(WaitServer([](const auto& f) { return CountKind(f, PushFrame::Kind::LoginRefused) == 1; }));
    ASSERT_TRUE(Pump([&] { return push->webSocket->State() == platform::WebSocketState::Closed; }));
    EXPECT_EQ(server->LoggedInConnections(kUser), 0u);
    // The waits above leave the clock alone, so the retry cannot come due before the token is
    // replaced. The 1.2 s below then pass the 1 s check, and the new socket logs in with the good
    // token.
    token = std::string(kToken);
    h.RunFor(1.2, 0.1f);
    ASSERT_TRUE(WaitServer([](const auto& f) { return CountKind(f, PushFrame::Kind::LoginAccepted) == 1; }));
}

TEST_F(PushSocketTest, DestroyClosesWithNormalClosure) {
    ConnectAndLogin();
    // The component goes with its object, so nothing after this line touches push; the rest is
    // read from the server.
    engine::GameObject::Destroy(push->gameObject());
    h.Step(0);
    ASSERT_TRUE(WaitServer([](const auto& f) { return CountKind(f, PushFrame::Kind::Closed) == 1; }));
    // 1000 tells this close apart from the one in ConnectWhileOpenClosesTheOldConnection, where
    // the server sees 1005.
    EXPECT_EQ(OfKind(server->Frames(), PushFrame::Kind::Closed)[0].closeCode, 1000);
}

TEST_F(PushSocketTest, FirstConnectionComesFromTheReconnectCheck) {
    // No test code calls Connect here. A component without a socket counts as one that needs a
    // connection, so the periodic check makes the first one once 1 s has passed.
    h.RunFor(1.2, 0.1f);
    ASSERT_NE(push->webSocket, nullptr);
    ASSERT_TRUE(WaitServer([](const auto& f) { return CountKind(f, PushFrame::Kind::LoginAccepted) == 1; }));
}

// A scripted connection for the timing rules, without a network.
class FakeSocket : public platform::WebSocketClient {
public:
    // Connecting changes no state and raises no callback: the test sets state and calls OnOpen
    // itself, in the order it wants.
    void Connect() override { ++connects; }
    void Close() override { state = platform::WebSocketState::Closed; }
    void Close(uint16_t, const std::string&) override { state = platform::WebSocketState::Closed; }
    // The text is recorded even when the link is not open, so a test sees the attempt; the return
    // value alone tells the caller whether it would have gone out.
    bool Send(const std::string& text) override {
        texts.push_back(text);
        return state == platform::WebSocketState::Open;
    }
    // Recorded before the state is looked at, so an empty beats list proves that the component did
    // not even try to send.
    bool SendBytes(const std::vector<uint8_t>& bytes) override {
        beats.push_back(bytes);
        return state == platform::WebSocketState::Open;
    }
    platform::WebSocketState State() const override { return state; }

    platform::WebSocketState state = platform::WebSocketState::Connecting;
    int connects = 0;
    std::vector<std::string> texts;
    std::vector<std::vector<uint8_t>> beats;
};

// Timing tests without a server: time moves through h alone, and each socket the component asks
// for is a FakeSocket that the test can reach.
class PushTimingTest : public ::testing::Test {
protected:
    void SetUp() override {
        h.BootFramework();
        push = engine::GameObject::Create("WebSocket")->AddComponent<WebSocketMessageComponent>();
        push->socketFactory = [this](const std::string&) {
            auto s = std::make_unique<FakeSocket>();
            // The raw pointer is kept before ownership passes to the component. Once a socket is
            // replaced its entry dangles, so tests that reconnect use sockets.back().
            sockets.push_back(s.get());
            return s;
        };
        push->webSocketAddress = [] { return std::string("ws://127.0.0.1:1"); };
        push->userData.GetLoginToken = [] { return std::optional<std::string>("t"); };
        push->userData.GetUserUuid = [] { return std::optional<std::string>("u"); };
    }
    HeadlessApp h;
    WebSocketMessageComponent* push = nullptr;
    std::vector<FakeSocket*> sockets;  // owned by the component; only the last one lives
};

TEST_F(PushTimingTest, ReconnectCheckActsOnTheFrameThatPassesTheInterval) {
    h.Step(0.4f);
    h.Step(0.4f);
    EXPECT_TRUE(sockets.empty());  // 0.8 s is not past 1 s
    h.Step(0.4f);
    ASSERT_EQ(sockets.size(), 1u);  // 1.2 s is
    EXPECT_EQ(sockets[0]->connects, 1);
    // The timer starts again from 0 and does not carry over the 0.2 s by which it passed the
    // interval.
    EXPECT_FLOAT_EQ(push->_reConnectTime, 0);
}

TEST_F(PushTimingTest, OnlyClosedOrNeverOpenedConnectionsAreReplaced) {
    using S = platform::WebSocketState;
    struct Case {
        S state;
        bool replaced;
    };
    push->Connect();
    // The states that are left alone come first and share one socket; None and Closed then each
    // cause a new one. A FakeSocket starts as Connecting, so a second check within the same 1.2 s
    // leaves the replacement alone and the difference stays 1.
    for (const Case& c : {Case{S::Connecting, false}, Case{S::Open, false}, Case{S::Closing, false},
                          Case{S::None, true}, Case{S::Closed, true}}) {
        SCOPED_TRACE(std::string(platform::WebSocketStateName(c.state)));
        size_t before = sockets.size();
        sockets.back()->state = c.state;
        h.RunFor(1.2, 0.1f);
        EXPECT_EQ(sockets.size() - before, c.replaced ? 1u : 0u);
    }
}

TEST_F(PushTimingTest, HeartbeatIsSkippedWhileTheLinkIsNotOpen) {
    push->Connect();
    FakeSocket* s = sockets.back();
    // The state is set before the callback because the component may look at it while it handles
    // the opening; the login text follows from OnOpen.
    s->state = platform::WebSocketState::Open;
    s->OnOpen();
    ASSERT_EQ(s->texts.size(), 1u);
    s->state = platform::WebSocketState::Closing;  // left alone by the check
    h.RunFor(30.05, 0.1f);
    EXPECT_TRUE(s->beats.empty());
    s->state = platform::WebSocketState::Open;
    // The beat due at 30 s was skipped, and this run reaches the one due at 60 s. Exactly one beat
    // shows that the skipped one is not made up for and that the routine keeps going after a skip.
    h.RunFor(30, 0.1f);
    ASSERT_EQ(s->beats.size(), 1u);
    EXPECT_EQ(s->beats[0], std::vector<uint8_t>{0x00});
    EXPECT_EQ(sockets.size(), 1u);
}

}  // namespace
