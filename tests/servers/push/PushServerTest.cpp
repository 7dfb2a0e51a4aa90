/*
 * Runs a real push server against a real backend and checks, through WebSocket clients, who may
 * log in, which connections a message reaches, how a heartbeat is answered and what stopping does.
 * The fixture starts both servers and issues two tokens; a Peer then connects and sends its login
 * as the first text frame. The server side is observed through the frames it records, the client
 * side through callbacks that run when the test drains the shared queue. A test therefore waits
 * for a recorded frame or drains for a condition before it checks anything that arrives later.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/core/MainThreadQueue.h"
#include "platform/websocket/BeastWebSocketClient.h"
#include "servers/backend/BackendServer.h"
#include "servers/push/PushServer.h"

namespace {

using servers::PushFrame;

// A client connection whose callbacks the test drains itself.
struct Peer {
    // The handlers are in place before Connect, so no event can arrive without one.
    Peer(engine::MainThreadQueue& q, const std::string& url) : queue(q), socket(url, q) {
        socket.OnOpen = [this] { open = true; };
        socket.OnMessage = [this](const platform::WebSocketMessage& m) { (m.binary ? binary : texts).push_back(m.data); };
        socket.OnClosed = [this](uint16_t code, const std::string&) { closeCode = code; };
        socket.Connect();
    }
    // Tests `done` first, so a condition already met returns true without draining. Returns false
    // after five seconds, and yields the thread only when the queue had nothing to run.
    bool Drain(const std::function<bool()>& done) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            if (queue.Drain() == 0) std::this_thread::yield();
        }
        return true;
    }
    engine::MainThreadQueue& queue;
    platform::BeastWebSocketClient socket;
    bool open = false;
    // Zero means not closed yet; the tests wait for it to change.
    int closeCode = 0;
    std::vector<std::string> texts, binary;
};

class PushServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(backend.Start());
        servers::PushServerOptions options;
        // The backend is asked at the time of a login, not copied from beforehand, so a token
        // revoked in mid-test is refused from then on.
        options.userOfToken = [this](const std::string& token) { return backend.UserOfToken(token); };
        push = std::make_unique<servers::PushServer>(options);
        ASSERT_TRUE(push->Start());
        tokenA = backend.IssueToken("user-a");
        tokenB = backend.IssueToken("user-b");
    }

    // Joins the strings without escaping, so neither argument may contain a quote or a backslash.
    static std::string Login(const std::string& uuid, const std::string& token) {
        return R"({"userUuid":")" + uuid + R"(","token":")" + token + R"("})";
    }

    // Opens a connection and sends `first` as its first text frame.
    std::unique_ptr<Peer> Connect(const std::string& first) {
        auto p = std::make_unique<Peer>(queue, push->Url());
        // Nothing is sent until the connection is open. The login's outcome is not awaited here;
        // callers follow up with WaitFrames.
        EXPECT_TRUE(p->Drain([&] { return p->open; }));
        p->socket.Send(first);
        return p;
    }

    // Counts the frames of a kind recorded so far, not just new ones, so a second login in the
    // same test has to ask for two.
    bool WaitFrames(size_t kindCount, PushFrame::Kind kind) {
        return push->WaitFor(
            [&](const auto& frames) {
                return static_cast<size_t>(std::count_if(frames.begin(), frames.end(),
                                                         [&](const PushFrame& f) { return f.kind == kind; })) >= kindCount;
            },
            std::chrono::seconds(5));
    }

    engine::MainThreadQueue queue;
    // Declared before `push` and so destroyed after it, because the push server's token callback
    // reaches into the backend.
    servers::BackendServer backend;
    std::unique_ptr<servers::PushServer> push;
    std::string tokenA, tokenB;
};

TEST_F(PushServerTest, LoginIsCheckedAgainstTheBackendsTokens) {
    struct Case {
        const char* label;
        std::string frame;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {"own token", Login("user-a", tokenA), true},
        {"unknown token", Login("user-a", "not-a-token"), false},
        {"another user's token", Login("user-a", tokenB), false},
        {"empty token", Login("user-a", ""), false},
        {"no uuid", Login("", tokenA), false},
        {"not JSON", "hello", false},
    };
    // Running totals, as WaitFrames counts from the start: the six cases end at one accepted and
    // five refused, and the revoked token below waits for the sixth refusal.
    size_t accepted = 0, refused = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto peer = Connect(c.frame);
        if (c.accepted) {
            ASSERT_TRUE(WaitFrames(++accepted, PushFrame::Kind::LoginAccepted));
            EXPECT_EQ(push->LoggedInConnections("user-a"), 1u);
        } else {
            ASSERT_TRUE(WaitFrames(++refused, PushFrame::Kind::LoginRefused));
            ASSERT_TRUE(peer->Drain([&] { return peer->closeCode != 0; }));
            // 1008 is the WebSocket close code for a policy violation.
            EXPECT_EQ(peer->closeCode, 1008);
        }
    }
    backend.RevokeToken(tokenA);
    auto late = Connect(Login("user-a", tokenA));
    ASSERT_TRUE(WaitFrames(++refused, PushFrame::Kind::LoginRefused));
}

TEST_F(PushServerTest, MessagesGoToTheUsersLoggedInConnections) {
    auto a = Connect(Login("user-a", tokenA));
    auto b = Connect(Login("user-b", tokenB));
    auto anonymous = Connect("hello");
    ASSERT_TRUE(WaitFrames(2, PushFrame::Kind::LoginAccepted));

    EXPECT_EQ(push->SendNewMessage("user-a", "m1"), 1u);
    EXPECT_EQ(push->SendMessageCountChanged("user-b"), 1u);
    EXPECT_EQ(push->SendUserDataChanged("user-a"), 1u);
    // Two and not three: the anonymous connection is open but never logged in.
    EXPECT_EQ(push->SendSysConfigChanged(), 2u);
    EXPECT_EQ(push->SendNewMessage("nobody"), 0u);
    // The peers share one queue, so draining through `a` runs the callbacks of `b` as well.
    ASSERT_TRUE(a->Drain([&] { return a->texts.size() == 3 && b->texts.size() == 2; }));
    EXPECT_EQ(a->texts, (std::vector<std::string>{R"({"socketMessageType":"4","messageInfo":"m1"})",
                                                  R"({"socketMessageType":"2","messageInfo":""})",
                                                  R"({"socketMessageType":"1","messageInfo":""})"}));
    EXPECT_EQ(b->texts, (std::vector<std::string>{R"({"socketMessageType":"3","messageInfo":""})",
                                                  R"({"socketMessageType":"1","messageInfo":""})"}));
    EXPECT_TRUE(anonymous->texts.empty());
}

TEST_F(PushServerTest, HeartbeatIsAnsweredWithTheSameByte) {
    auto a = Connect(Login("user-a", tokenA));
    ASSERT_TRUE(WaitFrames(1, PushFrame::Kind::LoginAccepted));
    a->socket.SendBytes({0x00});
    ASSERT_TRUE(a->Drain([&] { return !a->binary.empty(); }));
    // Built with an explicit length, since a literal "\0" would convert to an empty string.
    EXPECT_EQ(a->binary[0], std::string(1, '\0'));
    EXPECT_TRUE(a->texts.empty());
}

TEST_F(PushServerTest, StopDropsConnectionsAndRefusesNewOnes) {
    auto a = Connect(Login("user-a", tokenA));
    ASSERT_TRUE(WaitFrames(1, PushFrame::Kind::LoginAccepted));
    push->Stop();
    EXPECT_FALSE(push->IsRunning());
    ASSERT_TRUE(a->Drain([&] { return a->closeCode != 0; }));
    EXPECT_EQ(push->SendNewMessage("user-a"), 0u);
    EXPECT_EQ(push->OpenConnections(), 0u);
}

}  // namespace
