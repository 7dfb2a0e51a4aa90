/*
 * Runs one WebSocket connection on a worker thread and reports to its owner through the main
 * thread's queue. Connect parses the URL and starts the worker, which resolves, connects, shakes
 * hands and then keeps reading. Send and Close only check the atomic state and post the work to
 * the io_context, so the stream and the write queue are touched by the worker alone. However the
 * link ends, Finish reports it once. The destructor first cuts the bridge to the owner, then asks
 * the worker to shut down and joins it.
 */
#include "platform/websocket/BeastWebSocketClient.h"

#include <atomic>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <deque>
#include <mutex>

#include "engine/core/Log.h"
#include "engine/core/MainThreadQueue.h"

namespace platform {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;

namespace {

// What the worker shares with closures posted to the main thread. The
// owner is cleared by the client's destructor, so a late closure finds
// nothing to call.
struct Bridge {
    // Guards both pointers below, which the destructor clears while the worker may be posting.
    std::mutex mutex;
    engine::MainThreadQueue* queue = nullptr;
    BeastWebSocketClient* owner = nullptr;
};

}  // namespace

// Everything below that is not marked otherwise runs on the worker thread.
// The client joins that thread before the core goes, so handlers may use
// `this` freely.
struct BeastWebSocketClient::Core {
    Core(engine::MainThreadQueue& q, BeastWebSocketOptions opts) : options(opts) {
        bridge->queue = &q;
    }

    BeastWebSocketOptions options;
    WebSocketUrl url;
    std::shared_ptr<Bridge> bridge = std::make_shared<Bridge>();
    // Atomic because the owner's thread reads and changes it while the worker runs.
    std::atomic<WebSocketState> state{WebSocketState::None};

    net::io_context ioc;
    tcp::resolver resolver{ioc};
    websocket::stream<beast::tcp_stream> ws{ioc};
    net::steady_timer timer{ioc};
    beast::flat_buffer buffer;
    std::deque<WebSocketMessage> writes;
    // True while a frame is being written; Beast allows one write at a time, so further messages
    // wait in the queue.
    bool writing = false;
    bool closeRequested = false;  // by the owner, or by the destructor
    bool closeSent = false;
    // Kept because the close may have to wait until the queued frames are out.
    websocket::close_reason pendingClose;
    // Set once at the end of the link; handlers that complete later check it and do nothing more.
    bool finished = false;

    // The owner is looked up when the closure runs, not when it is posted, since it may have gone
    // in between. The lock is let go before fn runs, so the worker can keep posting during a slow
    // callback.
    void PostMain(std::function<void(BeastWebSocketClient&)> fn) {
        std::lock_guard lock(bridge->mutex);
        if (!bridge->queue) return;
        bridge->queue->Post([b = bridge, fn = std::move(fn)] {
            BeastWebSocketClient* owner = nullptr;
            {
                std::lock_guard inner(b->mutex);
                owner = b->owner;
            }
            if (owner) fn(*owner);
        });
    }

    void Start() {
        // One timer covers resolving, connecting and the handshake together.
        timer.expires_after(options.openTimeout);
        timer.async_wait([this](beast::error_code ec) {
            // An error code means the timer was cancelled or set anew. The state check covers an
            // expiry that was already queued when the handshake succeeded.
            if (ec || state.load() != WebSocketState::Connecting) return;
            Fail("opening timed out", {});
        });
        resolver.async_resolve(url.host, url.port, [this](beast::error_code ec, tcp::resolver::results_type results) {
            if (ec) return Fail("resolve failed", ec);
            if (finished) return;
            beast::get_lowest_layer(ws).async_connect(results, [this](beast::error_code ec2, tcp::endpoint) {
                if (ec2) return Fail("connect failed", ec2);
                if (finished) return;
                // Small frames go out at once (no waiting to fill a segment).
                beast::error_code ignored;
                beast::get_lowest_layer(ws).socket().set_option(tcp::no_delay(true), ignored);
                websocket::stream_base::timeout t{};
                t.handshake_timeout = options.openTimeout;
                // With no idle limit and no pings, a quiet link is left open.
                t.idle_timeout = websocket::stream_base::none();
                t.keep_alive_pings = false;
                // The websocket layer keeps its own timers from here on.
                beast::get_lowest_layer(ws).expires_never();
                ws.set_option(t);
                ws.read_message_max(options.maxMessageBytes);
                ws.async_handshake(url.host + ":" + url.port, url.target, [this](beast::error_code ec3) {
                    if (ec3) return Fail("handshake failed", ec3);
                    if (finished) return;
                    timer.cancel();
                    auto expected = WebSocketState::Connecting;
                    state.compare_exchange_strong(expected, WebSocketState::Open);
                    PostMain([](BeastWebSocketClient& c) {
                        if (auto cb = c.OnOpen) cb();
                    });
                    // A close request can be handled when the handshake's success is already
                    // queued; it is taken up here.
                    if (closeRequested) DoClose(pendingClose);
                    Read();
                });
            });
        });
    }

