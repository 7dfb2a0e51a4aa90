#pragma once

#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>

#include "engine/core/Object.h"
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
//
// A handler owned by an engine object (a component bound with Bind, or a
// lambda keyed by the component) follows the object's life: once the
// object is destroyed the handler is expired, is never called again and the
// bus drops it, so a page that forgets to unsubscribe is not called after
// it is freed. A handler bound to a member taking a particular event class
// knows that class: the bus refuses to subscribe it under another event's
// id, and an event of another class is never cast to it.
class EventHandler {
public:
    using Fn = std::function<void(const void* sender, GameEventArgs& e)>;

    EventHandler() = default;
    EventHandler(const void* key, Fn fn) : owner_(key), fn_(std::move(fn)) {}
    EventHandler(const engine::Object* owner, Fn fn)
        : owner_(owner), alive_(owner ? owner->Token() : std::weak_ptr<engine::AliveToken>{}), tracked_(owner != nullptr),
          fn_(std::move(fn)) {}

    template <class T, class E>
    static EventHandler Bind(T* object, void (T::*method)(const void*, E&)) {
        static_assert(std::is_base_of_v<GameEventArgs, E>);
        EventHandler h;
        h.owner_ = object;
        if constexpr (std::is_base_of_v<engine::Object, T>) {
            h.alive_ = static_cast<const engine::Object*>(object)->Token();
            h.tracked_ = true;
        }
        if constexpr (requires { E::EventId(); }) h.argId_ = E::EventId();
        static_assert(sizeof(method) <= sizeof(h.method_));
        std::memcpy(h.method_.data(), &method, sizeof(method));
        h.methodType_ = &typeid(method);
        h.fn_ = [object, method](const void* sender, GameEventArgs& e) {
            auto* args = dynamic_cast<E*>(&e);
            if (!args) {
                ReportWrongArgs(typeid(E), e);
                return;
            }
            (object->*method)(sender, *args);
        };
        return h;
    }

    bool operator==(const EventHandler& o) const {
        return owner_ == o.owner_ && methodType_ == o.methodType_ && method_ == o.method_;
    }
    void operator()(const void* sender, GameEventArgs& e) const {
        if (fn_ && !Expired()) fn_(sender, e);
    }
    explicit operator bool() const { return static_cast<bool>(fn_); }

    // The object the handler belongs to is gone.
    bool Expired() const { return tracked_ && alive_.expired(); }
    // The event id of the class the bound member takes; 0 when unknown.
    int ArgsEventId() const { return argId_; }

private:
    static void ReportWrongArgs(const std::type_info& wanted, const GameEventArgs& got);

    const void* owner_ = nullptr;
    std::weak_ptr<engine::AliveToken> alive_;
    bool tracked_ = false;
    int argId_ = 0;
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
