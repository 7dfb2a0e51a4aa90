/*
 * Runs the messaging and video hubs in-process and connects clients to them through links that
 * stand in for sockets. A client's request goes straight into its hub on the calling thread,
 * unless a scripted failure answers it first. What the hub sends back passes through the link and
 * is posted to the main-thread queue, where the client's callbacks run; a worker callback may take
 * a message before that. Core holds the hubs and the scripted state, and every link shares it. A
 * link opens once and is finished when closed.
 */
#include "platform/room/FakeRoomHub.h"

#include <atomic>
#include <mutex>
#include <nlohmann/json.hpp>

#include "engine/core/MainThreadQueue.h"
#include "platform/room/RtcEngine.h"
#include "platform/room/RtmClient.h"
#include "platform/room/hub/RtcHub.h"
#include "platform/room/hub/RtmHub.h"

namespace platform {

namespace {

// Splits a token made by RtmToken or RtcToken. For "fake-rtc:1:42:lobby" the rest is "1:42:lobby",
// with colons at 1 and 4, giving role 1, uid text "42" and channel "lobby". Only the first two
// colons split, so a channel name may hold more. Other prefixes, or a uid that does not convert,
// give nullopt.
std::optional<room::TokenClaims> ParseFakeToken(const std::string& token) {
    room::TokenClaims c;
    if (token.rfind("fake-rtm:", 0) == 0) {
        c.kind = "rtm";
        c.userAccount = token.substr(9);
        return c;
    }
    if (token.rfind("fake-rtc:", 0) == 0) {
        // fake-rtc:<role>:<uid>:<channel>
        const std::string rest = token.substr(9);
        const size_t a = rest.find(':');
        // A missing first colon carries npos over to b, so the one test below covers both colons.
        const size_t b = a == std::string::npos ? a : rest.find(':', a + 1);
        if (b == std::string::npos) return std::nullopt;
        auto uid = room::UidOfUserId(rest.substr(a + 1, b - a - 1));
        if (!uid) return std::nullopt;
        c.kind = "rtc";
        // Role text other than "1" counts as role 2.
        c.roleCode = rest.substr(0, a) == "1" ? 1 : 2;
        c.uid = *uid;
        c.channelName = rest.substr(b + 1);
        return c;
    }
    return std::nullopt;
}

class FakeLink;

}  // namespace

// State shared by the hub object and its links. The hubs are created once, right after Core
// itself; the scripted fields may change at any time under the mutex.
struct FakeRoomHub::Core : std::enable_shared_from_this<FakeRoomHub::Core> {
    Core(engine::MainThreadQueue& q, std::string id) : queue(q), appId(std::move(id)) {}

    room::HubOptions Options() {
        room::HubOptions h;
        h.appId = appId;
        h.checkToken = [](const std::string& token) {
            room::TokenCheck check;
            check.claims = ParseFakeToken(token);
            return check;
        };
        // The hubs that hold this callback are members of Core, so the raw this lasts as long as
        // they do. The roster is copied out under the lock, and nullopt means none was scripted
        // for the channel.
        h.roster = [this](const std::string& channel) -> std::optional<room::RoomRoster> {
            std::lock_guard lock(mutex);
            auto it = rosters.find(channel);
            if (it == rosters.end()) return std::nullopt;
            return it->second;
        };
        return h;
    }

    engine::MainThreadQueue& queue;
    std::string appId;
    std::unique_ptr<room::RtmHub> rtm;
    std::unique_ptr<room::RtcHub> rtc;
    // Guards rosters, failNext, reachable and links.
    mutable std::mutex mutex;
    std::map<std::string, room::RoomRoster> rosters;
    std::map<std::string, int> failNext;
    bool reachable = true;
    // Weak, so being listed here does not keep a link alive; expired entries stay until DropLinks
    // clears the list.
    std::vector<std::weak_ptr<FakeLink>> links;

    // The scripted answer code of a request, once.
    std::optional<int> TakeFailure(const std::string& op) {
        // Finding and erasing under one lock makes a scripted code answer exactly one request.
        std::lock_guard lock(mutex);
        auto it = failNext.find(op);
        if (it == failNext.end()) return std::nullopt;
        const int code = it->second;
        failNext.erase(it);
        return code;
    }
};

namespace {

// Both ends of one in-process connection: the client's WebSocketClient and
// the hub's HubConnection. Everything the client sees is posted to the
// main-thread queue, as a real socket delivers it.
class FakeLink : public std::enable_shared_from_this<FakeLink> {
public:
    FakeLink(std::shared_ptr<FakeRoomHub::Core> core, bool media, std::function<bool(const WebSocketMessage&)> worker)
        : core_(std::move(core)), media_(media), worker_(std::move(worker)) {}

