/*
 * Tests the WebSocket client against a real push server on the same machine, and its URL parser on
 * its own. The client's callbacks arrive through a MainThreadQueue that the test drains itself,
 * and MakeClient turns each one into a string in events. A test waits with Drain for what the
 * client reports and with ServerSees for what the server received. The server expects the login as
 * the first text, so tests that exchange messages send kLogin right after the connection opens.
 */
#include <gtest/gtest.h>

#include <boost/asio/ip/tcp.hpp>
#include <chrono>
#include <thread>

#include "engine/core/MainThreadQueue.h"
#include "platform/websocket/BeastWebSocketClient.h"
#include "servers/push/PushServer.h"

namespace {

using platform::BeastWebSocketClient;
using platform::WebSocketState;
using servers::PushFrame;

// The peer is the push server, which takes the first text as a login.
constexpr const char* kLogin = R"({"userUuid":"u","token":"tok"})";

TEST(WebSocketUrlTest, ParsesPlainAddressesAndRefusesOthers) {
    struct Case {
        const char* url;
        bool ok;
        const char* host;
        const char* port;
        const char* target;
    };
    // The scheme is matched in any case, a missing port becomes 80, a missing path becomes "/"
    // even before a query, and an IPv6 host loses its brackets. Other schemes, an empty host, a
    // port above 65535 or one with a letter in it are refused with a message.
    for (const Case& c : {
             Case{"ws://127.0.0.1:18081", true, "127.0.0.1", "18081", "/"},
             Case{"ws://example.test/push?x=1", true, "example.test", "80", "/push?x=1"},
             Case{"WS://[::1]:9000/a", true, "::1", "9000", "/a"},
             Case{"ws://host?q", true, "host", "80", "/?q"},
             Case{"wss://secure:443", false, "", "", ""},
             Case{"http://127.0.0.1:80", false, "", "", ""},
             Case{"ws://:80", false, "", "", ""},
             Case{"ws://host:99999", false, "", "", ""},
             Case{"ws://host:12a", false, "", "", ""},
             Case{"", false, "", "", ""},
         }) {
        SCOPED_TRACE(c.url);
        platform::WebSocketUrl u;
        std::string error;
        ASSERT_EQ(platform::WebSocketUrl::Parse(c.url, u, error), c.ok) << error;
        if (!c.ok) {
            EXPECT_FALSE(error.empty());
            continue;
        }
        EXPECT_EQ(u.host, c.host);
        EXPECT_EQ(u.port, c.port);
        EXPECT_EQ(u.target, c.target);
    }
}

// The main thread of these tests drains the queue itself.
class BeastClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        servers::PushServerOptions options;
        // Only the token in kLogin is known, and it belongs to the user "u", the name the tests
        // later use to send to or close that connection.
        options.userOfToken = [](const std::string& t) -> std::optional<std::string> {
            return t == "tok" ? std::optional<std::string>("u") : std::nullopt;
        };
        server = std::make_unique<servers::PushServer>(options);
        ASSERT_TRUE(server->Start());
    }

    std::unique_ptr<BeastWebSocketClient> MakeClient(const std::string& url) {
        // The client holds callbacks that capture the fixture and posts to the fixture's queue, so
        // it must not outlive the test body that owns it.
        auto c = std::make_unique<BeastWebSocketClient>(url, queue);
        c->OnOpen = [this] { Note("open"); };
        c->OnMessage = [this](const platform::WebSocketMessage& m) { Note((m.binary ? "binary:" : "text:") + m.data); };
        c->OnClosed = [this](uint16_t code, const std::string& reason) { Note("closed:" + std::to_string(code) + ":" + reason); };
        c->OnError = [this](const std::string&) { Note("error"); };
        return c;
    }

    void Note(std::string what) {
        // The queue is built on the test's thread, so this catches a callback run straight from
        // another thread.
        EXPECT_TRUE(queue.IsMainThread());
        events.push_back(std::move(what));
    }

    // Returns true as soon as done() holds and false after five seconds. It yields only when the
    // queue was empty, so waiting tasks run without a pause.
    bool Drain(const std::function<bool()>& done) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            if (queue.Drain() == 0) std::this_thread::yield();
        }
        return true;
    }

    bool Has(const std::string& what) const { return std::find(events.begin(), events.end(), what) != events.end(); }

    bool ServerSees(const std::function<bool(const std::vector<PushFrame>&)>& pred) {
        return server->WaitFor(pred, std::chrono::seconds(5));
    }

    engine::MainThreadQueue queue;
    std::unique_ptr<servers::PushServer> server;
    std::vector<std::string> events;
};

