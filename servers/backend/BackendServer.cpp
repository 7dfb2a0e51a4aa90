/*
 * Runs an HTTP server over a database, with routes that check sign-in tokens and helpers that
 * issue tokens and SMS codes. Routes are registered before Start and kept twice: in the HTTP
 * library for matching, and in guards_ so that RefuseEarly can judge a request before its body is
 * read. An accepted request goes through Handle, which checks the token, runs the handler on a
 * BackendCall and turns exceptions into a 500. Dispatch takes the same path without a connection.
 * Stop ends the listening thread and wakes WaitForStop.
 */
#include "servers/backend/BackendServer.h"

#include <cstdio>
#include <ctime>
#include <random>

#include <sys/socket.h>

#include "engine/core/Log.h"
#include "servers/backend/ReplyEnvelope.h"

namespace servers {
namespace {

constexpr std::string_view kChannel = "backend-server";

// The key of sms_codes allows one live code per number. Wrong guesses are counted in a table of
// their own, where a number has a row only after its first wrong guess.
const char* kCoreSchema = R"sql(
CREATE TABLE IF NOT EXISTS tokens (
    token TEXT PRIMARY KEY,
    user_uuid TEXT NOT NULL,
    created_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS sms_codes (
    mobile_code TEXT NOT NULL,
    mobile TEXT NOT NULL,
    code TEXT NOT NULL,
    created_at INTEGER NOT NULL,
    PRIMARY KEY (mobile_code, mobile)
);
CREATE TABLE IF NOT EXISTS sms_code_tries (
    mobile_code TEXT NOT NULL,
    mobile TEXT NOT NULL,
    wrong INTEGER NOT NULL,
    PRIMARY KEY (mobile_code, mobile)
);
)sql";

GuardedHttpOptions GuardOptions(const BackendServerOptions& o) {
    GuardedHttpOptions g;
    // Zero or a negative thread count means eight workers. Testing before the cast matters,
    // because a negative value would become a huge size_t.
    g.workers = static_cast<size_t>(o.threads > 0 ? o.threads : 8);
    g.requestTimeLimit = o.requestTimeLimit;
    g.keepAliveIdle = o.keepAliveIdle;
    return g;
}

// The body size a request announces; none for a chunked one.
std::optional<uint64_t> AnnouncedLength(const httplib::Request& req) {
    if (!req.has_header("Content-Length")) return std::nullopt;
    const std::string text = req.get_header_value("Content-Length");
    uint64_t v = 0;
    for (char ch : text) {
        // Text that is not a plain number, such as "-1", and values too large to hold both become
        // the largest value, which exceeds the route limits and is refused. The bound is tested
        // before multiplying, so v * 10 plus a digit cannot wrap round.
        if (ch < '0' || ch > '9' || v > UINT64_MAX / 10 - 10) return UINT64_MAX;
        v = v * 10 + static_cast<uint64_t>(ch - '0');
    }
    return v;
}

// Returns two characters per byte, high half first: 0xa7 becomes "a7", and 16 bytes give 32
// characters.
std::string RandomHex(size_t bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::random_device rd;
    std::string out;
    out.reserve(bytes * 2);
    for (size_t i = 0; i < bytes; ++i) {
        auto b = static_cast<unsigned>(rd() & 0xFF);
        out.push_back(kHex[b >> 4]);
        out.push_back(kHex[b & 15]);
    }
    return out;
}

// "138****5678": enough to tell numbers apart in a log line.
std::string MaskMobile(const std::string& mobile) {
    // Four characters or fewer are hidden completely, since the last four would be the whole
    // number. The first three appear only above seven characters: "1234567" becomes "****4567".
    if (mobile.size() <= 4) return std::string(mobile.size(), '*');
    return mobile.substr(0, mobile.size() > 7 ? 3 : 0) + "****" + mobile.substr(mobile.size() - 4);
}

}  // namespace

// A query or form parameter wins over a multipart field of the same name. A missing name gives an
// empty string, just like an empty value; HasParam tells the two apart.
std::string BackendCall::Param(const std::string& name) const {
    if (request.has_param(name)) return request.get_param_value(name);
    if (request.has_file(name)) return request.get_file_value(name).content;
    return {};
}

// Collects repeated values from one source: multipart fields are read only when there is no
// parameter of that name, and the two are not mixed.
std::vector<std::string> BackendCall::Params(const std::string& name) const {
    std::vector<std::string> out;
    auto range = request.params.equal_range(name);
    for (auto it = range.first; it != range.second; ++it) out.push_back(it->second);
    if (out.empty()) {
        auto files = request.files.equal_range(name);
        for (auto it = files.first; it != files.second; ++it) out.push_back(it->second.content);
    }
    return out;
}

bool BackendCall::HasParam(const std::string& name) const { return request.has_param(name) || request.has_file(name); }

// The pointer leads into the request and must not be kept after the call ends.
const httplib::MultipartFormData* BackendCall::Part(const std::string& name) const {
    auto it = request.files.find(name);
    return it == request.files.end() ? nullptr : &it->second;
}

// Index 0 is the whole path and 1 the first group of the route pattern. An index beyond the groups
// gives an empty string.
std::string BackendCall::Match(size_t i) const { return i < request.matches.size() ? request.matches[i].str() : ""; }

std::optional<nlohmann::json> BackendCall::JsonBody() const {
    // Parsing without exceptions marks bad input as discarded, so an empty or broken body gives
    // nullopt. A body that is the literal null is valid JSON and comes back as a null value.
    auto j = nlohmann::json::parse(request.body, nullptr, false);
    if (j.is_discarded()) return std::nullopt;
    return j;
}

void BackendCall::Reply(const nlohmann::ordered_json& envelope, int httpStatus) {
    response.status = httpStatus;
    // The replace handler puts a substitute character where text is not valid UTF-8. With the
    // default handler dump would throw, and a single bad string from a request or the database
    // would cost the whole reply.
    response.set_content(envelope.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace),
                         "application/json; charset=utf-8");
}

