#pragma once

#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <string>

#include "platform/room/protocol/RoomProtocol.h"

namespace platform::room {

// The bounded send queue of one receiver. A receiver that cannot keep up
// loses media, never holds up the sender or the other receivers: once its
// video backlog is full, a sender's video is dropped up to that sender's
// next key frame (a decoder cannot use what follows a gap before it), and
// voice beyond its backlog drops the oldest packets. Not thread-safe: the
// owning connection guards it.
class MediaQueue {
public:
    struct Item {
        std::shared_ptr<const std::string> packet;
        MediaPacketHeader header;
        int64_t queuedMicros = 0;  // when the service took it, for relay times
    };

    explicit MediaQueue(size_t maxVideo = 6, size_t maxAudio = 25) : maxVideo_(maxVideo), maxAudio_(maxAudio) {}

    // False when the packet was dropped.
    bool Push(Item item);
    bool Empty() const { return items_.empty(); }
    Item Pop();
    size_t Size() const { return items_.size(); }
    size_t Dropped() const { return dropped_; }

private:
    size_t maxVideo_, maxAudio_;
    size_t video_ = 0, audio_ = 0;
    size_t dropped_ = 0;
    std::deque<Item> items_;
    std::map<uint32_t, bool> waitingForKey_;  // by sender
};

}  // namespace platform::room
