/*
 * Runs a WebSocket server on one thread of its own and records what its clients do. Core accepts
 * sockets and gives each a Session, which reads in a loop, checks the first text frame as a login
 * and queues its writes. Session state has no lock because it is touched only on that thread;
 * public methods post work there instead. The frame log, the session map and the id counter are
 * shared between threads under Core's mutex. Start comes before any sending, and Stop ends the
 * sessions on the server thread before joining it.
 */
#include "servers/push/PushServer.h"
#include "servers/push/Listener.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <deque>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"

namespace servers {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;

namespace {

constexpr const char* kLog = "push-server";

struct Session;

// What other threads may know of a session, read and changed under Core's mutex. The pointer is
// weak so that the map does not keep a finished session alive; `user` and `token` stay empty until
// a login is accepted.
struct SessionEntry {
    std::weak_ptr<Session> session;
    std::string user;
    std::string token;
    bool loggedIn = false;
};

// Writes a client has not taken yet; a client that reads nothing while it
// sends heartbeats is cut off here rather than queue replies for ever.
constexpr size_t kMaxQueuedWrites = 256;

}  // namespace

struct PushServer::Core {
    explicit Core(PushServerOptions opts) : options(std::move(opts)) {}

    PushServerOptions options;
    net::io_context ioc;
    tcp::acceptor acceptor{ioc};

    // Guards `frames`, `sessions` and `nextId`. It is not recursive, so nothing that holds it may
    // call Record, Select or Session::End.
    mutable std::mutex mutex;
    std::condition_variable changed;
    std::deque<PushFrame> frames;
    std::map<uint64_t, SessionEntry> sessions;
    uint64_t nextId = 1;

    // Appends one frame, cut to keptFrameBytes, and drops the oldest beyond the limit; a
    // keptFrames of 0 still keeps one. Waiters are woken after the lock is released, so they can
    // take it at once.
    void Record(PushFrame frame) {
        if (frame.data.size() > options.keptFrameBytes) frame.data.resize(options.keptFrameBytes);
        {
            std::lock_guard lock(mutex);
            frames.push_back(std::move(frame));
            while (frames.size() > std::max<size_t>(1, options.keptFrames)) frames.pop_front();
        }
        changed.notify_all();
    }

    void Accept();
    net::steady_timer acceptRetry{ioc};
    // The sessions of a user (every logged-in one for "", every one at all
    // when `all` is set).
    std::vector<std::shared_ptr<Session>> Select(const std::string& user, bool all);
};

namespace {

// One client connection. It lives as long as some pending handler or posted task holds a shared
// pointer to it, so every asynchronous call captures `self`.
struct Session : std::enable_shared_from_this<Session> {
    Session(PushServer::Core& c, tcp::socket socket, uint64_t connection)
        : core(c), ws(std::move(socket)), id(connection) {}

    PushServer::Core& core;
    websocket::stream<beast::tcp_stream> ws;
    uint64_t id;
    beast::flat_buffer buffer;
    // Outgoing messages, first = binary. The front one stays here while it is being written.
    std::deque<std::pair<bool, std::string>> writes;
    bool writing = false;
    bool closing = false;
    bool closeSent = false;
    websocket::close_reason pendingClose;
    bool ended = false;
    bool loginSeen = false;
    net::steady_timer loginTimer{ws.get_executor()};

    void Run() {
        websocket::stream_base::timeout t{};
        // The handshake counts towards the login's time.
        t.handshake_timeout = core.options.loginTimeout;
        // Nothing received for this long ends the connection: the app's
        // heartbeat comes every 30 s.
        t.idle_timeout = core.options.silenceTimeout;
        // Pings from Beast would draw pongs from a client whose heartbeat has stopped, and those
        // would keep the idle timeout from firing.
        t.keep_alive_pings = false;
        ws.set_option(t);
        // A longer message fails the read, which ends the session.
        ws.read_message_max(64 * 1024);
        // Plain `this` is enough here: the callback belongs to `ws`, a member of this session.
        ws.control_callback([this](websocket::frame_type kind, beast::string_view payload) {
            if (kind == websocket::frame_type::ping)
                core.Record({id, PushFrame::Kind::Ping, std::string(payload.data(), payload.size()), 0});
        });
        ws.async_accept([self = shared_from_this()](beast::error_code ec) {
            if (ec) return self->End(PushFrame::Kind::Closed, 1006);
            {
                std::lock_guard lock(self->core.mutex);
                // Entered only after the handshake, so a connection that fails it is never
                // counted, and End records no Closed frame for it.
                self->core.sessions[self->id] = SessionEntry{self, {}, {}, false};
            }
            self->core.Record({self->id, PushFrame::Kind::Connected, {}, 0});
            self->WatchLogin();
            self->Read();
        });
    }