void BackendCall::Ok(nlohmann::ordered_json data, const std::string& msg) { Reply(OkEnvelope(std::move(data), msg)); }

void BackendCall::Page(nlohmann::ordered_json list, int pageNum, int pageSize, int total) {
    Reply(PageEnvelope(std::move(list), pageNum, pageSize, total));
}

// The code goes into the envelope and httpStatus onto the wire; they are independent, so a refusal
// may carry a code of its own under a successful HTTP status.
void BackendCall::Fail(int code, const std::string& msg, int httpStatus) { Reply(FailEnvelope(code, msg), httpStatus); }

void BackendCall::Raw(int httpStatus, std::string body, const std::string& contentType) {
    response.status = httpStatus;
    response.set_content(std::move(body), contentType.c_str());
}

// http_ is built from options_, so options_ has to be declared before http_ in the class: members
// are initialised in declaration order, whatever the order written here.
BackendServer::BackendServer(BackendServerOptions options)
    : options_(std::move(options)), http_(GuardOptions(options_)) {
    db_ = Database::Open(options_.database, dbError_);
    // A failed schema also drops the database, so a null db_ covers both failures and dbError_
    // holds the reason. The constructor does not throw; Start reports the error later.
    if (db_ && !db_->Exec(kCoreSchema, &dbError_)) db_.reset();
    if (!db_) engine::Log::Error(dbError_, kChannel);

    http_.set_tcp_nodelay(true);
    // cpp-httplib's default also sets SO_REUSEPORT, which lets a second
    // server bind a port already in use and silently share it.
    http_.set_socket_options([this](socket_t sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        // Kept so that Start can call listen on the socket again with a longer queue.
        listenSocket_ = sock;
    });
    // The largest route limit (uploads) bounds every body as a last resort.
    http_.set_payload_max_length(64 * 1024 * 1024);
    http_.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        return RefuseEarly(req, res) ? httplib::Server::HandlerResponse::Handled
                                     : httplib::Server::HandlerResponse::Unhandled;
    });
    // A client that waits for "100 Continue" before its body hears the
    // refusal instead.
    http_.set_expect_100_continue_handler([this](const httplib::Request& req, httplib::Response& res) {
        // Returning 100 tells the client to go on and send its body.
        if (!RefuseEarly(req, res)) return 100;
        // The library writes this answer without a length of its own, so a
        // client could not tell where the envelope ends.
        res.set_header("Content-Length", std::to_string(res.body.size()));
        return res.status;
    });
    // Always "handled": the library then gives the reply its length, also on
    // paths that otherwise write a body without one (a refused
    // "Expect: 100-continue").
    http_.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
        // Fills in an envelope only where the reply has no body yet, so refusals already written
        // by Fail keep their own code and message.
        if (res.body.empty())
            res.set_content(FailEnvelope(res.status, res.status == 404 ? "no such path" : "request refused").dump(),
                            "application/json; charset=utf-8");
        return httplib::Server::HandlerResponse::Handled;
    }));
}

