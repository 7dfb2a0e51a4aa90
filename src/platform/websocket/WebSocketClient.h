#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {

// Where a connection is. None: created, not opened yet.
enum class WebSocketState { None, Connecting, Open, Closing, Closed };

std::string_view WebSocketStateName(WebSocketState state);

// Close status codes used by the app and the stand-in push server.
struct WebSocketCloseCode {
    static constexpr uint16_t None = 0;  // a close frame without a status
    static constexpr uint16_t Normal = 1000;
    static constexpr uint16_t GoingAway = 1001;
    static constexpr uint16_t NoStatus = 1005;  // reported when the peer sent no status
    static constexpr uint16_t Abnormal = 1006;  // reported when the link dropped without a close frame
    static constexpr uint16_t PolicyViolation = 1008;
};

struct WebSocketMessage {
    bool binary = false;
    std::string data;  // text, or raw bytes for a binary frame
};

// One WebSocket connection. Every callback runs on the main thread and never
// from inside a call on this object; a callback that is empty (or detached)
// is skipped. The object is used from the main thread only.
class WebSocketClient {
public:
    virtual ~WebSocketClient() = default;

    // Starts opening the connection; OnOpen, or OnError then OnClosed, follow.
    // Does nothing unless the state is None.
    virtual void Connect() = 0;
    // Closing handshake with a close frame that carries no status.
    virtual void Close() = 0;
    // Closing handshake with a status and a reason (at most 123 bytes).
    virtual void Close(uint16_t code, const std::string& reason) = 0;
    // Queue one frame; false (nothing sent) unless the connection is open.
    virtual bool Send(const std::string& text) = 0;
    virtual bool SendBytes(const std::vector<uint8_t>& bytes) = 0;
    virtual WebSocketState State() const = 0;

    std::function<void()> OnOpen;
    std::function<void(const WebSocketMessage&)> OnMessage;
    // The peer's close status and reason, or Abnormal when the link dropped.
    std::function<void(uint16_t code, const std::string& reason)> OnClosed;
    std::function<void(const std::string& error)> OnError;

    // Callbacks still in flight for this connection find nothing to call.
    void DetachCallbacks() {
        OnOpen = nullptr;
        OnMessage = nullptr;
        OnClosed = nullptr;
        OnError = nullptr;
    }
};

// Parts of a "ws://host[:port][/path]" address.
struct WebSocketUrl {
    std::string host;
    std::string port;    // "80" when the address names none
    std::string target;  // path and query, "/" when the address names none

    // False with `error` for an address that is not a plain ws:// address.
    static bool Parse(const std::string& url, WebSocketUrl& out, std::string& error);
};

}  // namespace platform
