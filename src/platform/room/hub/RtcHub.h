#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/room/hub/HubTypes.h"

namespace platform::room {

// The video and voice service's rules, apart from any transport. A
// connection joins one channel with a video token: the channel, uid and role
// come from the token, never from the client. Broadcasters publish and are
// seen by everyone; the audience is invisible and may not publish. Arrivals
// learn who broadcasts (and who has muted), and the broadcasters are asked
// for a key frame so the newcomer sees pictures soon. Thread-safe.
//
// Text requests: {"op": "join", "appId", "token", and optionally the "uid"
// and "channel" the client expects (refused unless the token's)}, {"op": "muteAudio",
// "mute"}, {"op": "leave"}. Events: "joined" {code, channel, uid, role, users: the
// broadcasters present [{uid, muted}]}, "userJoined" {uid} (arrivals), "userOffline" {uid, reason}, "remoteAudioState" {uid,
// state, reason}, "keyFrameRequest", "error" {code}.
class RtcHub {
public:
    explicit RtcHub(HubOptions options);

    uint64_t Open(std::shared_ptr<HubConnection> connection);
    void Received(uint64_t connection, const std::string& text);
    // A media packet: relayed with the sender's uid stamped in when the
    // sender broadcasts in a channel, else dropped.
    void ReceivedMedia(uint64_t connection, std::string packet);
    // `dropped`: the link went without a leave.
    void Closed(uint64_t connection, bool dropped = true);

    size_t Members(const std::string& channel) const;

private:
    struct Session {
        std::shared_ptr<HubConnection> connection;
        std::string channel;  // empty until joined
        uint32_t uid = 0;
        bool broadcaster = false;
        bool audioMuted = false;
        bool refusedMediaReported = false;
    };
    using Json = nlohmann::json;

    int Join(uint64_t id, Session& s, const Json& request);
    void Leave(uint64_t id, Session& s, int reason);
    std::vector<Session*> Others(const Session& s);

    HubOptions options_;
    mutable std::mutex mutex_;
    uint64_t nextId_ = 1;
    std::map<uint64_t, Session> sessions_;
};

}  // namespace platform::room
