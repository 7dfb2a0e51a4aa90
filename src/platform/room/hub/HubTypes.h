#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/room/protocol/RoomProtocol.h"

namespace platform::room {

// One client connection as a hub sees it. A transport (the room service's
// WebSocket sessions, or the in-process links of the fake) implements it;
// the hub calls it with its lock held, so an implementation only queues.
class HubConnection {
public:
    virtual ~HubConnection() = default;
    virtual void SendText(std::string text) = 0;
    // Media from `fromUid` (video or audio, key frame or not): the
    // connection keeps it in its bounded queue or drops it.
    virtual void SendMedia(std::shared_ptr<const std::string> packet, const MediaPacketHeader& header) {
        (void)packet;
        (void)header;
    }
    // The video half admitted the connection under `uid`.
    virtual void Joined(uint32_t uid) { (void)uid; }
    // Ends the connection with a status after what is queued.
    virtual void Close(uint16_t code, std::string reason) = 0;
};

// A token's claims, or the refusal code (InvalidToken, TokenExpired).
struct TokenCheck {
    std::optional<TokenClaims> claims;
    int refusal = Code::InvalidToken;
};

struct HubOptions {
    // The App ID logins and joins must name.
    std::string appId;
    // Checks a token's signature and expiry.
    std::function<TokenCheck(const std::string& token)> checkToken;
    // The roster of a channel that is a battle room; none for other channels,
    // which stay open to every logged-in user.
    std::function<std::optional<RoomRoster>(const std::string& channel)> roster;
};

}  // namespace platform::room
