/*
 * Drives the curl client against a small HTTP server in the same process and checks what went over
 * the wire, how each ending is reported and on which thread callbacks run. A finished request
 * posts its completion to the MainThreadQueue, and the callback runs when the test drains that
 * queue or when the client is destroyed. The server has its own thread and echoes a request as
 * JSON, answers a chosen status or holds the request until released, which lets a test fix the
 * order of events.
 */
#include "platform/http/CurlHttpClient.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "DrainUntil.h"
#include "engine/core/Log.h"
#include "engine/core/MainThreadQueue.h"

namespace platform {
namespace {

using nlohmann::json;

// File content goes back inside JSON, which must be valid UTF-8, so it travels as hex: byte 0x89
// becomes "89". The loop reads unsigned char because a negative char would index outside the
// table.
std::string Hex(const std::string& bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out.push_back(kHex[c >> 4]);
        out.push_back(kHex[c & 15]);
    }
    return out;
}

// A loopback server that reports back what it received, answers with a
// chosen status, or holds a request until the test lets it go.
class LoopbackServer {
public:
    LoopbackServer() {
        auto echo = [](const httplib::Request& req, httplib::Response& res) {
            json headers = json::object();
            // httplib keeps headers in a multimap; of a name sent twice, the value seen last
            // remains.
            for (auto& [k, v] : req.headers) headers[k] = v;
            json files = json::array();
            for (auto& [k, f] : req.files)
                files.push_back({{"name", f.name}, {"content", Hex(f.content)}, {"filename", f.filename},
                                 {"contentType", f.content_type}});
            json out = {{"method", req.method}, {"target", req.target},   {"body", req.body},
                        {"headers", headers},   {"files", files},         {"contentType", req.get_header_value("Content-Type")}};
            res.set_content(out.dump(), "application/json");
        };
        server_.Get("/echo", echo);
        server_.Post("/echo", echo);
        server_.Put("/echo", echo);
        server_.Get(R"(/status/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            // The digits captured from the path become the status, so /status/404 answers 404.
            res.status = std::stoi(req.matches[1]);
            res.set_content("server says no", "text/plain");
        });
        server_.Get("/hold", [this](const httplib::Request&, httplib::Response& res) {
            {
                std::unique_lock lock(mutex_);
                // Counted before the wait, so Held() tells a test that its request has reached the
                // server. The count is never lowered.
                ++held_;
                cv_.notify_all();
                // Waiting gives up the mutex, so Held() and Release() can get in meanwhile. The
                // flag is never set back to false: after one Release, later requests to /hold
                // answer at once.
                cv_.wait(lock, [this] { return released_; });
            }
            res.set_content("late", "text/plain");
        });
        // The system picks a free port. Binding happens here and not on the server thread, so the
        // port is known before Url() is first used.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // A stop before the accept loop runs would be missed and the join
        // would wait for ever.
        while (!server_.is_running()) std::this_thread::yield();
    }

    ~LoopbackServer() {
        // Must come before the stop: a handler still waiting in /hold would never return, and the
        // server could not finish. The join comes last because the thread uses the members until
        // then.
        Release();
        server_.stop();
        thread_.join();
    }

    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

    int Held() {
        std::lock_guard lock(mutex_);
        return held_;
    }

    void Release() {
        std::lock_guard lock(mutex_);
        released_ = true;
        cv_.notify_all();
    }

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    // Guards held_ and released_, which the handlers share with the test thread.
    std::mutex mutex_;
    std::condition_variable cv_;
    int held_ = 0;
    bool released_ = false;
};

class CurlHttpClientTest : public ::testing::Test {
protected:
    // Sends and drains until the outcome arrives.
    HttpOutcome Run(HttpClientRequest request) {
        std::optional<HttpOutcome> got;
        client_->Send(std::move(request), [&](const HttpOutcome& o) { got = o; });
        EXPECT_TRUE(DrainUntil(queue_, [&] { return got.has_value(); }));
        // After a failed wait this hands back a default outcome, so the caller's checks still run
        // instead of reading an empty optional.
        return got.value_or(HttpOutcome{});
    }