BackendServer::~BackendServer() { Stop(); }

// Works once per object: started_ stays set after Stop, so a stopped server cannot be started
// again. A failed bind leaves it unset, and the call may be repeated.
bool BackendServer::Start(std::string* error) {
    auto fail = [&](std::string why) {
        engine::Log::Error(why, kChannel);
        if (error) *error = std::move(why);
        return false;
    };
    if (!db_) return fail(dbError_);
    if (started_) return fail("the backend server was started already");
    // Port 0 asks for a free port, and BaseUrl reports the one chosen.
    if (options_.port == 0) {
        port_ = http_.bind_to_any_port(options_.host);
        if (port_ <= 0) return fail("cannot bind " + options_.host);
    } else {
        if (!http_.bind_to_port(options_.host, options_.port))
            return fail("cannot bind " + options_.host + ":" + std::to_string(options_.port) + " (in use?)");
        port_ = options_.port;
    }
    // The library listens with a backlog of 5: a burst of parallel connects
    // then waits a second for SYN retries. Listening again widens the queue.
    if (listenSocket_ >= 0) ::listen(listenSocket_, SOMAXCONN);
    started_ = true;
    running_ = true;
    thread_ = std::thread([this] {
        http_.listen_after_bind();
        // Set also when the listen loop ends by failing. Stop waits for this flag or for a running
        // loop, and without it would wait forever after such a failure.
        listenDone_ = true;
    });
    engine::Log::Info("stand-in backend listening on " + BaseUrl(), kChannel);
    return true;
}

// The destructor calls this as well, so it must cope with a server that was never started or is
// already stopped; hence the joinable test.
void BackendServer::Stop() {
    {
        // Changed under the mutex so that a WaitForStop between testing the flag and going to
        // sleep cannot miss the notification.
        std::lock_guard lock(stopMutex_);
        stopping_ = true;
    }
    stopCv_.notify_all();
    if (thread_.joinable()) {
        // stop() does nothing until the listen loop runs; wait for it (or
        // for its failure) so the join cannot hang.
        while (!http_.is_running() && !listenDone_) std::this_thread::yield();
        http_.stop();
        thread_.join();
    }
    http_.StopConnections();
    running_ = false;
}

std::string BackendServer::BaseUrl() const { return "http://" + options_.host + ":" + std::to_string(port_); }

// Returns true once Stop has been called, at once if that was earlier, and false when the limit
// runs out first.
bool BackendServer::WaitForStop(std::chrono::milliseconds limit) {
    std::unique_lock lock(stopMutex_);
    return stopCv_.wait_for(lock, limit, [this] { return stopping_; });
}

bool BackendServer::Get(const std::string& pattern, TokenRule rule, BackendHandler handler) {
    return AddRoute(Method::Get, pattern, rule, std::move(handler), kDefaultBodyLimit);
}
bool BackendServer::Post(const std::string& pattern, TokenRule rule, BackendHandler handler, size_t bodyLimit) {
    return AddRoute(Method::Post, pattern, rule, std::move(handler), bodyLimit);
}
bool BackendServer::Put(const std::string& pattern, TokenRule rule, BackendHandler handler, size_t bodyLimit) {
    return AddRoute(Method::Put, pattern, rule, std::move(handler), bodyLimit);
}
bool BackendServer::Delete(const std::string& pattern, TokenRule rule, BackendHandler handler) {
    return AddRoute(Method::Delete, pattern, rule, std::move(handler), kDefaultBodyLimit);
}

