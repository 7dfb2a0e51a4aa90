/*
 * Runs a WebSocket relay on one I/O thread: connections are accepted, sorted by their upgrade path
 * and registered with a messaging hub or a media hub. Incoming frames go from a session's read
 * loop into its hub; what a hub sends comes back through a weak link, is posted to the I/O
 * context, queued in the receiving session and written one message at a time. Core holds the state
 * the sessions share. Start binds, arms the accept loop and then spawns the thread; Stop posts the
 * teardown to that thread and joins it.
 */
#include "servers/rooms/RoomServer.h"
#include "servers/push/Listener.h"

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <ctime>
#include <deque>
#include <map>
#include <mutex>

#include "engine/core/Log.h"
#include "platform/room/hub/MediaQueue.h"
#include "platform/room/hub/RtcHub.h"
#include "platform/room/hub/RtmHub.h"
#include "servers/backend/MediaTokens.h"

namespace servers {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;
namespace room = platform::room;

namespace {

constexpr const char* kLog = "room-server";

// Steady clock, so relay times can't go negative when the wall clock is set; only differences
// between two readings mean something.
int64_t NowMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct Session;

}  // namespace

struct RoomServer::Core {
    // The hubs are built from options, so options must stay declared before rtm and rtc: members
    // are initialised in declaration order, whatever this list says.
    explicit Core(RoomServerOptions opts) : options(std::move(opts)), rtm(HubOptionsOf()), rtc(HubOptionsOf()) {}

    RoomServerOptions options;
    std::string secret;
    room::RtmHub rtm;
    room::RtcHub rtc;
    net::io_context ioc;
    tcp::acceptor acceptor{ioc};

    // Guards sessions, nextSession, stats and stalled, which callers on other threads reach too.
    mutable std::mutex mutex;
    // Weak, so the map never prolongs a connection: a session is kept alive by the handlers of its
    // pending operations.
    std::map<uint64_t, std::weak_ptr<Session>> sessions;
    uint64_t nextSession = 1;
    RoomRelayStats stats;
    std::map<uint32_t, bool> stalled;

    // The callbacks capture this and read secret and roster when called, so the secret may be
    // filled in after the hubs exist, but Core must not move.
    room::HubOptions HubOptionsOf() {
        room::HubOptions h;
        h.appId = options.appId;
        h.checkToken = [this](const std::string& token) { return CheckToken(token); };
        h.roster = [this](const std::string& channel) -> std::optional<room::RoomRoster> {
            return options.roster ? options.roster(channel) : std::nullopt;
        };
        return h;
    }

    // Only the exact reason "expired" maps to TokenExpired; every other failure is reported as
    // InvalidToken. Expiry runs on wall-clock seconds unless options.nowSeconds supplies them.
    room::TokenCheck CheckToken(const std::string& token) {
        const int64_t now = options.nowSeconds ? options.nowSeconds() : static_cast<int64_t>(std::time(nullptr));
        std::string why;
        auto claims = CheckMediaToken(secret, token, now, &why);
        room::TokenCheck out;
        if (!claims) {
            out.refusal = why == "expired" ? room::Code::TokenExpired : room::Code::InvalidToken;
            return out;
        }
        room::TokenClaims c;
        c.kind = claims->kind;
        c.userAccount = claims->userAccount;
        c.channelName = claims->channelName;
        // A negative claim would wrap to a huge unsigned value, so -5 becomes 0, while 42 stays
        // 42.
        c.uid = claims->uid < 0 ? 0 : static_cast<uint32_t>(claims->uid);
        c.roleCode = claims->roleCode;
        out.claims = std::move(c);
        return out;
    }

