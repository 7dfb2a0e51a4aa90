#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace Morvexa {

// A plain callback list with subscribe and unsubscribe, for the scorers'
// start / frame / finish notifications. Handlers may subscribe or
// unsubscribe (themselves or others) while being called: a pass calls the
// handlers present when it began that are still subscribed.
template <class... Args>
class WorkoutEvent {
public:
    using Handler = std::function<void(Args...)>;

    // Returns an id for Unsubscribe (never 0).
    int Subscribe(Handler handler) {
        if (!handler) return 0;
        const int id = ++lastId_;
        handlers_.push_back({id, std::make_shared<Handler>(std::move(handler))});
        return id;
    }

    void Unsubscribe(int id) {
        std::erase_if(handlers_, [id](const Entry& e) { return e.id == id; });
    }

    void UnsubscribeAll() { handlers_.clear(); }
    bool HasSubscribers() const { return !handlers_.empty(); }
    std::size_t Count() const { return handlers_.size(); }

    void Invoke(Args... args) const {
        if (handlers_.empty()) return;
        const std::vector<Entry> snapshot = handlers_;
        for (const Entry& entry : snapshot) {
            if (!IsSubscribed(entry.id)) continue;
            (*entry.handler)(args...);
        }
    }

private:
    struct Entry {
        int id = 0;
        std::shared_ptr<Handler> handler;
    };

    bool IsSubscribed(int id) const {
        return std::any_of(handlers_.begin(), handlers_.end(), [id](const Entry& e) { return e.id == id; });
    }

    std::vector<Entry> handlers_;
    int lastId_ = 0;
};

}  // namespace Morvexa
