#pragma once

// The stand-in real-time room service: messaging and video/voice over
// WebSocket (Beast) on loopback, one port, two paths ("/rtm", "/rtc"; the
// wire is platform/room/protocol/RoomProtocol.h, the rules RtmHub and
// RtcHub). Logins and joins take the backend's media tokens.
//
// Scaling, on paper. Rooms share nothing, so channels shard by name over
// nodes with rendezvous hashing (each node scores hash(node, channel), the
// highest wins), and a locate call tells a client which node serves a
// channel. A login lives on one gateway node, which forwards channel work
// to the channel's node and keeps the user directory for presence and peer
// messages. Media never crosses nodes: a room's video and voice relay on the
// node of its channel. A failed node loses its rooms; their members
// reconnect and rejoin where the hash then points, and the owner writes the
// channel attributes again on its join.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/room/protocol/RoomProtocol.h"

namespace servers {

struct RoomServerOptions {
    std::string host = "127.0.0.1";  // loopback only
    int port = 0;                    // 0 = an ephemeral port, read it with Port()
    // The App ID of the service project (32 lower-case hex digits).
    std::string appId = "5d1c3f0e8a2b4c6d9e7f1a3b5c7d9e0f";
    // Secret of the media tokens; empty = DefaultMediaTokenSecret().
    std::string mediaTokenSecret;
    // Seconds of the wall clock for token expiry; tests step their own.
    std::function<int64_t()> nowSeconds;
    // The roster of a channel that is a battle room; morvexa-servers wires
    // it to the backend. Without it every channel is open.
    std::function<std::optional<platform::room::RoomRoster>(const std::string& channel)> roster;
    // Per receiver: video packets and voice packets waiting to be sent.
    size_t maxQueuedVideo = 6;
    size_t maxQueuedAudio = 25;
};

// Relay figures of the video/voice half.
struct RoomRelayStats {
    uint64_t relayed = 0;  // packets handed to a receiver's socket
    uint64_t dropped = 0;  // packets a slow receiver lost
    // Micro-seconds from a packet's arrival to its write to each receiver,
    // the latest 100 000.
    std::vector<int64_t> relayMicros;
};

class RoomServer {
public:
    explicit RoomServer(RoomServerOptions options = {});
    ~RoomServer();
    RoomServer(const RoomServer&) = delete;
    RoomServer& operator=(const RoomServer&) = delete;

    bool Start(std::string* error = nullptr);
    void Stop();
    bool IsRunning() const { return running_; }

    int Port() const { return port_; }
    const std::string& AppId() const;
    // "ws://127.0.0.1:<port>"
    std::string Url() const;

    size_t LoggedInUsers() const;
    std::vector<std::string> MembersOf(const std::string& channel) const;
    RoomRelayStats RelayStats() const;
    // Stops (or resumes) writing media to the connections of a uid, as a
    // receiver that stalls would (tests).
    void StallReceiver(uint32_t uid, bool stalled);

    struct Core;

private:
    std::shared_ptr<Core> core_;
    std::thread thread_;
    bool running_ = false;
    int port_ = 0;
};

}  // namespace servers
