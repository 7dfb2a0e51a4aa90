#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

// A plain multicast callback: handlers subscribe and unsubscribe by the
// token Subscribe gave. Invoke calls the handlers subscribed when it starts,
// in subscription order, skipping any unsubscribed meanwhile, so a handler
// may unsubscribe itself or others while being called. Main thread only.
template <class... Args>
class MulticastEvent {
public:
    using Handler = std::function<void(Args...)>;

    int Subscribe(Handler handler) {
        auto entry = std::make_shared<Entry>();
        entry->token = next_++;
        entry->fn = std::move(handler);
        entries_.push_back(entry);
        return entry->token;
    }

    void Unsubscribe(int token) {
        auto it = std::find_if(entries_.begin(), entries_.end(), [&](const auto& e) { return e->token == token; });
        if (it == entries_.end()) return;
        (*it)->live = false;
        entries_.erase(it);
    }

    size_t Count() const { return entries_.size(); }

    void Invoke(Args... args) const {
        auto snapshot = entries_;
        for (const auto& entry : snapshot)
            if (entry->live && entry->fn) entry->fn(args...);
    }

    void Clear() {
        for (auto& entry : entries_) entry->live = false;
        entries_.clear();
    }

private:
    struct Entry {
        int token = 0;
        Handler fn;
        bool live = true;
    };
    std::vector<std::shared_ptr<Entry>> entries_;
    int next_ = 1;
};