    void Relayed(int64_t micros) {
        std::lock_guard lock(mutex);
        ++stats.relayed;
        // A sliding window: with 100000 samples held, the oldest goes before the new one is added,
        // while relayed keeps counting.
        if (stats.relayMicros.size() >= 100000) stats.relayMicros.erase(stats.relayMicros.begin());
        stats.relayMicros.push_back(micros);
    }
    void Dropped() {
        std::lock_guard lock(mutex);
        ++stats.dropped;
    }
    bool IsStalled(uint32_t uid) {
        std::lock_guard lock(mutex);
        auto it = stalled.find(uid);
        return it != stalled.end() && it->second;
    }

    void Accept();
};

namespace {

// One WebSocket connection of either half. Runs on the server's I/O thread;
// the hubs call the HubConnection side from that thread too (under their
// lock), and every write goes through the session's own queues.
struct Session : std::enable_shared_from_this<Session> {
    Session(RoomServer::Core& c, tcp::socket socket)
        : core(c), ws(std::move(socket)), mediaQueue(c.options.maxQueuedVideo, c.options.maxQueuedAudio) {}

    RoomServer::Core& core;
    websocket::stream<beast::tcp_stream> ws;
    beast::flat_buffer buffer;
    http::request<http::string_body> request;
    bool media = false;
    // Zero means no hub knows this session, and End then has nothing to report.
    uint64_t hubId = 0;
    std::atomic<uint32_t> uid{0};
    std::deque<std::string> texts;
    room::MediaQueue mediaQueue;
    bool writing = false;
    bool closing = false;
    bool closeSent = false;
    bool ended = false;
    websocket::close_reason pendingClose;

    // The hubs' view of this session; it holds the session weakly so a hub
    // never keeps a dead connection alive.
    struct Link : room::HubConnection {
        std::weak_ptr<Session> session;
        net::io_context* ioc = nullptr;
        // Posting means Pump never runs inside the hub's call, where the hub holds its lock. A
        // session gone by then simply misses the text.
        void SendText(std::string text) override {
            net::post(*ioc, [w = session, text = std::move(text)]() mutable {
                if (auto s = w.lock()) s->QueueText(std::move(text));
            });
        }
        void SendMedia(std::shared_ptr<const std::string> packet, const room::MediaPacketHeader& header) override {
            // Taken before the post, so the relay time includes the wait for the I/O thread as
            // well as the wait in the queue.
            const int64_t queued = NowMicros();
            net::post(*ioc, [w = session, packet = std::move(packet), header, queued]() mutable {
                if (auto s = w.lock()) s->QueueMedia({std::move(packet), header, queued});
            });
        }
        void Joined(uint32_t id) override {
            if (auto s = session.lock()) s->uid = id;
        }
        void Close(uint16_t code, std::string reason) override {
            net::post(*ioc, [w = session, code, reason = std::move(reason)] {
                if (auto s = w.lock()) s->Close(websocket::close_reason(static_cast<websocket::close_code>(code), reason));
            });
        }
    };

    void Run() {
        http::async_read(beast::get_lowest_layer(ws), buffer, request,
                         [self = shared_from_this()](beast::error_code ec, std::size_t) {
                             if (ec) return self->End();
                             self->Upgrade();
                         });
    }

    void Upgrade() {
        const std::string target(request.target());
        if (!websocket::is_upgrade(request) || (target != room::kMessagingPath && target != room::kMediaPath)) {
            auto res = std::make_shared<http::response<http::string_body>>(http::status::not_found, request.version());
            res->body() = "no such service\n";
            res->prepare_payload();
            http::async_write(beast::get_lowest_layer(ws), *res, [self = shared_from_this(), res](beast::error_code, std::size_t) {
                self->End();
            });
            return;
        }
        media = target == room::kMediaPath;
        websocket::stream_base::timeout t{};
        // Limits the WebSocket accept and the closing handshake. An idle connection is neither
        // timed out nor pinged, so a silent client may stay connected.
        t.handshake_timeout = std::chrono::seconds(30);
        t.idle_timeout = websocket::stream_base::none();
        t.keep_alive_pings = false;
        ws.set_option(t);
        // A larger message fails the read, which ends the session. The limit depends on media, so
        // media must be set first.
        ws.read_message_max(media ? room::Limits::kMaxMediaFrameBytes : room::Limits::kMaxFrameBytes);
        ws.async_accept(request, [self = shared_from_this()](beast::error_code ec) {
            if (ec) return self->End();
            auto link = std::make_shared<Link>();
            link->session = self;
            link->ioc = &self->core.ioc;
            self->hubId = self->media ? self->core.rtc.Open(link) : self->core.rtm.Open(link);
            self->Read();
        });
    }