    // Keeps one read pending by starting the next from each completion. It goes on while a close
    // is under way, until the read ends with an error.
    void Read() {
        ws.async_read(buffer, [this](beast::error_code ec, std::size_t) {
            if (ec) return ReadEnded(ec);
            WebSocketMessage m;
            m.binary = ws.got_binary();
            m.data = beast::buffers_to_string(buffer.data());
            // The next read appends to the buffer, so the old message has to be removed first.
            buffer.consume(buffer.size());
            // A hook that returns true has dealt with the message on the worker, and OnMessage
            // does not see it.
            if (options.onWorkerMessage && options.onWorkerMessage(m)) return Read();
            PostMain([m = std::move(m)](BeastWebSocketClient& c) {
                if (auto cb = c.OnMessage) cb(m);
            });
            Read();
        });
    }

    void ReadEnded(beast::error_code ec) {
        if (ec == websocket::error::closed) return PeerClosed();
        // Our own close is under way: its completion reports the result.
        if (closeSent && ec == net::error::operation_aborted) return;
        // The empty error text means OnError is not called for a close the owner asked for.
        if (closeRequested) return Finish(WebSocketCloseCode::Abnormal, {}, {});
        Finish(WebSocketCloseCode::Abnormal, {}, "connection lost: " + ec.message());
    }

    void PeerClosed() {
        // A close frame without a code is reported as NoStatus; a code such as 1000 is passed on
        // unchanged.
        const auto& r = ws.reason();
        uint16_t code = r.code == websocket::close_code::none ? WebSocketCloseCode::NoStatus
                                                               : static_cast<uint16_t>(r.code);
        Finish(code, std::string(r.reason.data(), r.reason.size()), {});
    }

    void Fail(const std::string& what, beast::error_code ec) {
        if (finished) return;
        // A close asked for while opening is no error of the link.
        if (closeRequested) return Finish(WebSocketCloseCode::Abnormal, {}, {});
        // A timeout has no error code, so its text stands alone; other failures get the system's
        // message after a colon.
        Finish(WebSocketCloseCode::Abnormal, {}, ec ? what + ": " + ec.message() : what);
    }

    // The first call wins, because the read, the close and the timer may each notice the same end.
    // Cancelling the timer and resolver and closing the socket makes pending operations complete,
    // so the io_context runs out of work and the worker can leave run().
    void Finish(uint16_t code, std::string reason, std::string error) {
        if (finished) return;
        finished = true;
        state.store(WebSocketState::Closed);
        timer.cancel();
        resolver.cancel();
        // A write in flight still reads its frame until it completes.
        if (!writing) writes.clear();
        beast::error_code ignored;
        auto& socket = beast::get_lowest_layer(ws).socket();
        if (socket.is_open()) socket.close(ignored);
        PostMain([code, reason = std::move(reason), error = std::move(error)](BeastWebSocketClient& c) {
            // OnError comes before OnClosed, and a close without an error raises OnClosed alone.
            if (!error.empty()) {
                if (auto cb = c.OnError) cb(error);
            }
            if (auto cb = c.OnClosed) cb(code, reason);
        });
    }

    // Drops the link at once; pending operations end with an error and
    // Finish reports the close.
    void DropLink() {
        beast::error_code ignored;
        resolver.cancel();
        auto& socket = beast::get_lowest_layer(ws).socket();
        if (socket.is_open()) socket.close(ignored);
    }

    void RequestClose(websocket::close_reason reason) {
        // The first request decides the code and reason; later ones are ignored.
        if (finished || closeRequested) return;
        closeRequested = true;
        pendingClose = std::move(reason);
        // Before the handshake is done there is no session to send a close frame on, so the link
        // is just cut.
        if (state.load() == WebSocketState::Connecting) return DropLink();
        DoClose(pendingClose);
    }

    void DoClose(const websocket::close_reason& reason) {
        if (finished || closeSent) return;
        // Beast allows no close while a write runs; queued frames go first.
        if (writing) return;
        closeSent = true;
        ws.async_close(reason, [this](beast::error_code ec) {
            // The pending read may report the same close; Finish takes whichever comes first.
            if (!ec || ec == websocket::error::closed) return PeerClosed();
            Fail("close failed", ec);
        });
    }

    void Enqueue(WebSocketMessage m) {
        // Nothing is accepted after a close request, so the queue drains and the close frame gets
        // its turn.
        if (finished || closeRequested) return;
        writes.push_back(std::move(m));
        if (!writing) WriteNext();
    }

    void WriteNext() {
        writing = true;
        // The text or binary mode belongs to the stream, so it is set anew for each message.
        ws.binary(writes.front().binary);
        // The buffer only points at the front message, which therefore stays in the queue until
        // the write completes. Adding to the back of a deque does not move it.
        ws.async_write(net::buffer(writes.front().data), [this](beast::error_code ec, std::size_t) {
            writing = false;
            if (ec) return;  // the read side reports the lost link
            if (!writes.empty()) writes.pop_front();
            if (!writes.empty()) return WriteNext();
            if (closeRequested) DoClose(pendingClose);
        });
    }

