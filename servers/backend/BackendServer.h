#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "servers/backend/Database.h"
#include "servers/backend/GuardedHttpServer.h"

namespace servers {

// How a route treats the "token" header.
enum class TokenRule {
    Public,         // the header is not looked at
    SignedIn,       // a missing, empty or unknown token is refused with 401
    TokenOptional,  // a missing or empty token is fine; an unknown one is refused with 401
};

class BackendServer;

// One request as a route handler sees it.
struct BackendCall {
    const httplib::Request& request;
    httplib::Response& response;
    BackendServer& server;
    // Set when the request carried a token the server knows.
    std::optional<std::string> userUuid;

    // A field from the query, a url-encoded body or a multipart text part;
    // "" when absent. Params gives every value of a repeated field in order.
    std::string Param(const std::string& name) const;
    std::vector<std::string> Params(const std::string& name) const;
    bool HasParam(const std::string& name) const;
    // A multipart part (file or text); none when absent.
    const httplib::MultipartFormData* Part(const std::string& name) const;
    // The regex group `i` of the route pattern (1 = first group).
    std::string Match(size_t i) const;
    // The body as JSON; none when it is not JSON.
    std::optional<nlohmann::json> JsonBody() const;

    void Ok(nlohmann::ordered_json data = nullptr, const std::string& msg = "success");
    void Page(nlohmann::ordered_json list, int pageNum, int pageSize, int total);
    void Fail(int code, const std::string& msg, int httpStatus = 200);
    void Reply(const nlohmann::ordered_json& envelope, int httpStatus = 200);
    void Raw(int httpStatus, std::string body, const std::string& contentType = "text/plain; charset=utf-8");
};

using BackendHandler = std::function<void(BackendCall&)>;

struct BackendServerOptions {
    std::string host = "127.0.0.1";  // loopback only
    int port = 0;                    // 0 = an ephemeral port, read it with Port()
    std::string database = ":memory:";
    int threads = 32;
    // Where SMS codes go instead of a phone. Default: printed on stdout as
    // "[sms outbox] +<code> <mobile>: <sms code>", the stand-in's own log.
    std::function<void(const std::string& mobileCode, const std::string& mobile, const std::string& code)> smsOutbox;
    // From a request's first byte to the end of its body; a client slower
    // than that is cut off. And how long an idle kept-alive connection stays.
    std::chrono::milliseconds requestTimeLimit{10000};
    std::chrono::milliseconds keepAliveIdle{5000};
    // Seconds of the wall clock for the SMS codes; tests step their own.
    std::function<int64_t()> nowSeconds = nullptr;
    // An SMS code dies this long after it was sent, or at the wrong try that
    // makes this many.
    int64_t smsCodeLifetimeSeconds = 300;
    int smsCodeMaxTries = 5;
};

// Request bodies above this are refused before they are read, unless the
// route names a limit of its own.
inline constexpr size_t kDefaultBodyLimit = 256 * 1024;

// The stand-in REST backend: cpp-httplib on loopback plus SQLite. Endpoint
// modules register their routes (and create their tables and seed data)
// before Start; see Modules.h. Tokens and SMS codes are kept here since every
// module shares them.
class BackendServer {
public:
    explicit BackendServer(BackendServerOptions options = {});
    ~BackendServer();
    BackendServer(const BackendServer&) = delete;
    BackendServer& operator=(const BackendServer&) = delete;

    // Binds and serves on a thread of its own. False with `error` when the
    // database could not be opened, the port is taken or it already runs.
    bool Start(std::string* error = nullptr);
    // Stops serving and wakes every request waiting in WaitForStop.
    void Stop();
    bool IsRunning() const { return running_; }

    int Port() const { return port_; }
    // "http://127.0.0.1:<port>"
    std::string BaseUrl() const;
    // Connections waiting for a request head or idle between requests.
    size_t WaitingConnections() const { return http_.WaitingConnections(); }

    // Routes, matched in registration order; `pattern` is a regular
    // expression over the path (cpp-httplib's syntax). Register before Start:
    // later registrations are refused and logged. A body above `bodyLimit`
    // bytes, or a request the token rule refuses, is answered before its
    // body is read.
    bool Get(const std::string& pattern, TokenRule rule, BackendHandler handler);
    bool Post(const std::string& pattern, TokenRule rule, BackendHandler handler,
              size_t bodyLimit = kDefaultBodyLimit);
    bool Put(const std::string& pattern, TokenRule rule, BackendHandler handler,
             size_t bodyLimit = kDefaultBodyLimit);
    bool Delete(const std::string& pattern, TokenRule rule, BackendHandler handler);

    // The store; null only when it failed to open (Start then fails too).
    Database* Db() { return db_.get(); }

    // Tokens: a new random token for the user, its user, and revocation.
    std::string IssueToken(const std::string& userUuid);
    std::optional<std::string> UserOfToken(const std::string& token);
    void RevokeToken(const std::string& token);
    // Every token of the user (a closed account).
    void RevokeTokensOfUser(const std::string& userUuid);
    // Told each revoked token (the push server closes its sockets); set it
    // before clients come.
    void OnTokenRevoked(std::function<void(const std::string& token)> listener);

    // Creates a six-digit code for the phone number, sends it to the SMS
    // outbox and keeps it; CheckSmsCode accepts the latest code once, within
    // its lifetime and before its last wrong try.
    std::string SendSmsCode(const std::string& mobileCode, const std::string& mobile);
    bool CheckSmsCode(const std::string& mobileCode, const std::string& mobile, const std::string& code);
    // Seconds of the server's clock (options.nowSeconds, else the wall clock).
    int64_t Now() const;

    // For routes that must not answer (time-out tests): blocks until Stop or
    // `limit`; true when stopped.
    bool WaitForStop(std::chrono::milliseconds limit);

    // One request through the routes in process, as the listener hands it
    // over once cpp-httplib has parsed it (params, files and headers filled
    // in): the first route of its method whose pattern matches the whole
    // path, else the listener's refusal. The fuzz targets search the route
    // handlers this way; cpp-httplib's own parser is not what they test.
    httplib::Response Dispatch(httplib::Request request);

private:
    enum class Method { Get, Post, Put, Delete };
    struct RouteGuard {
        std::string method;
        std::regex pattern;
        TokenRule rule;
        size_t bodyLimit;
        BackendHandler handler;  // for Dispatch
    };
    bool AddRoute(Method method, const std::string& pattern, TokenRule rule, BackendHandler handler, size_t bodyLimit);
    void Handle(const httplib::Request& req, httplib::Response& res, TokenRule rule, const BackendHandler& handler);
    // Before the body is read: the size and token checks of the route.
    bool RefuseEarly(const httplib::Request& req, httplib::Response& res);
    // False (reply written) when the token rule refuses the request.
    bool CheckToken(BackendCall& call, TokenRule rule);

    BackendServerOptions options_;
    GuardedHttpServer http_;
    std::vector<RouteGuard> guards_;
    std::mutex revokedMutex_;
    std::function<void(const std::string&)> onRevoked_;
    std::unique_ptr<Database> db_;
    std::string dbError_;
    std::thread thread_;
    std::atomic<bool> running_{false};
    std::atomic<bool> started_{false};
    std::atomic<bool> listenDone_{false};
    int port_ = 0;
    int listenSocket_ = -1;
    std::mutex stopMutex_;
    std::condition_variable stopCv_;
    bool stopping_ = false;
};

}  // namespace servers