bool BackendServer::AddRoute(Method method, const std::string& pattern, TokenRule rule, BackendHandler handler,
                             size_t bodyLimit) {
    // Since no route is added after the start, request threads can read guards_ without a lock.
    if (started_) {
        engine::Log::Error("route " + pattern + " registered after start; refused", kChannel);
        return false;
    }
    // Indexed by the value of Method, so the names must stay in the order of that enum.
    static constexpr const char* kNames[] = {"GET", "POST", "PUT", "DELETE"};
    // Stores a copy of the handler for Dispatch. This has to come before the next statement, which
    // moves the handler into the listener's wrapper.
    guards_.push_back({kNames[static_cast<int>(method)], std::regex(pattern), rule, bodyLimit, handler});
    auto wrapped = [this, rule, h = std::move(handler)](const httplib::Request& req, httplib::Response& res) {
        Handle(req, res, rule, h);
    };
    switch (method) {
        case Method::Get: http_.Get(pattern, wrapped); break;
        case Method::Post: http_.Post(pattern, wrapped); break;
        case Method::Put: http_.Put(pattern, wrapped); break;
        case Method::Delete: http_.Delete(pattern, wrapped); break;
    }
    return true;
}

// A Public route does not look at the token, so an outdated one cannot get in the way of a new
// login. TokenOptional accepts a missing token but not an invalid one. On success with a token
// userUuid is set; on false the 401 is already written.
bool BackendServer::CheckToken(BackendCall& call, TokenRule rule) {
    if (rule == TokenRule::Public) return true;
    std::string token = call.request.get_header_value("token");
    if (token.empty()) {
        if (rule != TokenRule::SignedIn) return true;
        call.Fail(401, "Please sign in first", 401);
        return false;
    }
    if (auto user = UserOfToken(token)) {
        call.userUuid = std::move(user);
        return true;
    }
    call.Fail(401, "Token invalid, please sign in again", 401);
    return false;
}

bool BackendServer::RefuseEarly(const httplib::Request& req, httplib::Response& res) {
    const RouteGuard* route = nullptr;
    // The first matching pattern decides, so of two overlapping patterns for one method the one
    // registered earlier supplies the limit and the token rule.
    for (const auto& g : guards_)
        if (g.method == req.method && std::regex_match(req.path, g.pattern)) {
            route = &g;
            break;
        }
    // A path without a route gets the default limit here and is answered later by the error
    // handler.
    const size_t limit = route ? route->bodyLimit : kDefaultBodyLimit;
    // This call serves to write a refusal. The user that CheckToken finds is dropped with it, and
    // Handle checks the token again for the handler.
    BackendCall call{req, res, *this, std::nullopt};
    auto length = AnnouncedLength(req);
    // Without a body the route's own token check comes soon enough.
    const bool body = length ? *length > 0 : req.has_header("Transfer-Encoding");
    if (length && *length > limit) {
        call.Fail(413, "the request body is larger than " + std::to_string(limit) + " bytes", 413);
    } else if (body && route && !CheckToken(call, route->rule)) {
        // answered by CheckToken
    } else {
        // A chunked body announces no length, so the limit has to be passed on and applied while
        // the body is being read.
        GuardedHttpServer::LimitBodyOfCurrentRequest(limit);
        return false;
    }
    // The body stays unread: it must not be taken for the next request.
    GuardedHttpServer::CloseCurrentConnectionAfterReply();
    engine::Log::Debug(req.method + " " + req.path + " -> " + std::to_string(res.status) + " (before the body)",
                       kChannel);
    return true;
}

