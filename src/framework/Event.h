#pragma once

#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <typeinfo>

#include "framework/ReferencePool.h"

namespace fw {

// Base of every event argument: taken from the reference pool by its class's
// Create, released to the pool by the bus after delivery.
class GameEventArgs : public IReference {
public:
    virtual int Id() const = 0;
};

// The event id of a class: its type's hash code, computed once.
template <class T>
int EventIdOf() {
    static const int id = static_cast<int>(typeid(T).hash_code() ^ (typeid(T).hash_code() >> 32));
    return id;
}

// A subscribed handler with an identity, so the same handler can be
// unsubscribed and checked later. Bind a member function of an object, or
// give a lambda with a key of your choosing.
class EventHandler {
public:
    using Fn = std::function<void(const void* sender, GameEventArgs& e)>;

    EventHandler() = default;
    EventHandler(const void* key, Fn fn) : owner_(key), fn_(std::move(fn)) {}

    template <class T, class E>
    static EventHandler Bind(T* object, void (T::*method)(const void*, E&)) {
        static_assert(std::is_base_of_v<GameEventArgs, E>);
        EventHandler h;
        h.owner_ = object;
        static_assert(sizeof(method) <= sizeof(h.method_));
        std::memcpy(h.method_.data(), &method, sizeof(method));
        h.methodType_ = &typeid(method);
        h.fn_ = [object, method](const void* sender, GameEventArgs& e) {
            (object->*method)(sender, static_cast<E&>(e));
        };
        return h;
    }

    bool operator==(const EventHandler& o) const {
        return owner_ == o.owner_ && methodType_ == o.methodType_ && method_ == o.method_;
    }
    void operator()(const void* sender, GameEventArgs& e) const {
        if (fn_) fn_(sender, e);
    }
    explicit operator bool() const { return static_cast<bool>(fn_); }

private:
    const void* owner_ = nullptr;
    std::array<unsigned char, 2 * sizeof(void*)> method_{};
    const std::type_info* methodType_ = nullptr;
    Fn fn_;
};

}  // namespace fw

namespace fw {

// Base of an event class: gives it its static EventId and Id.
template <class Derived>
class GameEventArgsT : public GameEventArgs {
public:
    static int EventId() { return EventIdOf<Derived>(); }
    int Id() const override { return EventId(); }
};

}  // namespace fw
