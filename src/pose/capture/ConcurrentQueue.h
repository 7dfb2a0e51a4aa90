/*
 * Guards a deque with one mutex that each method holds for its whole body, so calls from different
 * threads run one after another.
 */
#pragma once

#include <deque>
#include <mutex>
#include <optional>

namespace Morvexa {

// A first-in-first-out queue safe to use from several threads at once.
template <class T>
class ConcurrentQueue {
public:
    void Enqueue(T value) {
        std::lock_guard lock(mutex_);
        items_.push_back(std::move(value));
    }
    bool TryDequeue(T& out) {
        std::lock_guard lock(mutex_);
        // Test and removal share one lock, so two consumers can't take the same item. On an empty
        // queue `out` is left alone.
        if (items_.empty()) return false;
        out = std::move(items_.front());
        items_.pop_front();
        return true;
    }
    std::optional<T> TryPeek() const {
        std::lock_guard lock(mutex_);
        if (items_.empty()) return std::nullopt;
        // Returns a copy, since a reference could dangle once another thread dequeues.
        return items_.front();
    }
    bool IsEmpty() const {
        std::lock_guard lock(mutex_);
        return items_.empty();
    }
    // The number may be outdated as soon as the lock is released.
    size_t Count() const {
        std::lock_guard lock(mutex_);
        return items_.size();
    }
    void Clear() {
        std::lock_guard lock(mutex_);
        items_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::deque<T> items_;
};

}  // namespace Morvexa
