#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace servers {

// What the push server saw on its connections, in order; tests read it.
struct PushFrame {
    enum class Kind {
        Connected,      // the WebSocket handshake completed
        LoginAccepted,  // `data` is the user uuid
        LoginRefused,
        Text,           // a text frame from the client (the login frame included)
        Binary,         // a binary frame from the client
        Ping,           // a WebSocket ping from the client
        Closed,         // the connection ended; `closeCode` is the client's status, 1006 when none came
    };
    uint64_t connection = 0;
    Kind kind = Kind::Connected;
    std::string data;
    uint16_t closeCode = 0;
};

struct PushServerOptions {
    std::string host = "127.0.0.1";  // loopback only
    int port = 0;                    // 0 = an ephemeral port, read it with Port()
    // The user a login token belongs to, none for a token the backend does
    // not know (wire it to BackendServer::UserOfToken). Without it every
    // login is refused.
    std::function<std::optional<std::string>(const std::string& token)> userOfToken;
    // A connection without a login frame this long after its handshake is
    // closed (the app sends it on open), and so is one that sends nothing
    // for three heartbeat periods.
    std::chrono::milliseconds loginTimeout{10000};
    std::chrono::milliseconds silenceTimeout{90000};
    // Frames kept for Frames() and WaitFor, the oldest dropped first, and the
    // bytes kept of each.
    size_t keptFrames = 2048;
    size_t keptFrameBytes = 1024;
    // Pause before accepting again after an accept failed (descriptors
    // used up, say).
    std::chrono::milliseconds acceptRetry{100};
};

// The stand-in push socket: Beast on loopback. A client logs in with its
// first text frame {"userUuid", "token"}; a token the backend does not know,
// or one of another user, closes the connection with 1008. A heartbeat (a
// binary frame of the one byte 0x00) is answered with the same frame. The
// backend and tests push the four message types to the logged-in
// connections of a user.
class PushServer {
public:
    static constexpr const char* SysConfigChanged = "1";
    static constexpr const char* UserDataChanged = "2";
    static constexpr const char* MessageCountChanged = "3";
    static constexpr const char* NewMessage = "4";

    explicit PushServer(PushServerOptions options = {});
    ~PushServer();
    PushServer(const PushServer&) = delete;
    PushServer& operator=(const PushServer&) = delete;

    // Binds and serves on a thread of its own; false with `error` when the
    // address is taken or it already runs.
    bool Start(std::string* error = nullptr);
    // Drops every connection and stops serving.
    void Stop();
    bool IsRunning() const { return running_; }

    int Port() const { return port_; }
    // "ws://127.0.0.1:<port>"
    std::string Url() const;

    // Each sends {"socketMessageType", "messageInfo"} to the logged-in
    // connections of the user and returns how many it went to. The system
    // configuration is everyone's, so type "1" goes to every logged-in
    // connection.
    size_t SendSysConfigChanged(const std::string& messageInfo = {});
    size_t SendUserDataChanged(const std::string& userUuid, const std::string& messageInfo = {});
    size_t SendMessageCountChanged(const std::string& userUuid, const std::string& messageInfo = {});
    size_t SendNewMessage(const std::string& userUuid, const std::string& messageInfo = {});
    // Any type; an empty `userUuid` means every logged-in connection.
    size_t SendMessage(const std::string& userUuid, const std::string& type, const std::string& messageInfo);
    // A text frame as is (tests send malformed messages with it).
    size_t SendText(const std::string& userUuid, const std::string& text);

    // Closes the user's connections (every connection for an empty uuid)
    // with a close frame; returns how many.
    size_t CloseConnections(const std::string& userUuid, uint16_t code = 1000, const std::string& reason = "bye");
    // Closes the connections logged in with `token` (it was revoked: the
    // user logged out); returns how many.
    size_t CloseConnectionsOfToken(const std::string& token);

    size_t OpenConnections() const;
    size_t LoggedInConnections(const std::string& userUuid) const;
    // The latest frames seen (at most keptFrames, each cut to
    // keptFrameBytes).
    std::vector<PushFrame> Frames() const;
    // Waits (on a condition, not a sleep) until `pred` holds for the frames
    // seen so far, at most `limit`; returns whether it held.
    bool WaitFor(const std::function<bool(const std::vector<PushFrame>&)>& pred, std::chrono::milliseconds limit);

    struct Core;

private:
    std::shared_ptr<Core> core_;
    std::thread thread_;
    bool running_ = false;
    int port_ = 0;
};

}  // namespace servers