    static json Echo(const HttpOutcome& o) {
        EXPECT_EQ(o.kind, HttpOutcomeKind::Success) << o.error;
        EXPECT_EQ(o.status, 200);
        // With exceptions turned off, a body that is not JSON gives a discarded value instead of a
        // throw.
        return json::parse(o.body, nullptr, false);
    }

    // Members are destroyed in reverse order: the client goes first, while the queue it posts to
    // and the server it talks to still exist.
    LoopbackServer server_;
    engine::MainThreadQueue queue_;
    // Held by pointer so that a test can destroy the client early.
    std::unique_ptr<CurlHttpClient> client_ = std::make_unique<CurlHttpClient>(queue_);
};

TEST_F(CurlHttpClientTest, GetCarriesQueryAndNoBody) {
    // The method is left at its default, which has to be GET. The target must arrive as written:
    // %20 is neither decoded nor turned into %2520.
    HttpClientRequest r;
    r.url = server_.Url("/echo?a=1&b=x%20y");
    json e = Echo(Run(r));
    EXPECT_EQ(e["method"], "GET");
    EXPECT_EQ(e["target"], "/echo?a=1&b=x%20y");
    EXPECT_EQ(e["body"], "");
    EXPECT_EQ(e["contentType"], "");
}

TEST_F(CurlHttpClientTest, PostFormIsUrlEncodedInFieldOrder) {
    HttpClientRequest r;
    r.method = HttpMethod::Post;
    r.url = server_.Url("/echo");
    // The name b stands on both sides of a, so sorting or merging the fields would show. A space
    // becomes %20 and not a plus sign, the & within a value becomes %26, and an empty value keeps
    // its "b=".
    r.body = HttpBody::UrlEncoded({{"b", "x y", {}}, {"a", "1&2", {}}, {"b", "", {}}});
    json e = Echo(Run(r));
    EXPECT_EQ(e["method"], "POST");
    EXPECT_EQ(e["body"], "b=x%20y&a=1%262&b=");
    EXPECT_EQ(e["contentType"], "application/x-www-form-urlencoded");
}

TEST_F(CurlHttpClientTest, MultipartCarriesFieldsAndFileParts) {
    HttpClientRequest r;
    r.method = HttpMethod::Post;
    r.url = server_.Url("/echo");
    // The length is given because the data holds a zero byte; without it the string would end
    // after 8 of the 10 bytes.
    std::string png("\x89PNG\r\n\x1a\n\0\x01", 10);
    r.body = HttpBody::Multipart({{"accuracyMap", std::string(300, '7'), "text/plain; charset=utf-8"},
                                  {"videoUuid", "v1", "text/plain; charset=utf-8"}},
                                 {{"file", "icon.png", "image/png", png}});
    json e = Echo(Run(r));
    // The test does not know the boundary, so only the start of the header is compared; rfind with
    // position 0 looks nowhere else.
    EXPECT_EQ(e["contentType"].get<std::string>().rfind("multipart/form-data; boundary=", 0), 0u);
    // Keyed by name, so the checks do not depend on the order of the parts.
    std::map<std::string, json> parts;
    for (auto& p : e["files"]) parts[p["name"]] = p;
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts["accuracyMap"]["content"], Hex(std::string(300, '7')));
    EXPECT_EQ(parts["accuracyMap"]["contentType"], "text/plain; charset=utf-8");
    EXPECT_EQ(parts["videoUuid"]["content"], Hex("v1"));
    EXPECT_EQ(parts["file"]["filename"], "icon.png");
    EXPECT_EQ(parts["file"]["contentType"], "image/png");
    EXPECT_EQ(parts["file"]["content"], Hex(png));
}

