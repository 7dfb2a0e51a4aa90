#pragma once

#include <mutex>
#include <unordered_map>
#include <vector>

#include "framework/Event.h"
#include "framework/FrameworkComponent.h"

namespace fw {

// The event bus. Fire queues (from any thread); the bus delivers the queued
// events on the main thread at its next update, in firing order, to every
// handler subscribed with the event's id, then releases the args to the
// reference pool. A handler may unsubscribe itself or others while an event
// is being delivered; an unsubscribed handler is not called again.
class EventComponent : public FrameworkComponent {
public:
    ~EventComponent() override;

    void Subscribe(int id, const EventHandler& handler);
    void Unsubscribe(int id, const EventHandler& handler);
    bool Check(int id, const EventHandler& handler) const;
    size_t Count(int id) const;

    // Takes ownership of `args`. Thread-safe.
    void Fire(const void* sender, GameEventArgs* args);
    // Delivers at once; main thread only.
    void FireNow(const void* sender, GameEventArgs* args);

    size_t QueuedCount() const;
    // Delivers what is queued; called by Update.
    void Deliver();
    // Drops every queued event and handler (framework shutdown).
    void Shutdown();

    void Update() override;

private:
    struct Queued {
        const void* sender;
        GameEventArgs* args;
    };
    void Dispatch(const void* sender, GameEventArgs& args);

    std::unordered_map<int, std::vector<EventHandler>> handlers_;
    mutable std::mutex queueMutex_;
    std::vector<Queued> queue_;
};

}  // namespace fw