    void WatchLogin() {
        loginTimer.expires_after(core.options.loginTimeout);
        loginTimer.async_wait([self = shared_from_this()](beast::error_code ec) {
            // A login does not cancel the timer, so this handler still runs after one and must
            // check loginSeen. It checks `ended` as well, since a cancel comes too late for a
            // handler already queued.
            if (ec || self->loginSeen || self->ended) return;
            engine::Log::Info("no login on connection " + std::to_string(self->id) + "; closed", kLog);
            self->Close(websocket::close_reason(websocket::close_code::policy_error, "no login"));
            // A client that ignores the close frame is dropped a little later.
            self->loginTimer.expires_after(std::chrono::seconds(2));
            self->loginTimer.async_wait([self](beast::error_code again) {
                if (!again && !self->ended) self->Drop();
            });
        });
    }

    void Read() {
        ws.async_read(buffer, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec) {
                // 1006 stands for an end without a close frame, 1005 for a close frame that
                // carried no status; otherwise the client's own code is kept, such as 1000.
                uint16_t code = 1006;
                if (ec == websocket::error::closed) {
                    code = self->ws.reason().code == websocket::close_code::none
                               ? 1005
                               : static_cast<uint16_t>(self->ws.reason().code);
                }
                return self->End(PushFrame::Kind::Closed, code);
            }
            std::string data = beast::buffers_to_string(self->buffer.data());
            self->buffer.consume(self->buffer.size());
            if (self->ws.got_binary()) {
                self->core.Record({self->id, PushFrame::Kind::Binary, data, 0});
                // The heartbeat is echoed before a login as well, but does not count as one, so
                // the login timer keeps running.
                if (data.size() == 1 && data[0] == '\0') self->Enqueue(true, data);
            } else {
                self->core.Record({self->id, PushFrame::Kind::Text, data, 0});
                if (!self->loginSeen) {
                    // Only the first text frame is tried as a login, whether it succeeds or not;
                    // later ones are just recorded.
                    self->loginSeen = true;
                    self->Login(data);
                }
            }
            // Reading goes on even after a refused login, because the client's close frame arrives
            // through this loop.
            self->Read();
        });
    }

    void Login(const std::string& text) {
        // With exceptions off, malformed JSON yields a discarded value that is not an object; both
        // strings then stay empty and the login is refused.
        auto frame = nlohmann::json::parse(text, nullptr, false);
        std::string uuid;
        std::string token;
        if (frame.is_object()) {
            if (auto it = frame.find("userUuid"); it != frame.end() && it->is_string()) uuid = it->get<std::string>();
            if (auto it = frame.find("token"); it != frame.end() && it->is_string()) token = it->get<std::string>();
        }
        std::optional<std::string> owner;
        // Runs on the server thread with the mutex free. The callback must not call Stop, which
        // would make the thread join itself.
        if (!token.empty() && core.options.userOfToken) owner = core.options.userOfToken(token);
        if (!owner || uuid.empty() || *owner != uuid) {
            engine::Log::Info("login refused on connection " + std::to_string(id), kLog);
            core.Record({id, PushFrame::Kind::LoginRefused, {}, 0});
            Close(websocket::close_reason(websocket::close_code::policy_error, "login refused"));
            return;
        }
        {
            std::lock_guard lock(core.mutex);
            auto& entry = core.sessions[id];
            entry.user = uuid;
            entry.token = token;
            entry.loggedIn = true;
        }
        engine::Log::Info("user " + uuid + " logged in on connection " + std::to_string(id), kLog);
        // Recorded after the entry is updated, so a caller who waits for this frame can push to
        // the user right away.
        core.Record({id, PushFrame::Kind::LoginAccepted, uuid, 0});
    }

    // Server thread only. Messages that arrive after Close are discarded. The limit includes the
    // message being written: with 256 in the queue, the next one drops the connection.
    void Enqueue(bool binary, std::string data) {
        if (ended || closing) return;
        if (writes.size() >= kMaxQueuedWrites) {
            engine::Log::Info("connection " + std::to_string(id) + " reads nothing; dropped", kLog);
            return Drop();
        }
        writes.emplace_back(binary, std::move(data));
        if (!writing) WriteNext();
    }

    void WriteNext() {
        writing = true;
        // The frame type is a setting of the stream, so it has to be set anew before each write.
        ws.binary(writes.front().first);
        // The buffer only points into the front element. It stays valid because the element is
        // popped after the write, and appending to a deque does not move existing elements.
        ws.async_write(net::buffer(writes.front().second), [self = shared_from_this()](beast::error_code ec, std::size_t) {
            self->writing = false;
            if (ec) return;
            self->writes.pop_front();
            if (!self->writes.empty()) return self->WriteNext();
            // A close asked for during a write goes out here, once the queue is empty.
            if (self->closing) self->SendClose();
        });
    }

