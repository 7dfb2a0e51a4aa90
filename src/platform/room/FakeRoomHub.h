#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/room/RoomSocket.h"
#include "platform/room/protocol/RoomProtocol.h"

namespace engine {
class MainThreadQueue;
}

namespace platform {

class RtmClient;
class RtcEngine;

// The room service in-process, for tests: the service's own rules (the
// messaging and video hubs) behind links that deliver on the main-thread
// queue like real sockets, shared by any number of clients made here.
// Tokens are made by the static helpers; rooms are scripted with SetRoster.
// Scripted failures: the next request of an op answered with a code, links
// dropped, the service unreachable.
class FakeRoomHub {
public:
    static constexpr const char* kAppId = "0123456789abcdef0123456789abcdef";

    explicit FakeRoomHub(engine::MainThreadQueue& queue, std::string appId = kAppId);
    ~FakeRoomHub();
    FakeRoomHub(const FakeRoomHub&) = delete;
    FakeRoomHub& operator=(const FakeRoomHub&) = delete;

    static std::string RtmToken(const std::string& userId);
    static std::string RtcToken(const std::string& channel, uint32_t uid, int role);

    const std::string& AppId() const;
    // "ws://fake-room-hub" (the links ignore it).
    std::string Address() const { return "ws://fake-room-hub"; }
    RoomSocketFactory Sockets();
    // A messaging client on this hub; `now` is the app's clock.
    std::unique_ptr<RtmClient> MakeRtmClient(std::function<double()> now);
    // A video/voice engine on this hub, initialised, sending pictures and
    // voice uncoded; its voice comes from PushAudioFrame.
    std::unique_ptr<RtcEngine> MakeRtcEngine(std::function<double()> now);

    // The next request with this op ("login", "join", "channelMessage",
    // "setChannelAttributes", ...) is answered with `code` by the hub.
    void FailNext(const std::string& op, int code);
    // Every open link drops (the clients see a lost connection).
    void DropLinks();
    // While unreachable, connections fail to open.
    void SetReachable(bool reachable);
    // The channel is a battle room of these members (none: an open channel).
    void SetRoster(const std::string& channel, std::optional<room::RoomRoster> roster);

    size_t LoggedInUsers() const;
    std::vector<std::string> MembersOf(const std::string& channel) const;

    struct Core;

private:
    std::shared_ptr<Core> core_;
};

}  // namespace platform
