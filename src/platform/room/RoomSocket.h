#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/websocket/WebSocketClient.h"

namespace engine {
class MainThreadQueue;
}

namespace platform {

// What the room clients ask of a connection to the room service.
struct RoomSocketRequest {
    std::string url;  // the service address and the half's path
    // Media handled where it arrives (see BeastWebSocketOptions); may be empty.
    std::function<bool(const WebSocketMessage&)> onWorkerMessage;
};

// Makes the connections: Beast sockets for the real service, in-process
// links for the fake hub. Send and SendBytes of what it makes must be safe
// from any thread.
using RoomSocketFactory = std::function<std::unique_ptr<WebSocketClient>(const RoomSocketRequest&)>;

RoomSocketFactory BeastRoomSockets(engine::MainThreadQueue& queue);

}  // namespace platform