    // Starts an orderly close: no new messages are taken, but those already queued are sent ahead
    // of the close frame. Only the first reason given is used.
    void Close(websocket::close_reason reason) {
        if (ended || closing) return;
        closing = true;
        pendingClose = std::move(reason);
        if (!writing) SendClose();
    }

    void SendClose() {
        if (ended || closeSent) return;
        closeSent = true;
        ws.async_close(pendingClose, [self = shared_from_this()](beast::error_code) {});
    }

    // Closes the socket without a close frame. The pending read then fails, and its handler calls
    // End.
    void Drop() {
        beast::error_code ignored;
        auto& socket = beast::get_lowest_layer(ws).socket();
        if (socket.is_open()) socket.close(ignored);
    }

    // Takes the session off the map and records its end once, however many paths lead here. Record
    // locks the mutex itself, so it is called after the block above it has released it.
    void End(PushFrame::Kind kind, uint16_t code) {
        if (ended) return;
        ended = true;
        loginTimer.cancel();
        bool known = false;
        {
            std::lock_guard lock(core.mutex);
            known = core.sessions.erase(id) > 0;
        }
        if (known) core.Record({id, kind, {}, code});
    }
};

}  // namespace

void PushServer::Core::Accept() {
    acceptor.async_accept([this](beast::error_code ec, tcp::socket socket) {
        // Returning without another Accept is what ends the accept loop.
        if (!acceptor.is_open() || ec == net::error::operation_aborted) return;  // closed by Stop
        if (ec) {
            // Out of descriptors, say: the backend goes on, so must we.
            engine::Log::Warning("accept failed: " + ec.message() + "; retrying", kLog);
            // The pause keeps a lasting failure from turning into a busy loop; Stop cancels the
            // wait.
            acceptRetry.expires_after(options.acceptRetry);
            acceptRetry.async_wait([this](beast::error_code waited) {
                if (!waited) Accept();
            });
            return;
        }
        uint64_t id = 0;
        {
            std::lock_guard lock(mutex);
            id = nextId++;
        }
        // Run calls shared_from_this, so the session must already be owned by a shared pointer.
        // The handshake handler then keeps it alive once this temporary is gone.
        std::make_shared<Session>(*this, std::move(socket), id)->Run();
        Accept();
    });
}

// Copies strong pointers out under the lock, so callers can use the sessions after it is released.
// An entry whose session is already gone is skipped.
std::vector<std::shared_ptr<Session>> PushServer::Core::Select(const std::string& user, bool all) {
    std::vector<std::shared_ptr<Session>> out;
    std::lock_guard lock(mutex);
    for (auto& [id, entry] : sessions) {
        bool match = all ? (user.empty() || entry.user == user) : (entry.loggedIn && (user.empty() || entry.user == user));
        if (!match) continue;
        if (auto s = entry.session.lock()) out.push_back(std::move(s));
    }
    return out;
}

PushServer::PushServer(PushServerOptions options) : core_(std::make_shared<Core>(std::move(options))) {}

PushServer::~PushServer() {
    Stop();
}

bool PushServer::Start(std::string* error) {
    if (running_ || thread_.joinable()) {
        if (error) *error = "the push server already ran";
        return false;
    }
    auto& acceptor = core_->acceptor;
    if (!OpenListener(acceptor, core_->options.host, core_->options.port, error)) return false;
    // Read back from the socket, since the option may be 0 and the system then picks the port.
    port_ = acceptor.local_endpoint().port();
    // The first accept must be pending before the thread starts, because run() returns at once
    // when it has no work.
    core_->Accept();
    Core* core = core_.get();
    thread_ = std::thread([core] {
        // An exception from a handler comes out of run(); left uncaught, it would terminate the
        // process.
        try {
            core->ioc.run();
        } catch (const std::exception& e) {
            engine::Log::Error(std::string("push server stopped: ") + e.what(), kLog);
        }
    });
    running_ = true;
    engine::Log::Info("push socket on " + Url(), kLog);
    return true;
}

void PushServer::Stop() {
    if (!thread_.joinable()) return;
    Core* core = core_.get();
    // The shutdown runs on the server thread, where session state may be touched.
    net::post(core->ioc, [core] {
        beast::error_code ignored;
        core->acceptor.close(ignored);
        core->acceptRetry.cancel();
        for (auto& s : core->Select({}, true)) {
            // Ended by hand because ioc.stop() below leaves no read handler to do it; this way the
            // Closed frames are still recorded.
            s->End(PushFrame::Kind::Closed, 1006);
            s->Drop();
        }
        core->ioc.stop();
    });
    thread_.join();
    running_ = false;
}

