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
)sql";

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
    if (mobile.size() <= 4) return std::string(mobile.size(), '*');
    return mobile.substr(0, mobile.size() > 7 ? 3 : 0) + "****" + mobile.substr(mobile.size() - 4);
}

}  // namespace

std::string BackendCall::Param(const std::string& name) const {
    if (request.has_param(name)) return request.get_param_value(name);
    if (request.has_file(name)) return request.get_file_value(name).content;
    return {};
}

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

const httplib::MultipartFormData* BackendCall::Part(const std::string& name) const {
    auto it = request.files.find(name);
    return it == request.files.end() ? nullptr : &it->second;
}

std::string BackendCall::Match(size_t i) const { return i < request.matches.size() ? request.matches[i].str() : ""; }

std::optional<nlohmann::json> BackendCall::JsonBody() const {
    auto j = nlohmann::json::parse(request.body, nullptr, false);
    if (j.is_discarded()) return std::nullopt;
    return j;
}

void BackendCall::Reply(const nlohmann::ordered_json& envelope, int httpStatus) {
    response.status = httpStatus;
    response.set_content(envelope.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace),
                         "application/json; charset=utf-8");
}

void BackendCall::Ok(nlohmann::ordered_json data, const std::string& msg) { Reply(OkEnvelope(std::move(data), msg)); }

void BackendCall::Page(nlohmann::ordered_json list, int pageNum, int pageSize, int total) {
    Reply(PageEnvelope(std::move(list), pageNum, pageSize, total));
}

void BackendCall::Fail(int code, const std::string& msg, int httpStatus) { Reply(FailEnvelope(code, msg), httpStatus); }

void BackendCall::Raw(int httpStatus, std::string body, const std::string& contentType) {
    response.status = httpStatus;
    response.set_content(std::move(body), contentType.c_str());
}

BackendServer::BackendServer(BackendServerOptions options) : options_(std::move(options)) {
    db_ = Database::Open(options_.database, dbError_);
    if (db_ && !db_->Exec(kCoreSchema, &dbError_)) db_.reset();
    if (!db_) engine::Log::Error(dbError_, kChannel);

    int threads = options_.threads > 0 ? options_.threads : 8;
    http_.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
    http_.set_tcp_nodelay(true);
    // cpp-httplib's default also sets SO_REUSEPORT, which lets a second
    // server bind a port already in use and silently share it.
    http_.set_socket_options([this](socket_t sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        listenSocket_ = sock;
    });
    http_.set_keep_alive_timeout(2);
    http_.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
        if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
        res.set_content(FailEnvelope(res.status, res.status == 404 ? "no such path" : "request refused").dump(),
                        "application/json; charset=utf-8");
        return httplib::Server::HandlerResponse::Handled;
    }));
}

BackendServer::~BackendServer() { Stop(); }

bool BackendServer::Start(std::string* error) {
    auto fail = [&](std::string why) {
        engine::Log::Error(why, kChannel);
        if (error) *error = std::move(why);
        return false;
    };
    if (!db_) return fail(dbError_);
    if (started_) return fail("the backend server was started already");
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
        listenDone_ = true;
    });
    engine::Log::Info("stand-in backend listening on " + BaseUrl(), kChannel);
    return true;
}

