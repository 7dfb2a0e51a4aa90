#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace engine {

// Identifies one listener of a UiEvent, for RemoveListener.
using ListenerId = std::uint64_t;

// A list of callbacks raised by a control (a button's click, a toggle's
// value change). Listeners may add or remove listeners, themselves
// included, while the event is being raised: removed ones are not called
// any more, added ones are called from the next Invoke on.
template <class... Args>
class UiEvent {
public:
    using Callback = std::function<void(Args...)>;

    ListenerId AddListener(Callback callback) {
        if (!callback) return 0;
        auto entry = std::make_shared<Entry>();
        entry->id = ++nextId_;
        entry->callback = std::move(callback);
        entries_.push_back(std::move(entry));
        return entries_.back()->id;
    }

    void RemoveListener(ListenerId id) {
        for (size_t i = 0; i < entries_.size(); ++i) {
            if (entries_[i]->id == id) {
                entries_[i]->removed = true;
                entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
                return;
            }
        }
    }

    void RemoveAllListeners() {
        for (auto& e : entries_) e->removed = true;
        entries_.clear();
    }

    size_t listenerCount() const { return entries_.size(); }

    void Invoke(Args... args) const {
        auto snapshot = entries_;
        for (auto& e : snapshot)
            if (!e->removed) e->callback(args...);
    }

private:
    struct Entry {
        ListenerId id = 0;
        Callback callback;
        bool removed = false;
    };
    std::vector<std::shared_ptr<Entry>> entries_;
    ListenerId nextId_ = 0;
};

}  // namespace engine