    // The owner is going: close politely, but not for longer than the grace.
    void Shutdown() {
        if (finished) return;
        if (!closeRequested) RequestClose(websocket::close_reason(websocket::close_code::normal));
        if (finished) return;
        // Setting a new expiry also cancels a pending opening timeout, whose handler returns on
        // the error code.
        timer.expires_after(options.closeGrace);
        timer.async_wait([this](beast::error_code ec) {
            if (!ec && !finished) DropLink();
        });
    }
};

BeastWebSocketClient::BeastWebSocketClient(std::string url, engine::MainThreadQueue& queue, BeastWebSocketOptions options)
    : url_(std::move(url)), core_(std::make_shared<Core>(queue, options)) {
    core_->bridge->owner = this;
}

BeastWebSocketClient::~BeastWebSocketClient() {
    {
        std::lock_guard lock(core_->bridge->mutex);
        // Cleared before the shutdown, so closures still queued find no owner and the worker's
        // last report is not posted.
        core_->bridge->owner = nullptr;
        core_->bridge->queue = nullptr;
    }
    DetachCallbacks();
    if (worker_.joinable()) {
        Core* core = core_.get();
        // If the link has already ended, run() has returned, this closure is not run and the join
        // does not wait for a close.
        net::post(core->ioc, [core] { core->Shutdown(); });
        worker_.join();
    }
}

void BeastWebSocketClient::Connect() {
    // A client connects once; after a close or a failed attempt, another Connect does nothing.
    if (core_->state.load() != WebSocketState::None) return;
    std::string error;
    if (!WebSocketUrl::Parse(url_, core_->url, error)) {
        core_->state.store(WebSocketState::Closed);
        core_->finished = true;
        // A bad URL is reported through the queue like later failures, so no callback runs inside
        // Connect. No worker was started, so the destructor has none to join.
        core_->PostMain([error](BeastWebSocketClient& c) {
            if (auto cb = c.OnError) cb(error);
            if (auto cb = c.OnClosed) cb(WebSocketCloseCode::Abnormal, {});
        });
        return;
    }
    // Set before the thread starts, because the worker's timeout check and an early Close both
    // rely on it.
    core_->state.store(WebSocketState::Connecting);
    Core* core = core_.get();
    worker_ = std::thread([core] {
        core->Start();
        try {
            // Returns when no operation is pending any more, which ends the thread.
            core->ioc.run();
        } catch (const std::exception& e) {
            engine::Log::Error(std::string("websocket worker stopped: ") + e.what(), "websocket");
        }
    });
}

void BeastWebSocketClient::Close() {
    Close(WebSocketCloseCode::None, {});
}

void BeastWebSocketClient::Close(uint16_t code, const std::string& reason) {
    WebSocketState s = core_->state.load();
    if (s == WebSocketState::None) {
        // Closing before Connect raises no callback and makes a later Connect do nothing.
        core_->state.store(WebSocketState::Closed);
        return;
    }
    if (s == WebSocketState::Open) {
        auto expected = WebSocketState::Open;
        // The exchange fails if the worker has just set Closed, so Closing cannot overwrite the
        // final state.
        core_->state.compare_exchange_strong(expected, WebSocketState::Closing);
    } else if (s != WebSocketState::Connecting) {
        // While connecting, the state stays as it is, which tells RequestClose to cut the link. A
        // client already closing or closed needs nothing more.
        return;
    }
    websocket::close_reason r;
    // Without a code the reason is left out too, and the close frame goes out empty.
    if (code != WebSocketCloseCode::None) {
        r.code = static_cast<websocket::close_code>(code);
        // A close frame has room for 123 bytes of reason.
        r.reason = reason.substr(0, 123);
    }
    Core* core = core_.get();
    net::post(core->ioc, [core, r] { core->RequestClose(r); });
}

// True means the text was handed to the worker, not that it was sent; it is dropped if the link
// ends first.
bool BeastWebSocketClient::Send(const std::string& text) {
    if (core_->state.load() != WebSocketState::Open) return false;
    Core* core = core_.get();
    net::post(core->ioc, [core, m = WebSocketMessage{false, text}]() mutable { core->Enqueue(std::move(m)); });
    return true;
}

bool BeastWebSocketClient::SendBytes(const std::vector<uint8_t>& bytes) {
    if (core_->state.load() != WebSocketState::Open) return false;
    Core* core = core_.get();
    // The bytes are copied, so the caller may reuse its vector at once.
    WebSocketMessage m{true, std::string(bytes.begin(), bytes.end())};
    net::post(core->ioc, [core, m = std::move(m)]() mutable { core->Enqueue(std::move(m)); });
    return true;
}

// The worker sets Closed before the main thread runs OnClosed, so a caller can see Closed ahead of
// the callback.
WebSocketState BeastWebSocketClient::State() const {
    return core_->state.load();
}

}  // namespace platform