    struct Client;
    // The end handed to the hub. It refers to the link weakly, so a hub that still holds it after
    // the client is gone sends into nothing.
    struct Server : room::HubConnection {
        std::weak_ptr<FakeLink> link;
        void SendText(std::string text) override {
            if (auto l = link.lock()) l->Deliver({false, std::move(text)});
        }
        void SendMedia(std::shared_ptr<const std::string> packet, const room::MediaPacketHeader&) override {
            if (auto l = link.lock()) l->Deliver({true, *packet});
        }
        void Close(uint16_t code, std::string reason) override {
            if (auto l = link.lock()) l->ServerClosed(code, std::move(reason));
        }
    };

    // Null once the Client is destroyed, which turns callbacks still in the queue into no-ops.
    Client* client = nullptr;  // guarded by mutex_
    std::mutex mutex_;
    std::shared_ptr<FakeRoomHub::Core> core_;
    bool media_;
    std::function<bool(const WebSocketMessage&)> worker_;
    std::atomic<WebSocketState> state{WebSocketState::None};
    // The hub's number for this connection, set by Open and passed with each later call to the
    // hub.
    uint64_t hubId = 0;

    template <class Fn>
    void PostToClient(Fn fn) {
        std::weak_ptr<FakeLink> w = weak_from_this();
        core_->queue.Post([w, fn = std::move(fn)]() mutable {
            auto l = w.lock();
            if (!l) return;
            Client* c = nullptr;
            {
                // Held only while the pointer is read. The callback may destroy the Client, whose
                // destructor takes this same mutex, so running fn under the lock would deadlock.
                std::lock_guard lock(l->mutex_);
                c = l->client;
            }
            if (c) fn(*c);
        });
    }

