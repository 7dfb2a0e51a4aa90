/*
 * Keeps one count per media kind beside a single deque, so voice and video leave in arrival order
 * while each has its own limit.
 */
#include "platform/room/hub/MediaQueue.h"

namespace platform::room {

bool MediaQueue::Push(Item item) {
    const auto& h = item.header;
    if (h.kind == MediaKind::Audio) {
        while (audio_ >= maxAudio_) {
            // The oldest voice packet goes: late voice is worth less than new.
            for (auto it = items_.begin(); it != items_.end(); ++it)
                if (it->header.kind == MediaKind::Audio) {
                    items_.erase(it);
                    --audio_;
                    ++dropped_;
                    break;
                }
        }
        ++audio_;
        items_.push_back(std::move(item));
        return true;
    }
    // The flag outlives the full backlog. With 6 videos queued, a seventh is dropped, and after a
    // Pop that sender's next delta frame is still refused; only a key frame that finds room clears
    // it.
    bool& waiting = waitingForKey_[h.uid];
    if (waiting && !h.IsKeyFrame()) {
        ++dropped_;
        return false;
    }
    if (video_ >= maxVideo_) {
        waiting = true;
        ++dropped_;
        return false;
    }
    waiting = false;
    ++video_;
    items_.push_back(std::move(item));
    return true;
}

// Call only when Empty() is false, since front() needs an element.
MediaQueue::Item MediaQueue::Pop() {
    Item item = std::move(items_.front());
    items_.pop_front();
    if (item.header.kind == MediaKind::Audio)
        --audio_;
    else
        --video_;
    return item;
}

}  // namespace platform::room