std::string PushServer::Url() const {
    return "ws://" + core_->options.host + ":" + std::to_string(port_);
}

size_t PushServer::SendMessage(const std::string& userUuid, const std::string& type, const std::string& messageInfo) {
    nlohmann::ordered_json message;
    message["socketMessageType"] = type;
    // Stored as a JSON string, not as a nested object: {"a":1} goes out quoted, with its inner
    // quotes escaped.
    message["messageInfo"] = messageInfo;
    return SendText(userUuid, message.dump());
}

size_t PushServer::SendSysConfigChanged(const std::string& messageInfo) {
    return SendMessage({}, SysConfigChanged, messageInfo);
}

size_t PushServer::SendUserDataChanged(const std::string& userUuid, const std::string& messageInfo) {
    // An empty uuid would mean everyone further down in SendText, so it is stopped here; the next
    // two methods do the same.
    return userUuid.empty() ? 0 : SendMessage(userUuid, UserDataChanged, messageInfo);
}

size_t PushServer::SendMessageCountChanged(const std::string& userUuid, const std::string& messageInfo) {
    return userUuid.empty() ? 0 : SendMessage(userUuid, MessageCountChanged, messageInfo);
}

size_t PushServer::SendNewMessage(const std::string& userUuid, const std::string& messageInfo) {
    return userUuid.empty() ? 0 : SendMessage(userUuid, NewMessage, messageInfo);
}

// Returns how many sessions were chosen, not how many received the text: the write happens later
// on the server thread, where Enqueue may still discard it.
size_t PushServer::SendText(const std::string& userUuid, const std::string& text) {
    if (!running_) return 0;
    auto targets = core_->Select(userUuid, false);
    for (auto& s : targets) {
        net::post(core_->ioc, [s, text] { s->Enqueue(false, text); });
    }
    return targets.size();
}

size_t PushServer::CloseConnections(const std::string& userUuid, uint16_t code, const std::string& reason) {
    if (!running_) return 0;
    // Passes `all`, so an empty uuid also reaches connections that have not logged in.
    auto targets = core_->Select(userUuid, true);
    // A close frame holds at most 125 bytes, two of them for the code, which leaves 123 for the
    // reason.
    websocket::close_reason r(static_cast<websocket::close_code>(code), reason.substr(0, 123));
    for (auto& s : targets) {
        net::post(core_->ioc, [s, r] { s->Close(r); });
    }
    return targets.size();
}

size_t PushServer::CloseConnectionsOfToken(const std::string& token) {
    if (!running_ || token.empty()) return 0;
    std::vector<std::shared_ptr<Session>> targets;
    {
        // Select is not used here because finding the entries and clearing loggedIn have to happen
        // under one lock.
        std::lock_guard lock(core_->mutex);
        for (auto& [id, entry] : core_->sessions)
            if (entry.loggedIn && entry.token == token) {
                // No push reaches it any more, even before the close is done.
                entry.loggedIn = false;
                if (auto s = entry.session.lock()) targets.push_back(std::move(s));
            }
    }
    websocket::close_reason r(websocket::close_code::policy_error, "logged out");
    for (auto& s : targets) net::post(core_->ioc, [s, r] { s->Close(r); });
    return targets.size();
}

// Counts every connection past its handshake, logged in or not.
size_t PushServer::OpenConnections() const {
    std::lock_guard lock(core_->mutex);
    return core_->sessions.size();
}

size_t PushServer::LoggedInConnections(const std::string& userUuid) const {
    std::lock_guard lock(core_->mutex);
    size_t n = 0;
    for (auto& [id, entry] : core_->sessions)
        if (entry.loggedIn && entry.user == userUuid) ++n;
    return n;
}

std::vector<PushFrame> PushServer::Frames() const {
    std::lock_guard lock(core_->mutex);
    return {core_->frames.begin(), core_->frames.end()};
}

bool PushServer::WaitFor(const std::function<bool(const std::vector<PushFrame>&)>& pred, std::chrono::milliseconds limit) {
    std::unique_lock lock(core_->mutex);
    // `pred` runs with the mutex held, on a copy of the kept frames, so it must not call Frames or
    // the counting methods, which lock it too. On a timeout it is checked once more, and that
    // result is returned.
    return core_->changed.wait_for(lock, limit, [&] {
        return pred(std::vector<PushFrame>(core_->frames.begin(), core_->frames.end()));
    });
}

}  // namespace servers