void BackendServer::Stop() {
    {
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
    running_ = false;
}

std::string BackendServer::BaseUrl() const { return "http://" + options_.host + ":" + std::to_string(port_); }

bool BackendServer::WaitForStop(std::chrono::milliseconds limit) {
    std::unique_lock lock(stopMutex_);
    return stopCv_.wait_for(lock, limit, [this] { return stopping_; });
}

bool BackendServer::Get(const std::string& pattern, TokenRule rule, BackendHandler handler) {
    return AddRoute(Method::Get, pattern, rule, std::move(handler));
}
bool BackendServer::Post(const std::string& pattern, TokenRule rule, BackendHandler handler) {
    return AddRoute(Method::Post, pattern, rule, std::move(handler));
}
bool BackendServer::Put(const std::string& pattern, TokenRule rule, BackendHandler handler) {
    return AddRoute(Method::Put, pattern, rule, std::move(handler));
}
bool BackendServer::Delete(const std::string& pattern, TokenRule rule, BackendHandler handler) {
    return AddRoute(Method::Delete, pattern, rule, std::move(handler));
}

bool BackendServer::AddRoute(Method method, const std::string& pattern, TokenRule rule, BackendHandler handler) {
    if (started_) {
        engine::Log::Error("route " + pattern + " registered after start; refused", kChannel);
        return false;
    }
    routes_.push_back({method, std::regex(pattern), rule, handler});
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

void BackendServer::Handle(const httplib::Request& req, httplib::Response& res, TokenRule rule,
                           const BackendHandler& handler) {
    BackendCall call{req, res, *this, std::nullopt};
    // Paths only: queries and headers carry codes and tokens.
    auto logLine = [&](const char* what) {
        engine::Log::Debug(req.method + " " + req.path + " -> " + std::to_string(res.status) + what, kChannel);
    };
    if (rule != TokenRule::Public) {
        std::string token = req.get_header_value("token");
        if (token.empty()) {
            if (rule == TokenRule::SignedIn) {
                call.Fail(401, "Please sign in first", 401);
                logLine(" (no token)");
                return;
            }
        } else if (auto user = UserOfToken(token)) {
            call.userUuid = std::move(user);
        } else {
            call.Fail(401, "Token invalid, please sign in again", 401);
            logLine(" (token refused)");
            return;
        }
    }
    res.status = 200;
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

httplib::Response BackendServer::Dispatch(httplib::Request request) {
    httplib::Response response;
    std::optional<Method> method;
    if (request.method == "GET" || request.method == "HEAD") method = Method::Get;
    else if (request.method == "POST") method = Method::Post;
    else if (request.method == "PUT") method = Method::Put;
    else if (request.method == "DELETE") method = Method::Delete;
    if (method) {
        for (const auto& route : routes_) {
            if (route.method != *method || !std::regex_match(request.path, request.matches, route.pattern)) continue;
            Handle(request, response, route.rule, route.handler);
            return response;
        }
    }
    // What the listener's error handler answers.
    response.status = method ? 404 : 400;
    response.set_content(FailEnvelope(response.status, method ? "no such path" : "request refused").dump(),
                         "application/json; charset=utf-8");
    return response;
}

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
    if (db_) db_->Run("DELETE FROM tokens WHERE token = ?", {token});
}

std::string BackendServer::SendSmsCode(const std::string& mobileCode, const std::string& mobile) {
    std::random_device rd;
    char code[8];
    std::snprintf(code, sizeof code, "%06u", static_cast<unsigned>(rd() % 1000000u));
    if (db_)
        db_->Run("INSERT OR REPLACE INTO sms_codes (mobile_code, mobile, code, created_at) VALUES (?, ?, ?, ?)",
                 {mobileCode, mobile, std::string(code), static_cast<int64_t>(std::time(nullptr))});
    if (options_.smsOutbox) {
        options_.smsOutbox(mobileCode, mobile, code);
    } else {
        std::printf("[sms outbox] +%s %s: %s\n", mobileCode.c_str(), mobile.c_str(), code);
        std::fflush(stdout);
    }
    engine::Log::Info("SMS code sent to +" + mobileCode + " " + MaskMobile(mobile), kChannel);
    return code;
}

bool BackendServer::CheckSmsCode(const std::string& mobileCode, const std::string& mobile, const std::string& code) {
    if (!db_ || code.empty()) return false;
    return db_->Run("DELETE FROM sms_codes WHERE mobile_code = ? AND mobile = ? AND code = ?",
                    {mobileCode, mobile, code}) == 1;
}

}  // namespace servers