TEST_F(CurlHttpClientTest, PutWithoutBodyAndRawJsonWithHeaders) {
    HttpClientRequest put;
    put.method = HttpMethod::Put;
    put.url = server_.Url("/echo");
    put.headers = {{"token", "t-1"}};
    json e = Echo(Run(put));
    EXPECT_EQ(e["method"], "PUT");
    EXPECT_EQ(e["body"], "");
    EXPECT_EQ(e["contentType"], "");
    EXPECT_EQ(e["headers"]["token"], "t-1");

    HttpClientRequest post;
    post.method = HttpMethod::Post;
    post.url = server_.Url("/echo");
    // A line break in a name or value would end the header line, and "Injected: 1" would become a
    // header of its own. Both such headers must be left out whole, while the token beside them
    // still arrives.
    post.headers = {{"token", "t-2"}, {"Bad\r\nInjected", "1"}, {"X-Split", "a\r\nInjected: 1"}};
    post.body = HttpBody::Raw(R"({"roomName":"r"})", "application/json; charset=UTF-8");
    e = Echo(Run(post));
    EXPECT_EQ(e["body"], R"({"roomName":"r"})");
    EXPECT_EQ(e["contentType"], "application/json; charset=UTF-8");
    EXPECT_EQ(e["headers"]["token"], "t-2");
    EXPECT_FALSE(e["headers"].contains("Injected"));
    EXPECT_FALSE(e["headers"].contains("X-Split"));

    // A caller's own Content-Type wins over the body's.
    post.headers = {{"Content-Type", "text/plain"}};
    EXPECT_EQ(Echo(Run(post))["contentType"], "text/plain");
}

TEST_F(CurlHttpClientTest, ErrorStatusIsAReplyWithItsBodyAndReason) {
    HttpClientRequest r;
    r.url = server_.Url("/status/404");
    HttpOutcome o = Run(r);
    // The kind says that a reply came, not that the server was content; the status is judged apart
    // from it by IsSuccessStatus, which also accepts 304.
    EXPECT_EQ(o.kind, HttpOutcomeKind::Success);
    EXPECT_EQ(o.status, 404);
    EXPECT_EQ(o.reason, "Not Found");
    EXPECT_EQ(o.body, "server says no");
    EXPECT_FALSE(o.IsSuccessStatus());

    r.url = server_.Url("/status/304");
    EXPECT_TRUE(Run(r).IsSuccessStatus());
}

TEST_F(CurlHttpClientTest, RefusedConnectionIsAConnectionError) {
    // Bind a port, then close it again, so nothing listens there.
    int port = 0;
    {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        // The port stays 0 from the initializer, so the system chooses a free one. The call to
        // getsockname then reads it back, in network byte order.
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        socklen_t len = sizeof addr;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
        port = ntohs(addr.sin_port);
        ::close(fd);
    }
    HttpClientRequest r;
    r.url = "http://127.0.0.1:" + std::to_string(port) + "/echo";
    HttpOutcome o = Run(r);
    EXPECT_EQ(o.kind, HttpOutcomeKind::ConnectionError);
    EXPECT_EQ(o.status, 0);
    EXPECT_FALSE(o.error.empty());
}

TEST_F(CurlHttpClientTest, ShortTimeOutEndsAsTimedOut) {
    HttpClientRequest r;
    r.url = server_.Url("/hold");
    // Nothing releases /hold during this test, so the limit of 0.2 seconds is what ends the
    // request.
    r.timeoutSeconds = 0.2;
    HttpOutcome o = Run(r);
    EXPECT_EQ(o.kind, HttpOutcomeKind::TimedOut);
    EXPECT_FALSE(o.HasReply());
}

TEST_F(CurlHttpClientTest, AbortEndsAsAbortedOnce) {
    int calls = 0;
    std::optional<HttpOutcome> got;
    HttpClientRequest r;
    r.url = server_.Url("/hold");
    HttpRequestHandle h = client_->Send(r, [&](const HttpOutcome& o) {
        ++calls;
        got = o;
    });
    // Waits until the server holds the request, so that the abort hits one that is truly under
    // way.
    ASSERT_TRUE(DrainUntil(queue_, [&] { return server_.Held() == 1; }));
    EXPECT_TRUE(h.IsPending());
    h.Abort();
    h.Abort();
    ASSERT_TRUE(DrainUntil(queue_, [&] { return got.has_value(); }));
    EXPECT_EQ(got->kind, HttpOutcomeKind::Aborted);
    EXPECT_FALSE(h.IsPending());
    h.Abort();  // too late: nothing happens
    // The server may now answer the aborted request; that must not lead to a second callback.
    server_.Release();
    queue_.Drain();
    EXPECT_EQ(calls, 1);
}

