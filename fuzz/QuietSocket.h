#pragma once

// A connection without a network for the fuzz targets of socket readers:
// open from the start, sending into nowhere. The target plays the server's
// side by calling OnOpen and OnMessage itself.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/websocket/WebSocketClient.h"

namespace fuzz {

class QuietSocket : public platform::WebSocketClient {
public:
    void Connect() override {}
    void Close() override { state = platform::WebSocketState::Closed; }
    void Close(uint16_t, const std::string&) override { state = platform::WebSocketState::Closed; }
    bool Send(const std::string&) override { return state == platform::WebSocketState::Open; }
    bool SendBytes(const std::vector<uint8_t>&) override { return state == platform::WebSocketState::Open; }
    platform::WebSocketState State() const override { return state; }
    platform::WebSocketState state = platform::WebSocketState::Open;
};

}  // namespace fuzz
