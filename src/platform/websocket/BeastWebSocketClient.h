#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/websocket/WebSocketClient.h"

namespace engine {
class MainThreadQueue;
}

namespace platform {

struct BeastWebSocketOptions {
    // Resolve, connect and opening handshake together.
    std::chrono::milliseconds openTimeout{10000};
    // How long the destructor waits for the closing handshake before it
    // drops the link.
    std::chrono::milliseconds closeGrace{1000};
    // Larger incoming messages end the connection.
    std::size_t maxMessageBytes = 1 << 20;
    // Called on the worker thread with every incoming message before it is
    // posted; returning true keeps it off the main thread (media that is
    // decoded where it arrives). Must not touch the client.
    std::function<bool(const WebSocketMessage&)> onWorkerMessage;
};

// A WebSocket client over Boost.Beast. Each connection runs its network I/O
// on a thread of its own; callbacks are posted to the queue given at
// construction and run when the main loop drains it.
//
// Send and SendBytes may be called from any thread; everything else on the
// main thread. Destroy it on the main thread. The destructor detaches the callbacks
// (none runs after it has returned), sends a close frame if the connection
// is still open, waits at most `closeGrace` for the handshake and joins the
// worker.
class BeastWebSocketClient final : public WebSocketClient {
public:
    BeastWebSocketClient(std::string url, engine::MainThreadQueue& queue, BeastWebSocketOptions options = {});
    ~BeastWebSocketClient() override;
    BeastWebSocketClient(const BeastWebSocketClient&) = delete;
    BeastWebSocketClient& operator=(const BeastWebSocketClient&) = delete;

    void Connect() override;
    void Close() override;
    void Close(uint16_t code, const std::string& reason) override;
    bool Send(const std::string& text) override;
    bool SendBytes(const std::vector<uint8_t>& bytes) override;
    WebSocketState State() const override;

    const std::string& Url() const { return url_; }

    struct Core;

private:
    std::string url_;
    std::shared_ptr<Core> core_;
    std::thread worker_;
};

}  // namespace platform