    void Read() {
        ws.async_read(buffer, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec) return self->End();
            std::string data = beast::buffers_to_string(self->buffer.data());
            self->buffer.consume(self->buffer.size());
            if (self->media) {
                if (self->ws.got_binary())
                    self->core.rtc.ReceivedMedia(self->hubId, std::move(data));
                else
                    self->core.rtc.Received(self->hubId, data);
            } else if (!self->ws.got_binary()) {
                self->core.rtm.Received(self->hubId, data);
            }
            self->Read();
        });
    }

    void QueueText(std::string text) {
        if (ended || closing) return;
        texts.push_back(std::move(text));
        Pump();
    }

    void QueueMedia(room::MediaQueue::Item item) {
        if (ended || closing) return;
        if (!mediaQueue.Push(std::move(item))) core.Dropped();
        Pump();
    }

    // Starts at most one operation, in fixed order: texts, then media unless the uid is stalled,
    // then the close frame. The stream allows one outstanding write, so Wrote calls this again
    // after each: a close requested with two texts and one packet waiting takes four passes, text,
    // text, packet, close.
    void Pump() {
        if (writing || ended) return;
        if (!texts.empty()) {
            writing = true;
            // Held by the handler as well, because net::buffer only points at the bytes and they
            // must outlive the write.
            auto text = std::make_shared<std::string>(std::move(texts.front()));
            texts.pop_front();
            ws.binary(false);
            ws.async_write(net::buffer(*text), [self = shared_from_this(), text](beast::error_code ec, std::size_t) {
                self->Wrote(ec);
            });
            return;
        }
        if (!mediaQueue.Empty() && !core.IsStalled(uid)) {
            writing = true;
            auto item = mediaQueue.Pop();
            // A packet queued at 1000 and popped at 1850 records 850 microseconds.
            core.Relayed(NowMicros() - item.queuedMicros);
            auto packet = item.packet;
            ws.binary(true);
            ws.async_write(net::buffer(*packet), [self = shared_from_this(), packet](beast::error_code ec, std::size_t) {
                self->Wrote(ec);
            });
            return;
        }
        if (closing && !closeSent) {
            closeSent = true;
            ws.async_close(pendingClose, [self = shared_from_this()](beast::error_code) { self->End(); });
        }
    }

    void Wrote(beast::error_code ec) {
        writing = false;
        if (ec) return;  // the read side ends the session
        Pump();
    }

    // The first reason wins; later calls change nothing. If a write is under way, Pump returns and
    // Wrote picks the close up.
    void Close(websocket::close_reason reason) {
        if (ended || closing) return;
        closing = true;
        pendingClose = std::move(reason);
        Pump();
    }

    // Closing the socket makes pending operations complete with an error, so their handlers run
    // and release their references to the session.
    void Drop() {
        beast::error_code ignored;
        auto& socket = beast::get_lowest_layer(ws).socket();
        if (socket.is_open()) socket.close(ignored);
    }

    // Reached from a failed read or handshake, a refused upgrade, a finished close or Stop,
    // possibly more than once; ended lets only the first call tell the hub.
    void End() {
        if (ended) return;
        ended = true;
        if (hubId != 0) {
            if (media)
                core.rtc.Closed(hubId);
            else
                core.rtm.Closed(hubId);
        }
        Drop();
    }
};

}  // namespace

