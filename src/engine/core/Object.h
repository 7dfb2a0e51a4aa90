#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace engine {

// Shared liveness token: an Object holds the only strong reference; weak
// handles watch it and read as gone once the object is destroyed.
struct AliveToken {};

// Base of game objects and components: a name, an instance id and liveness.
class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    const std::string& name() const { return name_; }
    void set_name(std::string name) { name_ = std::move(name); }
    int64_t InstanceId() const { return id_; }

    // True until the object is destroyed (deferred destroys turn false at
    // the end of the frame, when the object actually goes).
    bool IsAlive() const { return alive_ != nullptr && !destroyed_; }
    // True once Destroy was asked for, even before the end of the frame.
    bool IsDestroyPending() const { return destroyPending_; }

    std::weak_ptr<AliveToken> Token() const { return alive_; }

protected:
    // Called by the owner when the object is really going: later weak reads
    // give null from here on.
    void MarkDestroyed();
    void MarkDestroyPending() { destroyPending_ = true; }

private:
    friend class GameObject;
    friend class Component;
    std::string name_;
    int64_t id_;
    std::shared_ptr<AliveToken> alive_;
    bool destroyed_ = false;
    bool destroyPending_ = false;
};

// A reference that may outlive its target: Get() is null once the target is
// destroyed, so a late callback finds "gone" instead of a dangling pointer.
template <class T>
class Weak {
public:
    Weak() = default;
    Weak(std::nullptr_t) {}  // NOLINT
    Weak(T* target) { Reset(target); }  // NOLINT: implicit, like a pointer

    void Reset(T* target = nullptr) {
        ptr_ = target;
        token_ = target ? static_cast<const Object*>(target)->Token() : std::weak_ptr<AliveToken>{};
    }
    T* Get() const {
        if (!ptr_ || token_.expired()) return nullptr;
        return ptr_;
    }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const Weak& o) const { return Get() == o.Get(); }
    bool operator==(const T* p) const { return Get() == p; }

private:
    T* ptr_ = nullptr;
    std::weak_ptr<AliveToken> token_;
};

}  // namespace engine
