/*
 * Keeps released objects in one free list per concrete type, shared by the whole process behind a
 * single lock. Take pops the most recently released one, or gives null so that Acquire creates a
 * new object.
 */
#include "framework/ReferencePool.h"


namespace fw {
namespace {

struct PoolState {
    std::mutex mutex;
    std::unordered_map<std::type_index, std::vector<std::unique_ptr<IReference>>> free;
};

PoolState& State() {
    static PoolState state;
    return state;
}

}  // namespace

IReference* ReferencePool::Take(std::type_index type) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    auto it = s.free.find(type);
    if (it == s.free.end() || it->second.empty()) return nullptr;
    IReference* r = it->second.back().release();
    it->second.pop_back();
    r->inPool_ = false;
    return r;
}

void ReferencePool::Release(IReference* reference) {
    if (!reference) return;
    // Clear runs before the lock is taken, so an object may release others it holds from its
    // Clear; the mutex is not recursive and would otherwise deadlock.
    reference->Clear();
    auto& s = State();
    std::lock_guard lock(s.mutex);
    if (reference->inPool_) return;  // released twice: keep one copy
    reference->inPool_ = true;
    s.free[std::type_index(typeid(*reference))].emplace_back(reference);
}

size_t ReferencePool::UnusedCount(std::type_index type) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    auto it = s.free.find(type);
    return it == s.free.end() ? 0 : it->second.size();
}

void ReferencePool::ClearAll() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.free.clear();
}

}  // namespace fw