void RoomServer::Core::Accept() {
    acceptor.async_accept([this](beast::error_code ec, tcp::socket socket) {
        if (ec) return;  // closed by Stop
        // Media frames go out at once, not when a segment fills.
        beast::error_code ignored;
        socket.set_option(tcp::no_delay(true), ignored);
        auto s = std::make_shared<Session>(*this, std::move(socket));
        {
            std::lock_guard lock(mutex);
            // s is still held here, so the sweep below can't remove the new entry. Dead entries
            // stay until the next connection arrives.
            sessions[nextSession++] = s;
            for (auto it = sessions.begin(); it != sessions.end();)
                it = it->second.expired() ? sessions.erase(it) : std::next(it);
        }
        s->Run();
        Accept();
    });
}

RoomServer::RoomServer(RoomServerOptions options) : core_(std::make_shared<Core>(std::move(options))) {
    core_->secret = core_->options.mediaTokenSecret.empty() ? DefaultMediaTokenSecret() : core_->options.mediaTokenSecret;
}

RoomServer::~RoomServer() {
    Stop();
}

bool RoomServer::Start(std::string* error) {
    if (running_ || thread_.joinable()) {
        if (error) *error = "the room server already ran";
        return false;
    }
    auto& acceptor = core_->acceptor;
    if (!OpenListener(acceptor, core_->options.host, core_->options.port, error)) return false;
    // Asked of the socket, since a configured port of 0 leaves the choice to the system.
    port_ = acceptor.local_endpoint().port();
    // Must come before run(), which returns at once when the context has no work.
    core_->Accept();
    Core* core = core_.get();
    thread_ = std::thread([core] {
        try {
            core->ioc.run();
        } catch (const std::exception& e) {
            engine::Log::Error(std::string("room server stopped: ") + e.what(), kLog);
        }
    });
    running_ = true;
    engine::Log::Info("room service on " + Url(), kLog);
    return true;
}

// Sockets and the acceptor are used on the I/O thread, so the teardown is posted there. Call this
// from another thread, as a thread can't join itself. Without a started thread it does nothing.
void RoomServer::Stop() {
    if (!thread_.joinable()) return;
    Core* core = core_.get();
    net::post(core->ioc, [core] {
        beast::error_code ignored;
        core->acceptor.close(ignored);
        std::vector<std::shared_ptr<Session>> all;
        {
            std::lock_guard lock(core->mutex);
            for (auto& [id, w] : core->sessions)
                if (auto s = w.lock()) all.push_back(std::move(s));
        }
        for (auto& s : all) s->End();
        core->ioc.stop();
    });
    thread_.join();
    running_ = false;
}

const std::string& RoomServer::AppId() const {
    return core_->options.appId;
}

std::string RoomServer::Url() const {
    return "ws://" + core_->options.host + ":" + std::to_string(port_);
}

size_t RoomServer::LoggedInUsers() const {
    return core_->rtm.LoggedInUsers();
}

std::vector<std::string> RoomServer::MembersOf(const std::string& channel) const {
    return core_->rtm.MembersOf(channel);
}

RoomRelayStats RoomServer::RelayStats() const {
    std::lock_guard lock(core_->mutex);
    return core_->stats;
}

void RoomServer::StallReceiver(uint32_t uid, bool stalled) {
    {
        std::lock_guard lock(core_->mutex);
        core_->stalled[uid] = stalled;
    }
    // A stall needs no wake-up, since Pump checks the flag before each packet. A resume does: an
    // idle session would otherwise wait until its next message is queued.
    if (stalled || !running_) return;
    Core* core = core_.get();
    net::post(core->ioc, [core] {
        std::vector<std::shared_ptr<Session>> all;
        {
            std::lock_guard lock(core->mutex);
            for (auto& [id, w] : core->sessions)
                if (auto s = w.lock()) all.push_back(std::move(s));
        }
        // Run without the lock, because Pump takes it in IsStalled and Relayed and would deadlock.
        for (auto& s : all) s->Pump();
    });
}

}  // namespace servers