TEST_F(CurlHttpClientTest, AbortAfterTheReplyArrivedStillWins) {
    std::optional<HttpOutcome> got;
    HttpClientRequest r;
    r.url = server_.Url("/echo");
    HttpRequestHandle h = client_->Send(r, [&](const HttpOutcome& o) { got = o; });
    // Wait for the completion to be posted, without running it.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (queue_.Pending() == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    ASSERT_EQ(queue_.Pending(), 1u);
    EXPECT_FALSE(got.has_value()) << "callbacks run only when the queue is drained";
    // The reply already waits in the queue, yet the abort counts because the callback has not run.
    // A caller that aborts before the drain therefore never sees a success.
    h.Abort();
    queue_.Drain();
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->kind, HttpOutcomeKind::Aborted);
}

TEST_F(CurlHttpClientTest, CallbacksRunOnTheDrainingThread) {
    constexpr int kCount = 40;
    // Plain variables are enough here, as the callbacks run on this thread, inside DrainUntil.
    int done = 0;
    bool allOnMain = true;
    for (int i = 0; i < kCount; ++i) {
        HttpClientRequest r;
        r.url = server_.Url("/echo?i=" + std::to_string(i));
        client_->Send(r, [&](const HttpOutcome& o) {
            allOnMain = allOnMain && queue_.IsMainThread() && o.status == 200;
            ++done;
        });
    }
    ASSERT_TRUE(DrainUntil(queue_, [&] { return done == kCount; }));
    EXPECT_TRUE(allOnMain);
    EXPECT_EQ(client_->PendingCount(), 0u);
}

TEST_F(CurlHttpClientTest, DestructionAbortsPendingAndSilencesQueuedCompletions) {
    std::optional<HttpOutcome> held, quick;
    HttpClientRequest hold;
    hold.url = server_.Url("/hold");
    client_->Send(hold, [&](const HttpOutcome& o) { held = o; });
    HttpClientRequest echo;
    echo.url = server_.Url("/echo");
    client_->Send(echo, [&](const HttpOutcome& o) { quick = o; });
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Waits for two states at once: the echo reply is queued but not delivered, and the other
    // request sits in /hold. The held one cannot finish, so exactly one completion is pending.
    while ((queue_.Pending() == 0 || server_.Held() == 0) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    ASSERT_EQ(queue_.Pending(), 1u);

    std::optional<HttpOutcome> late;
    client_->Send(echo, [&](const HttpOutcome&) {});
    // The destructor calls the callbacks itself: both outcomes are there without a drain.
    client_.reset();
    ASSERT_TRUE(held.has_value());
    EXPECT_EQ(held->kind, HttpOutcomeKind::Aborted);
    ASSERT_TRUE(quick.has_value());
    EXPECT_EQ(quick->status, 200) << "a reply that had arrived keeps its outcome";

    // Cleared so that a second call of the same callback would show. The completion left in the
    // queue outlives the client and must not use it.
    quick.reset();
    EXPECT_EQ(queue_.Drain(), 1u);  // the stale completion runs and does nothing
    EXPECT_FALSE(quick.has_value());
}

TEST_F(CurlHttpClientTest, ThrowingCallbackIsContainedAndLogged) {
    engine::LogCapture log;
    bool ran = false;
    HttpClientRequest r;
    r.url = server_.Url("/echo");
    client_->Send(r, [&](const HttpOutcome&) {
        ran = true;
        // The exception must not leave the drain, where it would end this test. The request still
        // counts as finished, so the pending count drops to 0.
        throw std::runtime_error("page broke");
    });
    ASSERT_TRUE(DrainUntil(queue_, [&] { return ran; }));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "page broke"));
    EXPECT_EQ(client_->PendingCount(), 0u);
}

}  // namespace
}  // namespace platform
