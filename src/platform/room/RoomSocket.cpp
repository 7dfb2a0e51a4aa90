/*
 * Returns a factory that makes one Beast WebSocket client for each request; it holds the queue by
 * reference, so the queue must outlive the factory and its copies.
 */
#include "platform/room/RoomSocket.h"

#include "platform/room/protocol/RoomProtocol.h"
#include "platform/websocket/BeastWebSocketClient.h"

namespace platform {

RoomSocketFactory BeastRoomSockets(engine::MainThreadQueue& queue) {
    return [&queue](const RoomSocketRequest& r) -> std::unique_ptr<WebSocketClient> {
        BeastWebSocketOptions options;
        options.maxMessageBytes = room::Limits::kMaxMediaFrameBytes;
        options.onWorkerMessage = r.onWorkerMessage;
        return std::make_unique<BeastWebSocketClient>(r.url, queue, options);
    };
}

}  // namespace platform