TEST_F(BeastClientTest, TextAndBinaryFramesBothWaysAndAServerClose) {
    auto client = MakeClient(server->Url());
    EXPECT_EQ(client->State(), WebSocketState::None);
    // Send refuses with false before the connection is open and again after it has closed; it does
    // not keep the text for later.
    EXPECT_FALSE(client->Send("too early"));
    client->Connect();
    EXPECT_EQ(client->State(), WebSocketState::Connecting);
    ASSERT_TRUE(Drain([&] { return Has("open"); }));
    EXPECT_EQ(client->State(), WebSocketState::Open);

    ASSERT_TRUE(client->Send(kLogin));
    ASSERT_TRUE(client->SendBytes({0x00}));
    ASSERT_TRUE(ServerSees([](const auto& f) {
        return std::any_of(f.begin(), f.end(), [](const PushFrame& p) { return p.kind == PushFrame::Kind::Binary; });
    }));
    auto frames = server->Frames();
    // The frames are the connection, the login, its acceptance and the zero byte, so index 1 is
    // the login text.
    ASSERT_GE(frames.size(), 4u);
    EXPECT_EQ(frames[1].kind, PushFrame::Kind::Text);
    EXPECT_EQ(frames.back().kind, PushFrame::Kind::Binary);
    EXPECT_EQ(frames.back().data, std::string(1, '\0'));

    // The NUL is appended as a char, because a literal with "\0" inside would end there when made
    // into a string.
    ASSERT_TRUE(Drain([&] { return Has(std::string("binary:") + '\0'); }));  // the heartbeat answer
    // The return value counts the connections reached, here the one logged in as "u".
    ASSERT_EQ(server->SendText("u", "hello"), 1u);
    ASSERT_TRUE(Drain([&] { return Has("text:hello"); }));

    server->CloseConnections("u", 4001, "go away");
    ASSERT_TRUE(Drain([&] { return Has("closed:4001:go away"); }));
    EXPECT_EQ(client->State(), WebSocketState::Closed);
    EXPECT_FALSE(Has("error"));
    EXPECT_FALSE(client->Send("after close"));
}

TEST_F(BeastClientTest, CloseWithCodeReachesTheServer) {
    auto client = MakeClient(server->Url());
    client->Connect();
    ASSERT_TRUE(Drain([&] { return Has("open"); }));
    client->Send(kLogin);
    // Sent and closed without waiting in between, so the client has to send what is queued before
    // its close frame. The server's fourth frame proves that it did.
    client->Send("queued before the close");
    client->Close(1000, "close");
    EXPECT_EQ(client->State(), WebSocketState::Closing);
    // The peer's answer to our close: its status echoes ours.
    ASSERT_TRUE(Drain([&] { return !events.empty() && events.back().rfind("closed:1000", 0) == 0; }));
    auto frames = server->Frames();
    ASSERT_TRUE(ServerSees([](const auto& f) { return f.back().kind == PushFrame::Kind::Closed; }));
    frames = server->Frames();
    ASSERT_GE(frames.size(), 5u);  // connected, login, accepted, text, closed
    EXPECT_EQ(frames[3].data, "queued before the close");
    EXPECT_EQ(frames.back().closeCode, 1000);
}

TEST_F(BeastClientTest, RefusedConnectionReportsErrorThenClosed) {
    // A port nobody listens on: bind one, then let it go.
    int port = 0;
    {
        boost::asio::io_context ioc;
        // Port 0 lets the system choose a free port. The acceptor closes at the end of the block,
        // so connecting there is refused.
        boost::asio::ip::tcp::acceptor a(ioc, {boost::asio::ip::make_address("127.0.0.1"), 0});
        port = a.local_endpoint().port();
    }
    auto client = MakeClient("ws://127.0.0.1:" + std::to_string(port));
    client->Connect();
    ASSERT_TRUE(Drain([&] { return events.size() >= 2; }));
    // 1006 is the code for a connection that ended without a close frame. It is reported locally,
    // so the reason after it is empty.
    EXPECT_EQ(events, (std::vector<std::string>{"error", "closed:1006:"}));
    EXPECT_EQ(client->State(), WebSocketState::Closed);

    // An address that does not parse closes the client at once, yet its two callbacks still wait
    // in the queue. That is why events can be cleared after Connect without losing them.
    auto bad = MakeClient("wss://nowhere");
    bad->Connect();
    EXPECT_EQ(bad->State(), WebSocketState::Closed);
    events.clear();
    ASSERT_TRUE(Drain([&] { return events.size() >= 2; }));
    EXPECT_EQ(events, (std::vector<std::string>{"error", "closed:1006:"}));
}

TEST_F(BeastClientTest, DestroyingAnOpenClientClosesItAndCallsNothingMore) {
    auto client = MakeClient(server->Url());
    client->Connect();
    ASSERT_TRUE(Drain([&] { return Has("open"); }));
    client->Send(kLogin);
    client->Send("last words");
    // Destroying the client must still perform a proper close, which the server sees as code 1000.
    client.reset();
    ASSERT_TRUE(ServerSees([](const auto& f) { return !f.empty() && f.back().kind == PushFrame::Kind::Closed; }));
    EXPECT_EQ(server->Frames().back().closeCode, 1000);
    // events grows only while the queue is drained, so an equal count afterwards shows that tasks
    // left by the destroyed client call nothing.
    size_t before = events.size();
    queue.Drain();
    EXPECT_EQ(events.size(), before);
}

TEST_F(BeastClientTest, DestroyWhileConnectingDoesNotHang) {
    auto client = MakeClient(server->Url());
    client->Connect();
    // The queue has not been drained since Connect, so the attempt may be at any stage here. The
    // destructor has to end it and return, and a late result must not reach the callbacks.
    client.reset();
    queue.Drain();
    EXPECT_TRUE(events.empty());
}

}  // namespace
