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
    auto& list = handlers_[id];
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
    auto pos = std::find(list.begin(), list.end(), handler);
    if (pos != list.end()) list.erase(pos);
}

bool EventComponent::Check(int id, const EventHandler& handler) const {
    auto it = handlers_.find(id);
    if (it == handlers_.end()) return false;
    return std::find(it->second.begin(), it->second.end(), handler) != it->second.end();
}

size_t EventComponent::Count(int id) const {
    auto it = handlers_.find(id);
    return it == handlers_.end() ? 0 : it->second.size();
}

void EventComponent::Fire(const void* sender, GameEventArgs* args) {
    if (!args) return;
    std::lock_guard lock(queueMutex_);
    queue_.push_back({sender, args});
}

void EventComponent::FireNow(const void* sender, GameEventArgs* args) {
    if (!args) return;
    Dispatch(sender, *args);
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
    // A snapshot, re-checked before each call, so handlers may change the
    // subscriptions while the event is delivered.
    auto snapshot = it->second;
    for (auto& handler : snapshot) {
        if (!Check(id, handler)) continue;
        try {
            handler(sender, args);
        } catch (const std::exception& e) {
            engine::Log::Error(std::string("event handler threw: ") + e.what(), "framework");
        }
    }
}

void EventComponent::Deliver() {
    std::vector<Queued> batch;
    {
        std::lock_guard lock(queueMutex_);
        batch.swap(queue_);
    }
    for (auto& q : batch) {
        Dispatch(q.sender, *q.args);
        ReferencePool::Release(q.args);
    }
}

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

}  // namespace fw