void BackendServer::Handle(const httplib::Request& req, httplib::Response& res, TokenRule rule,
                           const BackendHandler& handler) {
    BackendCall call{req, res, *this, std::nullopt};
    // Paths only: queries and headers carry codes and tokens.
    auto logLine = [&](const char* what) {
        engine::Log::Debug(req.method + " " + req.path + " -> " + std::to_string(res.status) + what, kChannel);
    };
    if (!CheckToken(call, rule)) {
        logLine(" (token refused)");
        return;
    }
    // Set before the handler runs, so that a handler may choose another status through Fail, Reply
    // or Raw.
    res.status = 200;
    // An exception must not leave the handler's call. Fail then replaces whatever reply was half
    // written, and the details go to the log while the client sees just "server error".
    try {
        handler(call);
    } catch (const std::exception& e) {
        engine::Log::Error("route " + req.path + " failed: " + e.what(), kChannel);
        call.Fail(500, "server error", 500);
    } catch (...) {
        engine::Log::Error("route " + req.path + " failed", kChannel);
        call.Fail(500, "server error", 500);
    }
    logLine("");
}

// Answers a request in the calling thread from the same route list. The request is taken by value
// because matching writes its groups into it, and those groups point into its path, so the copy
// has to live until the handler is done.
httplib::Response BackendServer::Dispatch(httplib::Request request) {
    httplib::Response response;
    // HEAD is matched against the GET routes. The request keeps its own method, which is what the
    // log line shows.
    const std::string method = request.method == "HEAD" ? "GET" : request.method;
    for (const auto& g : guards_) {
        if (g.method != method || !std::regex_match(request.path, request.matches, g.pattern)) continue;
        // The real body size is at hand here, so it is compared instead of the announced one. As
        // in RefuseEarly, size comes before the token: a request that fails both gets 413.
        if (request.body.size() > g.bodyLimit) {
            BackendCall call{request, response, *this, std::nullopt};
            call.Fail(413, "the request body is larger than " + std::to_string(g.bodyLimit) + " bytes", 413);
        } else {
            Handle(request, response, g.rule, g.handler);
        }
        return response;
    }
    // What the listener's error handler answers.
    const bool known = method == "GET" || method == "POST" || method == "PUT" || method == "DELETE";
    // A known method on an unknown path is a 404; other methods get 400.
    response.status = known ? 404 : 400;
    response.set_content(FailEnvelope(response.status, known ? "no such path" : "request refused").dump(),
                         "application/json; charset=utf-8");
    return response;
}

// The token is 32 hex characters from 16 random bytes. Without a database it is still returned but
// stored nowhere, so UserOfToken will not find a user for it.
std::string BackendServer::IssueToken(const std::string& userUuid) {
    std::string token = RandomHex(16);
    if (db_)
        db_->Run("INSERT INTO tokens (token, user_uuid, created_at) VALUES (?, ?, ?)",
                 {token, userUuid, static_cast<int64_t>(std::time(nullptr))});
    return token;
}

std::optional<std::string> BackendServer::UserOfToken(const std::string& token) {
    if (!db_ || token.empty()) return std::nullopt;
    auto rows = db_->Query("SELECT user_uuid FROM tokens WHERE token = ?", {token});
    if (!rows || rows->empty()) return std::nullopt;
    return Database::Text(rows->front().at(0));
}

void BackendServer::RevokeToken(const std::string& token) {
    // Run gives the number of deleted rows, so an unknown token, or one revoked a moment ago, does
    // not reach the listener.
    if (!db_ || db_->Run("DELETE FROM tokens WHERE token = ?", {token}) <= 0) return;
    std::function<void(const std::string&)> listener;
    {
        std::lock_guard lock(revokedMutex_);
        // Copied under the lock and called outside it. A listener that calls OnTokenRevoked or
        // revokes another token would otherwise block on the mutex its own caller holds.
        listener = onRevoked_;
    }
    if (listener) listener(token);
}

void BackendServer::RevokeTokensOfUser(const std::string& userUuid) {
    if (!db_) return;
    auto rows = db_->Query("SELECT token FROM tokens WHERE user_uuid = ?", {userUuid});
    // Goes through RevokeToken one by one instead of a single DELETE, so that the listener hears
    // of each token.
    if (rows)
        for (const auto& r : *rows) RevokeToken(Database::Text(r[0]));
}

