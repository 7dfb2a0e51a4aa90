/*
 * Keeps a handler list per event id and a queue of fired events. Fire only appends under the
 * mutex; Update takes the whole queue and dispatches it, while FireNow dispatches directly. The
 * mutex guards the queue alone, so the handler lists belong to the main thread. Either way, the
 * args go back to the pool after dispatch.
 */
#include "framework/EventComponent.h"

#include <algorithm>
#include <exception>
#include <string>

#include "engine/core/Log.h"

namespace fw {

EventComponent::~EventComponent() { Shutdown(); }

void EventComponent::Subscribe(int id, const EventHandler& handler) {
    if (!handler) {
        engine::Log::Error("Event handler is invalid.", "framework");
        return;
    }
    // An id of 0 means the argument class is unknown, as with lambdas, and such a handler is
    // accepted for every event.
    if (handler.ArgsEventId() != 0 && handler.ArgsEventId() != id) {
        engine::Log::Error("Event '" + std::to_string(id) + "' refused a handler bound to another event's arguments.",
                           "framework");
        return;
    }
    auto& list = handlers_[id];
    // A handler whose owner is gone is no subscription any more; a new
    // object at the old one's address must not look like a duplicate.
    std::erase_if(list, [](const EventHandler& h) { return h.Expired(); });
    // Handlers are compared by owner and bound member, not by the function they hold, so two
    // lambdas with the same key count as duplicates.
    if (std::find(list.begin(), list.end(), handler) != list.end()) {
        engine::Log::Error("Event '" + std::to_string(id) + "' does not allow duplicate handler.", "framework");
        return;
    }
    list.push_back(handler);
}

void EventComponent::Unsubscribe(int id, const EventHandler& handler) {
    auto it = handlers_.find(id);
    if (it == handlers_.end()) return;
    auto& list = it->second;
    // Expired entries go first, or the search could match a dead owner at the same address and
    // leave the live handler subscribed.
    std::erase_if(list, [](const EventHandler& h) { return h.Expired(); });
    auto pos = std::find(list.begin(), list.end(), handler);
    if (pos != list.end()) list.erase(pos);
}

bool EventComponent::Check(int id, const EventHandler& handler) const {
    auto it = handlers_.find(id);
    if (it == handlers_.end()) return false;
    return std::any_of(it->second.begin(), it->second.end(),
                       [&](const EventHandler& h) { return !h.Expired() && h == handler; });
}

size_t EventComponent::Count(int id) const {
    auto it = handlers_.find(id);
    if (it == handlers_.end()) return 0;
    return static_cast<size_t>(
        std::count_if(it->second.begin(), it->second.end(), [](const EventHandler& h) { return !h.Expired(); }));
}

void EventComponent::Fire(const void* sender, GameEventArgs* args) {
    if (!args) return;
    std::lock_guard lock(queueMutex_);
    // The sender is kept as a bare pointer, so it must still be valid at delivery if a handler
    // uses it.
    queue_.push_back({sender, args});
}

void EventComponent::FireNow(const void* sender, GameEventArgs* args) {
    if (!args) return;
    Dispatch(sender, *args);
    // The args are back in the pool on return, so the caller must not use them afterwards.
    ReferencePool::Release(args);
}

size_t EventComponent::QueuedCount() const {
    std::lock_guard lock(queueMutex_);
    return queue_.size();
}

void EventComponent::Dispatch(const void* sender, GameEventArgs& args) {
    int id = args.Id();
    auto it = handlers_.find(id);
    if (it == handlers_.end()) return;
    // Subscriptions of destroyed owners end here.
    std::erase_if(it->second, [](const EventHandler& h) { return h.Expired(); });
    // A snapshot, re-checked before each call, so handlers may change the
    // subscriptions while the event is delivered.
    auto snapshot = it->second;
    for (auto& handler : snapshot) {
        if (!Check(id, handler)) continue;
        try {
            handler(sender, args);
        } catch (const std::exception& e) {
            // One throwing handler is logged and the rest still get the event.
            engine::Log::Error(std::string("event handler threw: ") + e.what(), "framework");
        }
    }
}

void EventComponent::Deliver() {
    std::vector<Queued> batch;
    {
        std::lock_guard lock(queueMutex_);
        // Swapping the queue out frees the lock before handlers run, so they may call Fire; what
        // they fire waits for the next Deliver.
        batch.swap(queue_);
    }
    for (auto& q : batch) {
        Dispatch(q.sender, *q.args);
        ReferencePool::Release(q.args);
    }
}

// The queue is left empty, so the destructor's later call releases nothing twice.
void EventComponent::Shutdown() {
    std::vector<Queued> batch;
    {
        std::lock_guard lock(queueMutex_);
        batch.swap(queue_);
    }
    for (auto& q : batch) ReferencePool::Release(q.args);
    handlers_.clear();
}

void EventComponent::Update() { Deliver(); }

void EventHandler::ReportWrongArgs(const std::type_info& wanted, const GameEventArgs& got) {
    engine::Log::Error(std::string("event handler for ") + wanted.name() + " was handed " + typeid(got).name(),
                       "framework");
}

}  // namespace fw
