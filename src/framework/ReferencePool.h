#pragma once

#include <memory>
#include <mutex>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace fw {

// Anything the reference pool can hand out again. Clear resets every field
// when the object goes back to the pool.
class IReference {
public:
    IReference() = default;
    // A copy is a new object, never one the pool holds.
    IReference(const IReference&) {}
    IReference& operator=(const IReference&) { return *this; }
    virtual ~IReference() = default;
    virtual void Clear() = 0;

private:
    friend class ReferencePool;
    // Whether the pool's free list holds it (guarded by the pool's lock), so a
    // double release is found without a look-up that grows with the pool.
    bool inPool_ = false;
};

// Thread-safe pool of reusable objects by type. Acquire gives an object the
// caller owns until it Releases it; Release clears it and keeps it for the
// next Acquire of that type.
class ReferencePool {
public:
    template <class T>
    static T* Acquire() {
        static_assert(std::is_base_of_v<IReference, T>);
        if (IReference* r = Take(typeid(T))) return static_cast<T*>(r);
        return new T();
    }
    static void Release(IReference* reference);
    // Unused objects kept for a type, and for all types.
    static size_t UnusedCount(std::type_index type);
    static void ClearAll();

private:
    static IReference* Take(std::type_index type);
};

}  // namespace fw