// There is room for one listener: a new one replaces the old, and an empty function turns the
// notice off.
void BackendServer::OnTokenRevoked(std::function<void(const std::string& token)> listener) {
    std::lock_guard lock(revokedMutex_);
    onRevoked_ = std::move(listener);
}

int64_t BackendServer::Now() const {
    return options_.nowSeconds ? options_.nowSeconds() : static_cast<int64_t>(std::time(nullptr));
}

// Makes a new code for the number and hands it to the outbox. The rules on how often a number may
// get one are the caller's: calling this twice in a row sends twice.
std::string BackendServer::SendSmsCode(const std::string& mobileCode, const std::string& mobile) {
    std::random_device rd;
    char code[8];
    // Six digits with leading zeros, so 42 becomes "000042"; with the closing zero byte that takes
    // seven of the eight characters.
    std::snprintf(code, sizeof code, "%06u", static_cast<unsigned>(rd() % 1000000u));
    if (db_) {
        // Replaces an earlier code, so just the latest one works. The wrong guesses made against
        // the old code are then cleared, or they would shorten the tries for the new one.
        db_->Run("INSERT OR REPLACE INTO sms_codes (mobile_code, mobile, code, created_at) VALUES (?, ?, ?, ?)",
                 {mobileCode, mobile, std::string(code), Now()});
        db_->Run("DELETE FROM sms_code_tries WHERE mobile_code = ? AND mobile = ?", {mobileCode, mobile});
    }
    if (options_.smsOutbox) {
        options_.smsOutbox(mobileCode, mobile, code);
    } else {
        std::printf("[sms outbox] +%s %s: %s\n", mobileCode.c_str(), mobile.c_str(), code);
        // When stdout is a pipe or a file, the line would otherwise sit in the buffer while a
        // reader waits for the code.
        std::fflush(stdout);
    }
    engine::Log::Info("SMS code sent to +" + mobileCode + " " + MaskMobile(mobile), kChannel);
    return code;
}

bool BackendServer::CheckSmsCode(const std::string& mobileCode, const std::string& mobile, const std::string& code) {
    if (!db_ || code.empty()) return false;
    bool good = false;
    // Reading the code and using it up happen in one transaction. The function returns true on
    // each path, also for a wrong code, so the answer leaves through good instead.
    db_->Transaction([&] {
        auto rows = db_->Query("SELECT code, created_at FROM sms_codes WHERE mobile_code = ? AND mobile = ?",
                               {mobileCode, mobile});
        if (!rows || rows->empty()) return true;
        const int64_t age = Now() - Database::Int(rows->front()[1]);
        auto forget = [&] {
            db_->Run("DELETE FROM sms_codes WHERE mobile_code = ? AND mobile = ?", {mobileCode, mobile});
            db_->Run("DELETE FROM sms_code_tries WHERE mobile_code = ? AND mobile = ?", {mobileCode, mobile});
        };
        // With a lifetime of 300, an age of 299 is still accepted and 300 is not. A negative age,
        // after the clock was set back, counts as expired, since the code's real age is unknown.
        if (age < 0 || age >= options_.smsCodeLifetimeSeconds) {
            forget();
            return true;
        }
        if (Database::Text(rows->front()[0]) == code) {
            good = true;
            // A correct code is removed at once, so sending it a second time fails.
            forget();
            return true;
        }
        // A wrong guess counts; the last allowed one kills the code, so the
        // six digits cannot be walked through.
        db_->Run("INSERT INTO sms_code_tries (mobile_code, mobile, wrong) VALUES (?, ?, 1) "
                 "ON CONFLICT (mobile_code, mobile) DO UPDATE SET wrong = wrong + 1",
                 {mobileCode, mobile});
        auto tries = db_->Query("SELECT wrong FROM sms_code_tries WHERE mobile_code = ? AND mobile = ?",
                                {mobileCode, mobile});
        // With a limit of 5, the fifth wrong guess deletes the code together with its count. Even
        // the right code then fails until a new one is sent.
        if (tries && !tries->empty() && Database::Int(tries->front()[0]) >= options_.smsCodeMaxTries) forget();
        return true;
    });
    return good;
}

}  // namespace servers
