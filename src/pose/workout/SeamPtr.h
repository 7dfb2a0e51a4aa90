#pragma once

#include "engine/core/Object.h"

namespace Morvexa {

// A non-owning pointer to a service reached through one of the scorers' small
// interfaces (recorder, belt, profile, overlays). When the service is an
// engine object (a scene behaviour or framework component) the pointer reads
// as null once that object is destroyed, so a scorer torn down after it never
// calls into freed memory; any other service must outlive its user.
template <class I>
class SeamPtr {
public:
    SeamPtr() = default;
    SeamPtr(I* target) { Reset(target); }  // NOLINT: implicit, like a pointer

    void Reset(I* target = nullptr) {
        target_ = target;
        auto* object = dynamic_cast<engine::Object*>(target);
        isObject_ = object != nullptr;
        object_.Reset(object);
    }
    I* Get() const {
        if (isObject_ && !object_) return nullptr;
        return target_;
    }
    I* operator->() const { return Get(); }
    explicit operator bool() const { return Get() != nullptr; }

private:
    I* target_ = nullptr;
    engine::Weak<engine::Object> object_;
    bool isObject_ = false;
};

}  // namespace Morvexa