    void Deliver(WebSocketMessage m);
    void ServerClosed(uint16_t code, std::string reason);
    void Open();
    void Send(WebSocketMessage m);
    void ClientClosed(uint16_t code, const std::string& reason);
    void Drop();
};

struct FakeLink::Client : WebSocketClient {
    std::shared_ptr<FakeLink> link;
    // Detaches from the link first, then tells the hub. The OnClosed that ClientClosed posts
    // therefore finds no client and is not called.
    ~Client() override {
        {
            std::lock_guard lock(link->mutex_);
            link->client = nullptr;
        }
        if (link->state.load() == WebSocketState::Open || link->state.load() == WebSocketState::Closing)
            link->ClientClosed(WebSocketCloseCode::GoingAway, {});
    }
    void Connect() override {
        // Only a fresh link connects; a closed one is not reopened, so reconnecting takes a new
        // client.
        if (link->state.load() != WebSocketState::None) return;
        link->state = WebSocketState::Connecting;
        link->Open();
    }
    void Close() override { Close(WebSocketCloseCode::None, {}); }
    void Close(uint16_t code, const std::string& reason) override {
        const auto s = link->state.load();
        // A repeated close is ignored. Closing before Connect still reports OnClosed, though the
        // hub, which never knew the link, is not told.
        if (s == WebSocketState::Closed || s == WebSocketState::Closing) return;
        link->ClientClosed(code, reason);
    }
    bool Send(const std::string& text) override {
        if (link->state.load() != WebSocketState::Open) return false;
        link->Send({false, text});
        return true;
    }
    bool SendBytes(const std::vector<uint8_t>& bytes) override {
        if (link->state.load() != WebSocketState::Open) return false;
        link->Send({true, std::string(bytes.begin(), bytes.end())});
        return true;
    }
    WebSocketState State() const override { return link->state.load(); }
};

// Connects within the call, but the outcome reaches the client through the queue, so OnOpen or
// OnError does not run inside Connect.
void FakeLink::Open() {
    bool reachable = false;
    {
        std::lock_guard lock(core_->mutex);
        // The flag is read and the link listed under one lock, so only links that go on to open
        // are listed for DropLinks.
        reachable = core_->reachable;
        if (reachable) core_->links.push_back(weak_from_this());
    }
    if (!reachable) {
        state = WebSocketState::Closed;
        PostToClient([](Client& c) {
            if (auto cb = c.OnError) cb("connect failed: the service is unreachable");
            if (auto cb = c.OnClosed) cb(WebSocketCloseCode::Abnormal, {});
        });
        return;
    }
    auto server = std::make_shared<Server>();
    server->link = weak_from_this();
    hubId = media_ ? core_->rtc->Open(server) : core_->rtm->Open(server);
    // Set after hubId is known, because Send passes that id to the hub as soon as the state is
    // Open.
    state = WebSocketState::Open;
    PostToClient([](Client& c) {
        // The handler is copied before the call, so it survives replacing itself or destroying the
        // client.
        if (auto cb = c.OnOpen) cb();
    });
}

void FakeLink::Send(WebSocketMessage m) {
    if (!m.binary) {
        // With exceptions off, bad JSON yields a value that is not an object; the text then goes
        // to the hub unchanged, which judges it by its own rules.
        auto j = nlohmann::json::parse(m.data, nullptr, false);
        if (j.is_object() && j.contains("op") && j["op"].is_string()) {
            // The hub never sees a request answered here. After FailNext("login", 5), a messaging
            // request with op "login" and id 7 gets a reply with re 7 and code 5.
            if (auto code = core_->TakeFailure(j["op"].get<std::string>())) {
                nlohmann::json reply = {{"re", j.contains("id") ? j["id"] : nlohmann::json()}, {"code", *code}};
                // On a media link the scripted answer takes the form of a joined event, whatever
                // the op was, and carries no request id.
                if (media_) reply = {{"ev", "joined"}, {"code", *code}};
                Deliver({false, reply.dump()});
                return;
            }
        }
    }
    if (media_) {
        if (m.binary)
            core_->rtc->ReceivedMedia(hubId, std::move(m.data));
        else
            core_->rtc->Received(hubId, m.data);
    } else if (!m.binary) {
        // Binary messages on a messaging link are dropped.
        core_->rtm->Received(hubId, m.data);
    }
}

// Drops messages for a link that is not open. The worker runs here on the sender's thread, and
// returning true keeps the message from the queue.
void FakeLink::Deliver(WebSocketMessage m) {
    if (state.load() != WebSocketState::Open && state.load() != WebSocketState::Closing) return;
    // Media is handled where it "arrives", as the socket worker does.
    if (worker_ && worker_(m)) return;
    PostToClient([m = std::move(m)](Client& c) {
        if (auto cb = c.OnMessage) cb(m);
    });
}

void FakeLink::ServerClosed(uint16_t code, std::string reason) {
    auto expected = WebSocketState::Open;
    // Only the caller that moves the state from Open to Closed goes on, so a link closed from both
    // sides is reported once.
    if (!state.compare_exchange_strong(expected, WebSocketState::Closed)) return;
    // The hub calls this under its own lock: tell it later.
    std::weak_ptr<FakeLink> w = weak_from_this();
    core_->queue.Post([w] {
        if (auto l = w.lock()) l->media_ ? l->core_->rtc->Closed(l->hubId, false) : l->core_->rtm->Closed(l->hubId);
    });
    PostToClient([code, reason](Client& c) {
        if (auto cb = c.OnClosed) cb(code, reason);
    });
}

void FakeLink::ClientClosed(uint16_t code, const std::string& reason) {
    // The old state shows whether the hub knows this link; only an open one was registered there.
    const auto previous = state.exchange(WebSocketState::Closed);
    if (previous == WebSocketState::Open) {
        if (media_)
            core_->rtc->Closed(hubId, false);
        else
            core_->rtm->Closed(hubId);
    }
    // A close without a code is reported as NoStatus.
    const uint16_t reported = code == WebSocketCloseCode::None ? WebSocketCloseCode::NoStatus : code;
    PostToClient([reported, reason](Client& c) {
        if (auto cb = c.OnClosed) cb(reported, reason);
    });
}

// Simulates a lost connection: the client gets OnError and then OnClosed with Abnormal, as it does
// after a failed connect.
void FakeLink::Drop() {
    auto expected = WebSocketState::Open;
    if (!state.compare_exchange_strong(expected, WebSocketState::Closed)) return;
    // The video hub gets true here, while the two ordinary close paths pass false.
    if (media_)
        core_->rtc->Closed(hubId, true);
    else
        core_->rtm->Closed(hubId);
    PostToClient([](Client& c) {
        if (auto cb = c.OnError) cb("connection lost");
        if (auto cb = c.OnClosed) cb(WebSocketCloseCode::Abnormal, {});
    });
}

}  // namespace

FakeRoomHub::FakeRoomHub(engine::MainThreadQueue& queue, std::string appId)
    : core_(std::make_shared<Core>(queue, std::move(appId))) {
    // Both hubs get callbacks bound to the same Core, so one SetRoster call serves both.
    core_->rtm = std::make_unique<room::RtmHub>(core_->Options());
    core_->rtc = std::make_unique<room::RtcHub>(core_->Options());
}

// Releases only this object's share of Core; links hold their own, so the hubs last until the
// final link is gone.
FakeRoomHub::~FakeRoomHub() = default;

std::string FakeRoomHub::RtmToken(const std::string& userId) {
    return "fake-rtm:" + userId;
}

std::string FakeRoomHub::RtcToken(const std::string& channel, uint32_t uid, int role) {
    return "fake-rtc:" + std::to_string(role) + ":" + std::to_string(uid) + ":" + channel;
}

const std::string& FakeRoomHub::AppId() const {
    return core_->appId;
}

RoomSocketFactory FakeRoomHub::Sockets() {
    std::weak_ptr<Core> w = core_;
    return [w](const RoomSocketRequest& r) -> std::unique_ptr<WebSocketClient> {
        auto core = w.lock();
        auto client = std::make_unique<FakeLink::Client>();
        // The end of the URL picks the hub. The size is tested first because size() - 4 would wrap
        // round on a shorter URL.
        const bool media = r.url.size() >= 4 && r.url.compare(r.url.size() - 4, 4, room::kMediaPath) == 0;
        client->link = std::make_shared<FakeLink>(core, media, r.onWorkerMessage);
        // The client owns the link, and the link points back with a raw pointer that the client's
        // destructor clears, so there is no ownership cycle.
        client->link->client = client.get();
        return client;
    };
}

std::unique_ptr<RtmClient> FakeRoomHub::MakeRtmClient(std::function<double()> now) {
    return std::make_unique<RtmClient>(RtmClient::Options{core_->appId, Address(), Sockets(), std::move(now)});
}

std::unique_ptr<RtcEngine> FakeRoomHub::MakeRtcEngine(std::function<double()> now) {
    RtcEngine::Options options;
    options.address = Address();
    options.sockets = Sockets();
    options.now = std::move(now);
    options.rawMedia = true;
    options.audioInput = RtcAudioInput::External;
    auto engine = std::make_unique<RtcEngine>(std::move(options));
    engine->Initialize({core_->appId});
    return engine;
}

// Each op has one slot: a second call before the request arrives replaces the code.
void FakeRoomHub::FailNext(const std::string& op, int code) {
    std::lock_guard lock(core_->mutex);
    core_->failNext[op] = code;
}

void FakeRoomHub::DropLinks() {
    // Links are collected under the lock and dropped after it is released, because Drop enters the
    // hubs, whose roster callback takes the same mutex.
    std::vector<std::shared_ptr<FakeLink>> all;
    {
        std::lock_guard lock(core_->mutex);
        for (auto& w : core_->links)
            if (auto l = w.lock()) all.push_back(std::move(l));
        core_->links.clear();
    }
    for (auto& l : all) l->Drop();
}

// Read only when a link opens, so links already open keep working.
void FakeRoomHub::SetReachable(bool reachable) {
    std::lock_guard lock(core_->mutex);
    core_->reachable = reachable;
}

// The hubs look rosters up through their callback, so a change counts from their next lookup.
void FakeRoomHub::SetRoster(const std::string& channel, std::optional<room::RoomRoster> roster) {
    std::lock_guard lock(core_->mutex);
    if (roster)
        core_->rosters[channel] = std::move(*roster);
    else
        core_->rosters.erase(channel);
}

// Asks the messaging hub alone; video connections do not count.
size_t FakeRoomHub::LoggedInUsers() const {
    return core_->rtm->LoggedInUsers();
}

std::vector<std::string> FakeRoomHub::MembersOf(const std::string& channel) const {
    return core_->rtm->MembersOf(channel);
}

}  // namespace platform
