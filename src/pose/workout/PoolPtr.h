#pragma once

#include <memory>

#include "framework/ReferencePool.h"

namespace Morvexa {

// Deleter of a scorer record: a record taken from the reference pool goes
// back to it (cleared), a record made on its own (the copies handed to the
// results pages) is deleted.
template <class T>
struct PoolDeleter {
    bool pooled = true;
    void operator()(T* p) const {
        if (p == nullptr) return;
        if (pooled) {
            fw::ReferencePool::Release(p);
        } else {
            delete p;
        }
    }
};

template <class T>
using PoolPtr = std::unique_ptr<T, PoolDeleter<T>>;

// A cleared instance from the reference pool, returned to it when the
// pointer lets go.
template <class T>
PoolPtr<T> AcquirePooled() {
    return PoolPtr<T>(fw::ReferencePool::Acquire<T>(), PoolDeleter<T>{true});
}

// An instance of its own, outside the pool.
template <class T>
PoolPtr<T> MakeUnpooled() {
    return PoolPtr<T>(new T(), PoolDeleter<T>{false});
}

}  // namespace Morvexa
